/*
 * Reads the track and chapter lists from the headers of Matroska and MP4 files.
 * read_container_header picks the format from the first bytes, loads the start of a Matroska file
 * or the moov box of an MP4 file, and hands that buffer to parse_container_header, which walks it
 * separately for tracks and for chapters. Matroska goes through nested EbmlReader cursors, MP4
 * through nested for_each_box calls; both pass offsets into the one buffer. Damage ends a walk
 * quietly and keeps what was found before it. The functions at the end filter the finished lists,
 * pair subtitles with the engine's and shorten codec names.
 */
#include "media/container_tracks.h"

#include <QFile>
#include <QHash>

#include <optional>

namespace {

// Enough for the header of any ordinary file; a track list further in is not looked for.
constexpr qint64 matroska_head_size = 4 * 1024 * 1024;
// The movie box is read whole or not at all: for_each_box refuses a box that is longer than the
// buffer, so a cut one would yield nothing.
constexpr qint64 max_movie_box_size = 32 * 1024 * 1024;

// ---- Matroska (EBML) ----

constexpr quint32 ebml_header_id = 0x1A45DFA3;
// The ids below include their length marker, as vint(true) returns them: 0xAE is one byte,
// 0x22B59C three.
constexpr quint32 segment_id = 0x18538067;
constexpr quint32 tracks_id = 0x1654AE6B;
constexpr quint32 cluster_id = 0x1F43B675;
constexpr quint32 track_entry_id = 0xAE;
constexpr quint32 track_type_id = 0x83;
constexpr quint32 codec_id_id = 0x86;
constexpr quint32 language_id = 0x22B59C;
constexpr quint32 language_ietf_id = 0x22B59D;
constexpr quint32 name_id = 0x536E;
constexpr quint32 flag_forced_id = 0x55AA;
constexpr quint32 flag_default_id = 0x88;
constexpr quint32 chapters_id = 0x1043A770;
constexpr quint32 edition_entry_id = 0x45B9;
constexpr quint32 chapter_atom_id = 0xB6;
constexpr quint32 chapter_time_start_id = 0x91;
constexpr quint32 chapter_flag_hidden_id = 0x98;
constexpr quint32 chapter_display_id = 0x80;
constexpr quint32 chap_string_id = 0x85;
// A real size has at most 56 bits (8 bytes of 7 bits each), so this value cannot be mistaken for
// one.
constexpr quint64 unknown_size = ~quint64(0);

// A cursor over the sibling elements in one span of `data`. It holds a reference, so the buffer
// must outlive it. After next() the cursor stands at the element's content, not behind it: the
// caller must skip_to(content_end) before asking for the next sibling, or the element's children
// would be read as its siblings. To go down a level, open another reader on the content's span.
class EbmlReader {
public:
    EbmlReader(const QByteArray &data, qsizetype begin, qsizetype end)
        : data_(data), pos_(begin), end_(end) {}

    bool at_end() const { return pos_ >= end_; }

    // The next element's id and the span of its content; false at the end or on damage.
    bool next(quint32 &id, qsizetype &content, qsizetype &content_end) {
        const std::optional<quint64> raw_id = vint(true);
        // An id of more than four bytes would not fit the quint32 handed out, so it counts as
        // damage.
        if (!raw_id || *raw_id > 0xFFFFFFFF)
            return false;
        const std::optional<quint64> size = vint(false);
        if (!size)
            return false;
        id = static_cast<quint32>(*raw_id);
        // The content starts right behind the size that vint has just consumed. Its end is cut to
        // this reader's own end, so a nested reader stays inside its parent, and a segment of
        // which just the first megabytes were loaded can still be walked.
        content = pos_;
        // An unknown size runs to the end of the parent.
        if (*size == unknown_size || *size > quint64(end_ - pos_))
            content_end = end_;
        else
            content_end = pos_ + static_cast<qsizetype>(*size);
        return true;
    }

    // The position is taken as it is; one at or beyond the end makes the following next() return
    // false.
    void skip_to(qsizetype position) { pos_ = position; }

private:
    // A variable-length integer; an id keeps its marker bit, a size loses it (all ones:
    // unknown_size).
    std::optional<quint64> vint(bool keep_marker) {
        if (pos_ >= end_)
            return std::nullopt;
        const auto first = static_cast<quint8>(data_[pos_]);
        // The count of leading zero bits in the first byte, plus one, is the length in bytes: 0x81
        // gives 1, 0x42 gives 2, 0x1A gives 4.
        int length = 1;
        while (length <= 8 && !(first & (0x80 >> (length - 1))))
            ++length;
        // A first byte of 0 has no marker and leaves the loop with 9. The second test keeps the
        // reads below inside the span.
        if (length > 8 || pos_ + length > end_)
            return std::nullopt;
        // The mask drops the marker and the zeros before it. The bytes 42 86 as a size give 0x02,
        // then 0x0286 = 646; as an id they stay 0x4286.
        quint64 value = keep_marker ? first : first & (0xFF >> length);
        // With length 8 the mask is 0, so the first byte has no value bits and the other seven
        // decide.
        bool all_ones = value == quint64(0xFF >> length);
        for (int i = 1; i < length; ++i) {
            const auto byte = static_cast<quint8>(data_[pos_ + i]);
            value = (value << 8) | byte;
            all_ones = all_ones && byte == 0xFF;
        }
        pos_ += length;
        // The all-ones rule holds for sizes alone; an id is returned as read.
        if (!keep_marker && all_ones)
            return unknown_size;
        return value;
    }

    const QByteArray &data_;
    qsizetype pos_;
    qsizetype end_;
};

// A big-endian unsigned integer of any width up to 8 bytes: 01 00 gives 256. Empty content gives
// 0, and bytes after the eighth are ignored.
quint64 ebml_uint(const QByteArray &data, qsizetype begin, qsizetype end) {
    quint64 value = 0;
    for (qsizetype i = begin; i < end && i < begin + 8; ++i)
        value = (value << 8) | static_cast<quint8>(data[i]);
    return value;
}

// EBML allows a string to be padded with zero bytes, so the text ends at the first of them.
QString ebml_string(const QByteArray &data, qsizetype begin, qsizetype end) {
    QByteArray bytes = data.mid(begin, end - begin);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes).trimmed();
}

// Compares whole ids, case included: the "S_" names are Matroska's, the short ones MP4 sample
// entries. A match sets the track's `bitmap`, for which engine_subtitle_indexes gives -1.
bool is_bitmap_codec(const QString &codec) {
    return codec == QLatin1String("S_HDMV/PGS") || codec == QLatin1String("S_VOBSUB") ||
           codec == QLatin1String("S_DVBSUB") || codec == QLatin1String("S_IMAGE/BMP") ||
           codec == QLatin1String("S_HDMV/TEXTST") || codec == QLatin1String("subp") ||
           codec == QLatin1String("dvbsub");
}

// Collects the fields first and judges them after the loop, since they may come in any order.
// Gives nullopt for a track that is neither audio nor subtitle.
std::optional<ContainerTrack> read_track_entry(const QByteArray &data, qsizetype begin,
                                               qsizetype end) {
    ContainerTrack track;
    // Matroska's default when the element is absent.
    track.is_default = true;
    quint64 type = 0;
    // Matroska's default language when the element is absent.
    QString language = QStringLiteral("eng");
    QString language_ietf;
    EbmlReader reader(data, begin, end);
    quint32 id = 0;
    qsizetype content = 0;
    qsizetype content_end = 0;
    while (reader.next(id, content, content_end)) {
        switch (id) {
        case track_type_id:
            type = ebml_uint(data, content, content_end);
            break;
        case codec_id_id:
            track.codec = ebml_string(data, content, content_end);
            break;
        case language_id:
            language = ebml_string(data, content, content_end);
            break;
        case language_ietf_id:
            language_ietf = ebml_string(data, content, content_end);
            break;
        case name_id:
            track.title = ebml_string(data, content, content_end);
            break;
        case flag_forced_id:
            track.forced = ebml_uint(data, content, content_end) != 0;
            break;
        case flag_default_id:
            track.is_default = ebml_uint(data, content, content_end) != 0;
            break;
        default:
            break;
        }
        // Reached for unknown elements as well, which are stepped over by their size.
        reader.skip_to(content_end);
    }
    // Matroska's track types: 2 is audio, 0x11 subtitle. Video (1) and an entry without a type
    // (still 0) are dropped.
    if (type == 2)
        track.kind = ContainerTrack::Audio;
    else if (type == 0x11)
        track.kind = ContainerTrack::Subtitle;
    else
        return std::nullopt;
    // The IETF tag wins, as it can say more: "pt-BR" is kept over "por". The "eng" default
    // therefore shows just when the entry has neither element.
    track.language = language_ietf.isEmpty() ? language : language_ietf;
    // "und" means undetermined, which callers see as an empty language.
    if (track.language == QLatin1String("und"))
        track.language.clear();
    track.bitmap = track.kind == ContainerTrack::Subtitle && is_bitmap_codec(track.codec);
    return track;
}

// Expects the EBML header and then the segment as the first two top-level elements; anything else
// gives an empty list. Inside the segment it steps from element to element until the track list or
// the first cluster.
QList<ContainerTrack> parse_matroska(const QByteArray &data) {
    QList<ContainerTrack> tracks;
    EbmlReader top(data, 0, data.size());
    quint32 id = 0;
    qsizetype content = 0;
    qsizetype content_end = 0;
    if (!top.next(id, content, content_end) || id != ebml_header_id)
        return tracks;
    top.skip_to(content_end);
    if (!top.next(id, content, content_end) || id != segment_id)
        return tracks;

    // The segment normally runs past the loaded bytes; next() has cut its end to the buffer, so
    // the walk stops there at the latest.
    EbmlReader segment(data, content, content_end);
    while (segment.next(id, content, content_end)) {
        if (id == cluster_id)
            break; // the track list comes before the first cluster, or is not looked for
        if (id == tracks_id) {
            EbmlReader entries(data, content, content_end);
            quint32 entry_id = 0;
            qsizetype entry = 0;
            qsizetype entry_end = 0;
            while (entries.next(entry_id, entry, entry_end)) {
                if (entry_id == track_entry_id) {
                    // Video entries come back as nullopt, so positions in the result are not
                    // Matroska track numbers.
                    if (const auto track = read_track_entry(data, entry, entry_end))
                        tracks.append(*track);
                }
                entries.skip_to(entry_end);
            }
            // The first track list ends the search, even when it held no usable entry.
            return tracks;
        }
        segment.skip_to(content_end);
    }
    return tracks;
}

// The chapters of one edition's atoms (their own sub-chapters are not listed).
void read_chapter_atoms(const QByteArray &data, qsizetype begin, qsizetype end,
                        QList<ContainerChapter> &chapters) {
    EbmlReader atoms(data, begin, end);
    quint32 id = 0;
    qsizetype content = 0;
    qsizetype content_end = 0;
    while (atoms.next(id, content, content_end)) {
        if (id == chapter_atom_id) {
            // A fresh chapter for each atom: without a start element it begins at 0, without a
            // display its title stays empty.
            ContainerChapter chapter;
            bool hidden = false;
            EbmlReader fields(data, content, content_end);
            quint32 field = 0;
            qsizetype at = 0;
            qsizetype to = 0;
            while (fields.next(field, at, to)) {
                if (field == chapter_time_start_id) {
                    // The file counts in nanoseconds: 90,500,000,000 becomes 90,500 ms. Fractions
                    // of a millisecond are cut off.
                    chapter.start_ms = qint64(ebml_uint(data, at, to) / 1000000);
                } else if (field == chapter_flag_hidden_id) {
                    hidden = ebml_uint(data, at, to) != 0;
                } else if (field == chapter_display_id && chapter.title.isEmpty()) {
                    // A chapter may have several displays, one for each language. The first that
                    // yields a title wins, as later ones are opened just while the title is empty.
                    EbmlReader display(data, at, to);
                    quint32 part = 0;
                    qsizetype from = 0;
                    qsizetype until = 0;
                    while (display.next(part, from, until)) {
                        if (part == chap_string_id)
                            chapter.title = ebml_string(data, from, until);
                        display.skip_to(until);
                    }
                }
                fields.skip_to(to);
            }
            // Decided after all the fields, because the hidden flag may follow the start and the
            // title.
            if (!hidden)
                chapters.append(chapter);
        }
        atoms.skip_to(content_end);
    }
}

// Makes its own walk through the segment, as the chapters may stand before or after the track
// list, where parse_matroska has already returned. Like the tracks, they are found just when they
// come before the first cluster.
QList<ContainerChapter> matroska_chapters(const QByteArray &data) {
    QList<ContainerChapter> chapters;
    EbmlReader top(data, 0, data.size());
    quint32 id = 0;
    qsizetype content = 0;
    qsizetype content_end = 0;
    if (!top.next(id, content, content_end) || id != ebml_header_id)
        return chapters;
    top.skip_to(content_end);
    if (!top.next(id, content, content_end) || id != segment_id)
        return chapters;
    EbmlReader segment(data, content, content_end);
    while (segment.next(id, content, content_end)) {
        if (id == cluster_id)
            break;
        if (id == chapters_id) {
            // The first edition is the one played.
            EbmlReader editions(data, content, content_end);
            quint32 edition = 0;
            qsizetype at = 0;
            qsizetype to = 0;
            while (editions.next(edition, at, to)) {
                // Other children are stepped over until an edition turns up; its atoms are the
                // whole result, even if all of them are hidden.
                if (edition == edition_entry_id) {
                    read_chapter_atoms(data, at, to, chapters);
                    return chapters;
                }
                editions.skip_to(to);
            }
            return chapters;
        }
        segment.skip_to(content_end);
    }
    return chapters;
}

// ---- MP4 / QuickTime boxes ----

quint32 be32(const QByteArray &data, qsizetype at) {
    // The caller must have checked that four bytes follow `at`. The cast to quint8 stops a byte
    // such as 0xFF from being sign-extended over the others, and the one to quint32 keeps the
    // shift by 24 out of the sign bit.
    return (quint32(quint8(data[at])) << 24) | (quint32(quint8(data[at + 1])) << 16) |
           (quint32(quint8(data[at + 2])) << 8) | quint32(quint8(data[at + 3]));
}

// Calls `visit(type, content, content_end)` for each box in [begin, end); stops on damage.
template <typename Visit>
void for_each_box(const QByteArray &data, qsizetype begin, qsizetype end, Visit visit) {
    qsizetype pos = begin;
    while (pos + 8 <= end) {
        // The size counts the header too: a box of 24 bytes at 0 has its content in [8, 24), and
        // the next box starts at 24.
        quint64 size = be32(data, pos);
        const QByteArray type = data.mid(pos + 4, 4);
        qsizetype header = 8;
        // A size of 1 says that the real one follows the type as 64 bits, which makes the header
        // 16 bytes long. A size of 0 means that the box runs to the end of the span.
        if (size == 1) {
            if (pos + 16 > end)
                return;
            size = (quint64(be32(data, pos + 8)) << 32) | be32(data, pos + 12);
            header = 16;
        } else if (size == 0) {
            size = quint64(end - pos);
        }
        // A size below the header's would put the content's end before its start. One beyond the
        // span would lead the visitor out of the buffer. Past this test the casts to qsizetype
        // cannot overflow, and each turn moves on by at least 8 bytes.
        if (size < quint64(header) || size > quint64(end - pos))
            return;
        visit(type, pos + header, pos + static_cast<qsizetype>(size));
        pos += static_cast<qsizetype>(size);
    }
}

// A track's id (tkhd), and the ids of the tracks it names as its chapter titles (tref/chap).
quint32 trak_id(const QByteArray &data, qsizetype begin, qsizetype end,
                QList<quint32> *chapter_tracks) {
    // Stays 0 when the track has no usable tkhd.
    quint32 id = 0;
    for_each_box(data, begin, end, [&](const QByteArray &type, qsizetype content, qsizetype stop) {
        if (type == "tkhd" && stop - content >= 24) {
            // Version and flags take 4 bytes, then come the creation and modification times. At 4
            // bytes each they put the id at 12; version 1 has 8 bytes each and puts it at 20. The
            // 24 bytes asked for above cover both.
            const qsizetype offset = data[content] == 1 ? 20 : 12;
            if (stop - content >= offset + 4)
                id = be32(data, content + offset);
        } else if (type == "tref" && chapter_tracks) {
            // The content of a chap box is a plain run of 32-bit track ids; other kinds of
            // reference are passed over.
            for_each_box(data, content, stop,
                         [&](const QByteArray &kind, qsizetype at, qsizetype to) {
                             for (qsizetype i = at; kind == "chap" && i + 4 <= to; i += 4)
                                 chapter_tracks->append(be32(data, i));
                         });
        }
    });
    return id;
}

// Gathers handler, language, codec and the enabled flag from the nested boxes in whatever order
// they come, then decides on the kind. Gives nullopt for video and other handlers.
std::optional<ContainerTrack> read_trak(const QByteArray &data, qsizetype begin, qsizetype end) {
    QByteArray handler;
    QString language;
    QString codec;
    bool enabled = false;
    for_each_box(data, begin, end, [&](const QByteArray &type, qsizetype content, qsizetype stop) {
        // The flags are the three bytes after the version; the lowest bit of the last one marks
        // the track as enabled.
        if (type == "tkhd" && stop - content >= 4)
            enabled = quint8(data[content + 3]) & 0x1;
        if (type != "mdia")
            return;
        for_each_box(data, content, stop, [&](const QByteArray &inner, qsizetype at, qsizetype to) {
            // The handler type follows 4 bytes of version and flags and 4 more bytes.
            if (inner == "hdlr" && to - at >= 12) {
                handler = data.mid(at + 8, 4);
            } else if (inner == "mdhd" && to - at >= 4) {
                // Past version and flags lie two times, the time scale and the duration: 4 + 4 + 4
                // + 4 = 16 bytes, or 8 + 8 + 4 + 8 = 28 in version 1. The language comes next.
                const qsizetype offset = data[at] == 1 ? 4 + 28 : 4 + 16;
                if (to - at >= offset + 2) {
                    const quint16 packed = static_cast<quint16>((quint8(data[at + offset]) << 8) |
                                                                quint8(data[at + offset + 1]));
                    // Three letters of 5 bits each, counted from 0x60: 0x15C7 splits into 5, 14
                    // and 7, which is "eng". Values that are no letters give other characters,
                    // which the lower-case test below rejects.
                    for (int shift : {10, 5, 0})
                        language += QChar(char(((packed >> shift) & 0x1F) + 0x60));
                }
            } else if (inner == "minf") {
                // minf/stbl/stsd: the first sample entry's format is the codec.
                for_each_box(data, at, to, [&](const QByteArray &b, qsizetype c, qsizetype e) {
                    if (b != "stbl")
                        return;
                    for_each_box(data, c, e, [&](const QByteArray &s, qsizetype d, qsizetype f) {
                        // Version and flags, the entry count and the first entry's size take 4
                        // bytes each, so its format is at 12 and 16 bytes are needed.
                        if (s == "stsd" && f - d >= 16)
                            codec = QString::fromLatin1(data.mid(d + 12, 4));
                    });
                });
            }
        });
    });

    ContainerTrack track;
    if (handler == "soun")
        track.kind = ContainerTrack::Audio;
    else if (handler == "sbtl" || handler == "text" || handler == "subt" || handler == "subp")
        track.kind = ContainerTrack::Subtitle;
    else
        return std::nullopt;
    track.codec = codec;
    track.is_default = enabled;
    // Passes just three lower-case letters other than "und". A packed 0, for example, decodes to
    // three backquotes and leaves the language empty.
    if (language != QLatin1String("und") && language.size() == 3 && language.at(0).isLower() &&
        language.at(1).isLower() && language.at(2).isLower())
        track.language = language;
    // The handler "subp" is enough by itself, whatever the sample entry is called.
    track.bitmap = track.kind == ContainerTrack::Subtitle &&
                   (handler == "subp" || is_bitmap_codec(codec) || codec == QLatin1String("mp4s"));
    return track;
}

// Goes over the tracks of the movie box twice. The ids of chapter tracks must be complete before
// the first track is judged, because a chapter track may stand before the track that names it.
QList<ContainerTrack> parse_mp4(const QByteArray &data) {
    QList<ContainerTrack> tracks;
    for_each_box(data, 0, data.size(), [&](const QByteArray &type, qsizetype begin, qsizetype end) {
        if (type != "moov")
            return;
        // A QuickTime chapter track holds the chapters' titles: no subtitle track.
        QList<quint32> chapter_tracks;
        for_each_box(data, begin, end, [&](const QByteArray &inner, qsizetype at, qsizetype to) {
            if (inner == "trak")
                trak_id(data, at, to, &chapter_tracks);
        });
        for_each_box(data, begin, end, [&](const QByteArray &inner, qsizetype at, qsizetype to) {
            // The null pointer asks for the id alone; the references were gathered in the first
            // pass.
            if (inner == "trak" && !chapter_tracks.contains(trak_id(data, at, to, nullptr))) {
                if (const auto track = read_trak(data, at, to))
                    tracks.append(*track);
            }
        });
    });
    return tracks;
}

// Nero's chapter list (moov/udta/chpl), which ffmpeg and most muxers write beside the QuickTime
// chapter track: a start in 100 ns units and a title for each chapter.
QList<ContainerChapter> mp4_chapters(const QByteArray &data) {
    QList<ContainerChapter> chapters;
    for_each_box(data, 0, data.size(), [&](const QByteArray &type, qsizetype begin, qsizetype end) {
        if (type != "moov")
            return;
        for_each_box(data, begin, end, [&](const QByteArray &inner, qsizetype at, qsizetype to) {
            if (inner != "udta")
                return;
            for_each_box(data, at, to, [&](const QByteArray &box, qsizetype pos, qsizetype stop) {
                if (box != "chpl" || stop - pos < 5)
                    return;
                // The chapter count is one byte, 8 bytes into the content when the version is 1,
                // else 4 bytes in.
                qsizetype i = pos + (data[pos] == 1 ? 8 : 4);
                if (i >= stop)
                    return;
                const int count = quint8(data[i++]);
                // Each entry needs 9 bytes before its title: 8 for the start and 1 for the title's
                // length. A count larger than the data ends here with the chapters read so far.
                for (int n = 0; n < count && i + 9 <= stop; ++n) {
                    const quint64 start = (quint64(be32(data, i)) << 32) | be32(data, i + 4);
                    const int length = quint8(data[i + 8]);
                    i += 9;
                    // A title cut off by the box's end drops its chapter and ends the list.
                    if (i + length > stop)
                        return;
                    // 10,000 units of 100 ns make a millisecond: 905,000,000 becomes 90,500 ms.
                    chapters.append(
                        {QString::fromUtf8(data.mid(i, length)).trimmed(), qint64(start / 10000)});
                    i += length;
                }
            });
        });
    });
    return chapters;
}

// Goes by the type of the first box, since QuickTime files need not begin with "ftyp". "moov" has
// to be in the list: read_container_header passes on a buffer that starts with that box.
bool looks_like_mp4(const QByteArray &head) {
    if (head.size() < 8)
        return false;
    const QByteArray type = head.mid(4, 4);
    return type == "ftyp" || type == "moov" || type == "mdat" || type == "free" || type == "wide" ||
           type == "skip";
}

} // namespace

ContainerHeader parse_container_header(const QByteArray &head) {
    // The bytes of ebml_header_id in file order.
    if (head.startsWith("\x1A\x45\xDF\xA3"))
        return {parse_matroska(head), matroska_chapters(head)};
    if (looks_like_mp4(head))
        return {parse_mp4(head), mp4_chapters(head)};
    return {};
}

QList<ContainerTrack> parse_container_tracks(const QByteArray &head) {
    return parse_container_header(head).tracks;
}

ContainerHeader read_container_header(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Peeking leaves the file position at 0, so the Matroska read below still begins with the EBML
    // header.
    const QByteArray head = file.peek(16);
    if (head.startsWith("\x1A\x45\xDF\xA3"))
        return parse_container_header(file.read(matroska_head_size));
    if (!looks_like_mp4(head))
        return {};

    // The movie box may sit after the media data: walk the top-level boxes by their headers.
    qint64 pos = 0;
    const qint64 size = file.size();
    // Reads 16 bytes for each box and seeks over the rest, so gigabytes of media data before the
    // movie box cost one step.
    while (pos + 8 <= size && file.seek(pos)) {
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            break;
        // The same size rules as in for_each_box, here on file offsets. If a 64-bit size is
        // announced but the header is cut short, box_size stays 1 and the next test ends the walk.
        quint64 box_size = be32(header, 0);
        if (box_size == 1 && header.size() >= 16)
            box_size = (quint64(be32(header, 8)) << 32) | be32(header, 12);
        else if (box_size == 0)
            box_size = quint64(size - pos);
        // At least 8 bytes forward on each turn, so the loop comes to an end; a box that claims
        // more than the rest of the file stops it.
        if (box_size < 8 || box_size > quint64(size - pos))
            break;
        if (header.mid(4, 4) == "moov") {
            // Reading the header has moved the position, so it goes back to the box's start. The
            // parser needs the box with its header, to recognise the format and to find "moov" at
            // the top level.
            if (box_size > quint64(max_movie_box_size) || !file.seek(pos))
                break;
            return parse_container_header(file.read(static_cast<qint64>(box_size)));
        }
        pos += static_cast<qint64>(box_size);
    }
    return {};
}

QList<ContainerTrack> read_container_tracks(const QString &path) {
    return read_container_header(path).tracks;
}

QList<ContainerTrack> tracks_of_kind(const QList<ContainerTrack> &tracks,
                                     ContainerTrack::Kind kind) {
    QList<ContainerTrack> result;
    for (const ContainerTrack &track : tracks) {
        if (track.kind == kind)
            result.append(track);
    }
    return result;
}

// Leaves out the two Matroska ids of WebVTT; MP4's "wvtt" stays in. Positions in the result can
// therefore differ from those in the input.
QList<ContainerTrack> demuxed_subtitle_tracks(const QList<ContainerTrack> &tracks) {
    QList<ContainerTrack> result;
    for (const ContainerTrack &track : tracks) {
        if (track.kind == ContainerTrack::Subtitle &&
            track.codec != QLatin1String("S_TEXT/WEBVTT") &&
            track.codec != QLatin1String("D_WEBVTT/SUBTITLES"))
            result.append(track);
    }
    return result;
}

// For text, image, text: an engine count of 3 gives 0, -1, 2; a count of 2 gives 0, -1, 1; a count
// of 1 fits neither case and leaves all at -1.
QList<int> engine_subtitle_indexes(const QList<ContainerTrack> &subtitles, int engine_count) {
    QList<int> indexes(subtitles.size(), -1);
    qsizetype text_tracks = 0;
    for (const ContainerTrack &track : subtitles)
        text_tracks += track.bitmap ? 0 : 1;
    // Tested first: here an image track takes up an engine index though it gets -1 itself, so the
    // text tracks after it keep their own position.
    if (subtitles.size() == engine_count) {
        for (qsizetype i = 0; i < subtitles.size(); ++i)
            indexes[i] = subtitles[i].bitmap ? -1 : int(i);
    } else if (text_tracks == engine_count) {
        // The engine's list has no image tracks here, so the index advances on text tracks alone.
        int next = 0;
        for (qsizetype i = 0; i < subtitles.size(); ++i) {
            if (!subtitles[i].bitmap)
                indexes[i] = next++;
        }
    }
    return indexes;
}

// The short name the media information shows for a codec id of the file's header: Matroska's
// "A_OPUS", "S_TEXT/UTF8", "V_MPEG4/ISO/AVC", MP4's sample entry "mp4a", "tx3g", "avc1"...
QString container_codec_name(const QString &id) {
    // Built on the first call and kept. The keys are matched with their case, as "Opus" and "fLaC"
    // are written in MP4.
    static const QHash<QString, QString> names{
        // Matroska audio
        {QStringLiteral("A_OPUS"), QStringLiteral("opus")},
        {QStringLiteral("A_VORBIS"), QStringLiteral("vorbis")},
        {QStringLiteral("A_FLAC"), QStringLiteral("flac")},
        {QStringLiteral("A_AC3"), QStringLiteral("ac3")},
        {QStringLiteral("A_EAC3"), QStringLiteral("eac3")},
        {QStringLiteral("A_DTS"), QStringLiteral("dts")},
        {QStringLiteral("A_TRUEHD"), QStringLiteral("truehd")},
        {QStringLiteral("A_ALAC"), QStringLiteral("alac")},
        {QStringLiteral("A_MPEG/L3"), QStringLiteral("mp3")},
        {QStringLiteral("A_MPEG/L2"), QStringLiteral("mp2")},
        // Matroska subtitles
        {QStringLiteral("S_TEXT/UTF8"), QStringLiteral("subrip")},
        {QStringLiteral("S_TEXT/ASCII"), QStringLiteral("subrip")},
        {QStringLiteral("S_TEXT/SSA"), QStringLiteral("ssa")},
        {QStringLiteral("S_SSA"), QStringLiteral("ssa")},
        {QStringLiteral("S_TEXT/ASS"), QStringLiteral("ass")},
        {QStringLiteral("S_ASS"), QStringLiteral("ass")},
        {QStringLiteral("S_TEXT/WEBVTT"), QStringLiteral("webvtt")},
        {QStringLiteral("D_WEBVTT/SUBTITLES"), QStringLiteral("webvtt")},
        {QStringLiteral("S_HDMV/PGS"), QStringLiteral("pgs")},
        {QStringLiteral("S_HDMV/TEXTST"), QStringLiteral("textst")},
        {QStringLiteral("S_VOBSUB"), QStringLiteral("vobsub")},
        {QStringLiteral("S_DVBSUB"), QStringLiteral("dvb")},
        {QStringLiteral("S_KATE"), QStringLiteral("kate")},
        // Matroska video
        {QStringLiteral("V_MPEG4/ISO/AVC"), QStringLiteral("h264")},
        {QStringLiteral("V_MPEGH/ISO/HEVC"), QStringLiteral("h265")},
        {QStringLiteral("V_VP8"), QStringLiteral("vp8")},
        {QStringLiteral("V_VP9"), QStringLiteral("vp9")},
        {QStringLiteral("V_AV1"), QStringLiteral("av1")},
        {QStringLiteral("V_THEORA"), QStringLiteral("theora")},
        {QStringLiteral("V_MPEG2"), QStringLiteral("mpeg2")},
        // MP4 sample entries
        {QStringLiteral("mp4a"), QStringLiteral("aac")},
        {QStringLiteral("ac-3"), QStringLiteral("ac3")},
        {QStringLiteral("ec-3"), QStringLiteral("eac3")},
        {QStringLiteral("Opus"), QStringLiteral("opus")},
        {QStringLiteral("fLaC"), QStringLiteral("flac")},
        {QStringLiteral(".mp3"), QStringLiteral("mp3")},
        {QStringLiteral("alac"), QStringLiteral("alac")},
        {QStringLiteral("tx3g"), QStringLiteral("mov_text")},
        {QStringLiteral("text"), QStringLiteral("mov_text")},
        {QStringLiteral("wvtt"), QStringLiteral("webvtt")},
        {QStringLiteral("stpp"), QStringLiteral("ttml")},
        {QStringLiteral("mp4s"), QStringLiteral("vobsub")},
        {QStringLiteral("avc1"), QStringLiteral("h264")},
        {QStringLiteral("avc3"), QStringLiteral("h264")},
        {QStringLiteral("hvc1"), QStringLiteral("h265")},
        {QStringLiteral("hev1"), QStringLiteral("h265")},
        {QStringLiteral("vp09"), QStringLiteral("vp9")},
        {QStringLiteral("av01"), QStringLiteral("av1")},
    };
    // Whole ids go before the prefixes below: "A_MPEG/L3" must give "mp3", while "A_MPEG/L1",
    // which is not in the table, falls through to "mpeg audio".
    const auto it = names.constFind(id);
    if (it != names.constEnd())
        return it.value();
    // Families with variants after a slash ("A_AAC/MPEG4/LC", "A_DTS/EXPRESS", "A_PCM/INT/LIT").
    for (const auto &[prefix, name] :
         {std::pair{QLatin1String("A_AAC"), QLatin1String("aac")},
          std::pair{QLatin1String("A_DTS"), QLatin1String("dts")},
          std::pair{QLatin1String("A_PCM"), QLatin1String("pcm")},
          std::pair{QLatin1String("A_MPEG/"), QLatin1String("mpeg audio")}}) {
        if (id.startsWith(prefix))
            return name;
    }
    // Any other Matroska id without its kind; other fourccs as the file writes them.
    if (id.size() > 2 && id.at(1) == QLatin1Char('_') &&
        (id.at(0) == QLatin1Char('A') || id.at(0) == QLatin1Char('S') ||
         id.at(0) == QLatin1Char('V')))
        return id.mid(2).toLower();
    // Trimming removes the blanks that fill a short fourcc up to four characters: "raw " becomes
    // "raw". An empty id stays empty.
    return id.trimmed().toLower();
}
