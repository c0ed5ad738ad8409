#pragma once

#include "subtitles/subtitle_cue.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <atomic>
#include <optional>

namespace nuvra {

// The namespace of TTML documents; only its `p` elements are cues.
inline constexpr char16_t ttml_namespace[] = u"http://www.w3.org/ns/ttml";

// The cues of a TTML document (UTF-8) in document order, one for each `p` element of the TTML
// namespace at any depth that is active for a bounded time and holds text, or several when spans
// inside it are timed on their own (one for each stretch of time with the same text).
//
// Timing follows the TTML model: `begin`, `end` and `dur` on `body`, `div`, `p` and `span`, each
// relative to its parent, whose span clips it (children of timeContainer="seq" follow each other);
// an element without an end lasts as long as its parent. Time expressions: see parse_ttml_time
// with the document's ttp:frameRate, ttp:frameRateMultiplier and ttp:tickRate.
//
// Text: white space per xml:space (by default runs collapse to one space and line ends are
// trimmed), `br` is a line feed, and nothing inside `head`, `metadata`, ttm:* or elements of other
// namespaces counts. The XML reader decodes the text once: the cue text is markup for the band
// that shows it as written ("<", ">", "&" and "{", which the band's converter reads as markup, go
// in as character references). Prints "Error loading TTML file: ..." and gives no cues when the
// text is not UTF-8 or not well-formed XML.
SubtitleCueList parse_ttml(const QByteArray &bytes);
SubtitleCueList parse_ttml(const QByteArray &bytes, const std::atomic<bool> *keep_reading);

// parse_ttml of the file; prints "Error loading TTML file: ..." when it cannot be read.
SubtitleCueList read_ttml_file(const QString &path);
SubtitleCueList read_ttml_file(const QString &path, const std::atomic<bool> *keep_reading);

// A TTML time expression in milliseconds: "1500ms", "1.5s" (the seconds times 1000 in double
// precision, truncated toward zero) or "hh:mm:ss[.fraction]" (the first three digits of the
// fraction). Other forms (frames, ticks, the h/m/f/t metrics) and an empty text give no value
// without a message; a number that cannot be read prints "Error parsing TTML time: ..." and gives
// no value.
std::optional<qint64> parse_ttml_time(QStringView time_str);

// The rates that frame and tick times count in: frames per second (ttp:frameRate times
// ttp:frameRateMultiplier, 30 by default) and ticks per second (ttp:tickRate; by default the frame
// rate when the document gives one, else 1).
struct TtmlRates {
    double frame_rate = 30;
    double tick_rate = 1;
};

// Every TTML time expression in milliseconds: the forms above with the same results, and also
// clock times with frames "hh:mm:ss:ff[.sub]" and offset times "N[.N]" in h, m, s, ms, f or t.
std::optional<qint64> parse_ttml_time(QStringView time_str, const TtmlRates &rates);

} // namespace nuvra
