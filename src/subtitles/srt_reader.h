#pragma once

#include "subtitles/subtitle_cue.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

// The SubRip reader is part of every build, so subtitle files of every format are loaded.
inline constexpr bool SUBTITLE_SUPPORT = true;

namespace nuvra {

// A subtitle file that cannot be opened or read; what() is the description in UTF-8.
class SubtitleReadError : public std::runtime_error {
public:
    explicit SubtitleReadError(const QString &description)
        : std::runtime_error(description.toStdString()) {}
};

// Text of a subtitle file whose encoding is not declared: a byte-order mark (UTF-8, UTF-16 or
// UTF-32) decides; otherwise bytes that are valid UTF-8 are UTF-8, and so are bytes cut off
// inside their last character when what comes before holds UTF-8 characters beyond ASCII (the
// cut character is dropped); otherwise the encoding is detected from the bytes (Windows-1252 when
// nothing is detected). The mark is not part of the text.
QString decode_subtitle_text(const QByteArray &bytes);
// The same with the encoding the user chose (a name Qt's text decoders know); an empty or
// unknown name detects it as above.
QString decode_subtitle_text(const QByteArray &bytes, const QByteArray &encoding);

// The items of a SubRip text in file order. Accepts CR LF and lone CR line ends, missing or extra
// blank lines, a missing or wrong item number, "." as well as "," before the milliseconds, hours
// of any number of digits and minutes and seconds of one to three; an item whose timing line
// cannot be read is skipped.
SubtitleCueList parse_srt(const QString &text);
SubtitleCueList parse_srt(const QString &text, const std::atomic<bool> *keep_reading);

// The whole file's bytes. Throws SubtitleReadError when the file cannot be opened or read.
QByteArray read_subtitle_file(const QString &path);

// parse_srt of the file's bytes after decode_subtitle_text. Throws SubtitleReadError when the
// file cannot be opened or read.
SubtitleCueList read_srt_file(const QString &path);
SubtitleCueList read_srt_file(const QString &path, const QByteArray &encoding,
                              const std::atomic<bool> *keep_reading);

} // namespace nuvra
