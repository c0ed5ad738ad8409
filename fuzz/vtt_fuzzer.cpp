// The WebVTT reader on arbitrary text: the bytes as UTF-8 (invalid sequences become U+FFFD).

#include "subtitles/vtt_reader.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const SubtitleCueList cues = nuvra::parse_vtt(text);
    qint64 sum = 0;
    for (const SubtitleCue &cue : cues)
        sum += cue.text.size();
    return sum < 0; // keeps the result alive
}
