#pragma once

#include "subtitles/subtitle_cue.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <utility>

namespace nuvra {

// The cues of a WebVTT text in file order. Blocks are separated by two line feeds in a row; the
// header block (its first line holds "WEBVTT"), blocks without a timing line and blocks without
// text give nothing. Of several timing lines in a block the last counts; the lines before the
// first one are the cue's identifier and not text; after it, lines made only of digits are
// dropped, every other line is text. CR LF and lone CR line ends count as LF.
SubtitleCueList parse_vtt(const QString &text);
SubtitleCueList parse_vtt(const QString &text, const std::atomic<bool> *keep_reading);

// parse_vtt of a UTF-8 file, with NUL characters read as U+FFFD; an empty list when the file
// cannot be read or is not UTF-8.
SubtitleCueList read_vtt_file(const QString &path);
// With an encoding chosen by the user (a name Qt's text decoders know), the file is read in it.
SubtitleCueList read_vtt_file(const QString &path, const QByteArray &encoding,
                              const std::atomic<bool> *keep_reading);

// (start, end) of a timing line "start --> end [settings]" in milliseconds; the end time ends at
// the first character that is not a digit, ":", "." or ",", cue settings after it are ignored, and
// a time that cannot be read is 0.
std::pair<qint64, qint64> parse_vtt_time(QStringView time_line);

// [hours:]minutes:seconds[.milliseconds] in milliseconds; the digits after the dot are taken as a
// whole number of milliseconds. 0 when a field is not a whole number or the field count is wrong.
qint64 time_to_ms(QStringView time_str);

} // namespace nuvra
