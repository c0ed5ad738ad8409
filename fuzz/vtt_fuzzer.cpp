// The WebVTT reader on arbitrary text: the bytes as UTF-8 (invalid sequences become U+FFFD). Each
// cue then goes through the band's markup converter, and so does the whole text as one cue.

#include "subtitles/cue_markup.h"
#include "subtitles/vtt_reader.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const SubtitleCueList cues = nuvra::parse_vtt(text);
    qint64 sum = nuvra::cue_to_rich_text(text).size();
    for (const SubtitleCue &cue : cues)
        sum += nuvra::cue_to_rich_text(cue.text).size();
    return sum < 0; // keeps the result alive
}
