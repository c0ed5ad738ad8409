/*
 * Turns two cue texts into pictures and keeps them as layers of the styled subtitles' overlay.
 * Each text has a switch and a stored cue; changing either redraws its own layer, while a new
 * look, placement or frame size redraws both. draw_layer() is the one place that decides between
 * removing a layer, leaving it empty and drawing it.
 */
#include "widgets/text_over_picture.h"

#include "widgets/styled_subtitles.h"
#include "widgets/subtitle_overlay.h"

#include <QFontInfo>

#include <cmath>

TextOverPicture::TextOverPicture(StyledSubtitles *styled, QObject *parent)
    : QObject(parent), styled(styled) {
    connect(styled, &StyledSubtitles::frame_changed, this, &TextOverPicture::redraw);
}

void TextOverPicture::set_look(const nuvra::CueLook &look) {
    look_ = look;
    redraw();
}

void TextOverPicture::set_placement(const nuvra::SubtitlePlacement &placement) {
    placement_ = placement;
    redraw();
}

// The cue is stored even while the switch is off, so turning it on shows the current text without
// waiting for the next one.
void TextOverPicture::set_first_on(bool on) {
    if (on == first_on_)
        return;
    first_on_ = on;
    draw_layer(first_layer, first_on_, first_, false);
}

void TextOverPicture::set_first(const QString &cue) {
    if (cue == first_)
        return;
    first_ = cue;
    draw_layer(first_layer, first_on_, first_, false);
}

void TextOverPicture::set_secondary_on(bool on) {
    if (on == secondary_on_)
        return;
    secondary_on_ = on;
    draw_layer(secondary_layer, secondary_on_, secondary_, true);
}

void TextOverPicture::set_secondary(const QString &cue) {
    if (cue == secondary_)
        return;
    secondary_ = cue;
    draw_layer(secondary_layer, secondary_on_, secondary_, true);
}

void TextOverPicture::redraw() {
    draw_layer(first_layer, first_on_, first_, false);
    draw_layer(secondary_layer, secondary_on_, secondary_, true);
}

// Off removes the layer, which lets the overlay hide. On with no text, or with no frame size yet,
// sets an empty picture that replaces the previous cue.
void TextOverPicture::draw_layer(int layer, bool on, const QString &cue, bool top) {
    if (!on) {
        styled->remove_layer(layer);
        return;
    }
    nuvra::AssPicture picture;
    picture.frame = styled->frame_size();
    if (!picture.frame.isEmpty() && !cue.isEmpty()) {
        // The frame is in device pixels: the band's size is scaled to them, then by the user's
        // size.
        const qreal ratio = styled->overlay()->devicePixelRatioF();
        // A copy, so that scaling starts from the band's size each time and does not add up in
        // look_.
        nuvra::CueLook look = look_;
        // QFontInfo gives a pixel size for a font set in points too, where QFont::pixelSize() is
        // -1. If scaled() returns 30, ratio 1.5 makes it 45.
        look.font.setPixelSize(
            int(std::lround(placement_.scaled(QFontInfo(look_.font).pixelSize()) * ratio)));
        // Nine tenths of the frame's width, 1728 of 1920; multiplying first keeps the integer
        // division from giving 0.
        picture.image = nuvra::draw_cue(cue, look, picture.frame.width() * 9 / 10);
        if (!picture.image.isNull())
            picture.origin =
                placement_.origin_over_picture(picture.frame, picture.image.size(), top);
    }
    styled->set_layer(layer, picture);
}
