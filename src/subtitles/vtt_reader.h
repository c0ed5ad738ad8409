#pragma once

#include "subtitles/subtitle_cue.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace nuvra {

// The cues of a WebVTT text in file order, read as browsers read it. The header (a first line
// holding "WEBVTT" and the lines after it) ends at the first blank line or at the first line
// holding "-->". A cue is a timing line, or an identifier line and a timing line, followed by its
// text lines, every one of them text (a line "1995" too); the text ends at a blank line or at a
// line holding "-->", which starts the next cue. A block whose timing line cannot be read, and a
// block without text, give nothing; so do blocks that are no cue (NOTE, STYLE, REGION). CR LF and
// lone CR line ends count as LF.
SubtitleCueList parse_vtt(const QString &text);
SubtitleCueList parse_vtt(const QString &text, const std::atomic<bool> *keep_reading);

// parse_vtt of a UTF-8 file, with NUL characters read as U+FFFD; an empty list when the file
// cannot be read or is not UTF-8.
SubtitleCueList read_vtt_file(const QString &path);
// With an encoding chosen by the user (a name Qt's text decoders know), the file is read in it.
SubtitleCueList read_vtt_file(const QString &path, const QByteArray &encoding,
                              const std::atomic<bool> *keep_reading);

// (start, end) of a timing line "start --> end [settings]" in milliseconds: the two times with
// spaces, tabs or form feeds around the arrow, cue settings after the end time ignored. No value
// when a time is not valid (see time_to_ms) or the arrow is not "-->".
std::optional<std::pair<qint64, qint64>> parse_vtt_time(QStringView time_line);

// A WebVTT time "[hours:]minutes:seconds.milliseconds" in milliseconds: minutes and seconds of
// two digits each and at most 59, milliseconds of three digits, hours of two digits or more. No
// value for anything else.
std::optional<qint64> time_to_ms(QStringView time_str);

} // namespace nuvra
