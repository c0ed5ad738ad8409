// The SubRip reader on arbitrary bytes: encoding detection, then the item parser.

#include "subtitles/srt_reader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const SubtitleCueList cues = nuvra::parse_srt(nuvra::decode_subtitle_text(bytes));
    qint64 sum = 0;
    for (const SubtitleCue &cue : cues)
        sum += cue.text.size();
    return sum < 0; // keeps the result alive
}
