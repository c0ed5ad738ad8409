/*
 * Finds the offset at which MPEG audio starts in data that may have other bytes in front of it. A
 * single header can occur by chance, so a start counts only when the given number of frames follow
 * one another, each found by the length computed from the one before. An ID3v2 tag directly before
 * such a run counts as its start. All reads are checked against the end of the buffer, and a run
 * cut off by that end does not count.
 */
#include "media/mpeg_audio_scan.h"

#include <QFile>

namespace nuvra {

namespace {

struct FrameHeader {
    int version = 0; // 1, 2, or 25 for MPEG 2.5
    int layer = 0;
    int sample_rate = 0;
    int length = 0; // the whole frame, in bytes
};

// The header at `at`, or a length of 0 when these four bytes are none.
FrameHeader header_at(const QByteArray &bytes, qsizetype at) {
    FrameHeader header;
    if (at + 4 > bytes.size())
        return header;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
    // A frame begins with eleven set bits: all of the first byte and the top three of the second.
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return header;
    const int version_bits = (b[1] >> 3) & 3;
    const int layer_bits = (b[1] >> 1) & 3;
    const int bitrate_index = b[2] >> 4;
    const int rate_index = (b[2] >> 2) & 3;
    const int padding = (b[2] >> 1) & 1;
    // Reserved values are refused, and so is bitrate index 0 (free format), whose frame length
    // cannot be worked out from the table.
    if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 ||
        rate_index == 3)
        return header;
    header.version = version_bits == 3 ? 1 : version_bits == 2 ? 2 : 25;
    // The bits count backwards: 3 is layer I, 1 is layer III.
    header.layer = 4 - layer_bits;
    static const int kbits[2][3][15] = {
        // MPEG 1: layers I, II, III
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        // MPEG 2 and 2.5
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int rates[3] = {44100, 48000, 32000};
    // MPEG 2 halves the rate and 2.5 quarters it: 44100 becomes 22050 or 11025.
    header.sample_rate = rates[rate_index] / (header.version == 1   ? 1
                                              : header.version == 2 ? 2
                                                                    : 4);
    const int bitrate = kbits[header.version == 1 ? 0 : 1][header.layer - 1][bitrate_index] * 1000;
    if (header.layer == 1)
        header.length = (12 * bitrate / header.sample_rate + padding) * 4;
    else if (header.layer == 3 && header.version != 1)
        header.length = 72 * bitrate / header.sample_rate + padding;
    else
        header.length = 144 * bitrate / header.sample_rate + padding;
    return header;
}

// `frames` whole frames of one kind from `start` on.
bool frames_at(const QByteArray &bytes, qsizetype start, int frames) {
    const FrameHeader first = header_at(bytes, start);
    qsizetype at = start;
    int found = 0;
    FrameHeader next = first;
    // Bitrate and padding may differ between frames, so variable-bitrate audio passes. A length of
    // 0, meaning no header, ends the run.
    while (found < frames && next.length >= 4 && next.version == first.version &&
           next.layer == first.layer && next.sample_rate == first.sample_rate) {
        ++found;
        at += next.length;
        if (found < frames)
            next = header_at(bytes, at);
    }
    // The last frame must lie wholly inside the buffer, even though no header is read after it.
    return found == frames && at <= bytes.size();
}

// The end of an ID3v2 tag at `at` (its size is four 7-bit bytes), -1 when none starts there.
qsizetype id3_end(const QByteArray &bytes, qsizetype at) {
    if (at + 10 > bytes.size() || bytes.mid(at, 3) != "ID3")
        return -1;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
    // Size bytes never have their top bit set in a valid tag.
    if ((b[6] | b[7] | b[8] | b[9]) & 0x80)
        return -1;
    // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257. The size leaves out the 10-byte header and the
    // optional 10-byte footer, which are added below.
    const qsizetype size = (qsizetype(b[6]) << 21) | (b[7] << 14) | (b[8] << 7) | b[9];
    return at + 10 + size + ((b[5] & 0x10) ? 10 : 0);
}

} // namespace

qint64 find_mpeg_audio_start(const QByteArray &bytes, int frames) {
    for (qsizetype start = 0; start + 4 <= bytes.size(); ++start) {
        // A tag right before the frames is kept with them.
        const qsizetype tag_end = id3_end(bytes, start);
        // The tag's end may lie beyond the buffer; header_at then finds no header and the tag is
        // passed over.
        if ((tag_end > 0 && frames_at(bytes, tag_end, frames)) || frames_at(bytes, start, frames))
            return start;
    }
    return -1;
}

qint64 find_mpeg_audio_start_in_file(const QString &path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Reading begins at the file's first byte, so the offset in the buffer is also the offset in
    // the file. Audio starting beyond `limit` gives -1, as does a file that cannot be opened.
    return find_mpeg_audio_start(file.read(limit));
}

} // namespace nuvra
