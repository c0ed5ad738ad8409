#pragma once

#include "subtitles/subtitle_cue.h"

#include <QString>
#include <QStringView>

#include <utility>

namespace nuvra {

// The cues of a WebVTT text in file order. Blocks are separated by two line feeds in a row; the
// header block (its first line holds "WEBVTT"), blocks without a timing line and blocks without
// text give nothing. Of several timing lines in a block the last counts; lines made only of digits
// (cue numbers) are dropped, every other line is text.
SubtitleCueList parse_vtt(const QString &text);

// parse_vtt of a UTF-8 file; an empty list when the file cannot be read or is not UTF-8.
SubtitleCueList read_vtt_file(const QString &path);

// (start, end) of a timing line "start --> end [settings]" in milliseconds; cue settings after
// the end time are ignored, and a time that cannot be read is 0.
std::pair<qint64, qint64> parse_vtt_time(QStringView time_line);

// [hours:]minutes:seconds[.milliseconds] in milliseconds; the digits after the dot are taken as a
// whole number of milliseconds. 0 when a field is not a whole number or the field count is wrong.
qint64 time_to_ms(QStringView time_str);

} // namespace nuvra
