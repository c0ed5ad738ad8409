#pragma once

#include "subtitles/subtitle_cue.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace nuvra {

// The namespace of TTML documents; only its `p` elements are cues.
inline constexpr char16_t ttml_namespace[] = u"http://www.w3.org/ns/ttml";

// The cues of a TTML document (UTF-8) in document order: one for each `p` element of the TTML
// namespace at any depth whose unqualified `begin` and `end` attributes both convert and whose
// text is not empty. Inside a `p`, an element whose name ends in "br" is a line feed, leading texts
// count with their white space and tails only when they hold more than white space; the result is
// trimmed. Prints "Error loading TTML file: ..." and gives no cues when the text is not UTF-8 or
// not well-formed XML.
SubtitleCueList parse_ttml(const QByteArray &bytes);

// parse_ttml of the file; prints "Error loading TTML file: ..." when it cannot be read.
SubtitleCueList read_ttml_file(const QString &path);

// A TTML time expression in milliseconds: "1500ms", "1.5s" (the seconds times 1000 in double
// precision, truncated toward zero) or "hh:mm:ss[.fraction]" (the first three digits of the
// fraction). Other forms (frames, ticks, the h/m/f/t metrics) and an empty text give no value
// without a message; a number that cannot be read prints "Error parsing TTML time: ..." and gives
// no value.
std::optional<qint64> parse_ttml_time(QStringView time_str);

} // namespace nuvra
