#pragma once

#include <QFont>
#include <QString>
#include <QStringView>

namespace nuvra {

// The most of a cue the band lays out: longer cues are cut with an ellipsis, so that a hostile
// file of one huge cue cannot hold up the window when its time comes.
inline constexpr qsizetype max_cue_characters = 3000;
inline constexpr int max_cue_lines = 12;

// A cue's text as rich text the band can show as it is. Understood and rendered: SubRip <b> <i>
// <u> <s> and <font color> (a colour name or #rrggbb; other attributes ignored); WebVTT <b> <i>
// <u>. Dropped with their text kept: WebVTT <c.class>, <lang>, <v Name> (the name is not shown),
// <ruby> (the text of its <rt> is dropped), and every unknown or unclosed tag. Dropped whole:
// WebVTT timestamps <00:01.500> and ASS override blocks {\...}. Character references are decoded
// once; everything else is escaped, so that a stray "<", ">" or "&" shows as typed, runs of spaces
// are kept and every line break stays a line break. At most max_cue_characters characters and
// max_cue_lines lines are kept; a cut ends in "…".
QString cue_to_rich_text(QStringView cue);

// The rich text of a cue and the words it shows, with line feeds between its lines.
struct CueText {
    QString rich;
    QString plain;
};
CueText convert_cue(QStringView cue);

// What the band needs to show a cue whole: the label's height and the font size in pixels of its
// text (0 when the size from the settings stays).
struct CueBandFit {
    int label_height = 0;
    int font_pixel_size = 0;
};

// The band keeps `base_height` while the rich text fits in it at `font` within `text_width`
// pixels (one or two lines of the usual size); a longer cue grows the band up to four lines, and
// past that its font shrinks until every line fits. `padding` is the room above and below the
// text inside the label.
CueBandFit fit_cue_band(const QString &rich_text, const QFont &font, int text_width,
                        int base_height, int padding);

// The rich text with its font size set to `pixel_size`.
QString with_font_pixel_size(const QString &rich_text, int pixel_size);

} // namespace nuvra
