// The three time parsers on the same text: the WebVTT timing line, the WebVTT time and the TTML
// time expression. The bytes are taken as UTF-8 (invalid sequences become U+FFFD).

#include "subtitles/ttml_reader.h"
#include "subtitles/vtt_reader.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto times = nuvra::parse_vtt_time(text);
    const qint64 start = times ? times->first : 0;
    const qint64 end = times ? times->second : 0;
    const qint64 ms = nuvra::time_to_ms(text).value_or(0);
    const auto ttml = nuvra::parse_ttml_time(text);
    return (start ^ end ^ ms ^ ttml.value_or(0)) == 1 && size == 0; // keeps the results alive
}
