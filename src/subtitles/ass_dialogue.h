#pragma once

#include "subtitles/subtitle_cue.h"

#include <QByteArray>
#include <QString>

#include <atomic>

namespace nuvra {

// An ASS/SSA script read as plain timed text, for where it is shown as text rather than drawn by
// libass (the secondary subtitle): each Dialogue line of its [Events] a cue, at the Start and End
// its Format line names (the usual order when it has none), with the text's override blocks left
// for the cue reader to drop. Comment lines, lines of other sections and lines whose times cannot
// be read are skipped. Cues in the order of their start.
SubtitleCueList parse_ass_dialogue(const QString &script,
                                   const std::atomic<bool> *keep_reading = nullptr);
// parse_ass_dialogue of the file's bytes after decode_subtitle_text. Throws SubtitleReadError
// when the file cannot be opened or read.
SubtitleCueList read_ass_dialogue_file(const QString &path, const QByteArray &encoding,
                                       const std::atomic<bool> *keep_reading);

// An event's text with ASS's hard line breaks (\N, \n) as line feeds and its hard space (\h) as a
// space.
QString ass_text_with_breaks(QString text);

} // namespace nuvra
