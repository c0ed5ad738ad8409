/*
 * Computes where a decoded frame lands in a widget, one step building on the other: the upright
 * display size gives the centred picture rectangle, from which the visible part, the drawing
 * transform and the scaler's size are derived. Everything is computed anew from the source and the
 * overrides, so a changed setting needs no refresh. An invalid frame yields an empty size, which
 * the later steps pass on as empty results.
 */
#include "media/video_geometry.h"

#include <algorithm>
#include <cmath>

namespace nuvra {

namespace {

bool quarter_turned(int rotation) {
    return rotation == 90 || rotation == 270;
}

} // namespace

VideoGeometry::VideoGeometry(const Source &source) : source_(source) {}

VideoGeometry::VideoGeometry(const Source &source, const Overrides &overrides)
    : source_(source), overrides_(overrides) {}

bool VideoGeometry::is_valid() const {
    return source_.frame.width() > 0 && source_.frame.height() > 0 && source_.pixel_aspect > 0;
}

int VideoGeometry::rotation() const {
    // Only quarter turns exist for a picture: anything else is rounded to the nearest one.
    const int degrees = source_.rotation + overrides_.rotation;
    // Halves round away from zero: 45 degrees make one quarter, 44 make none.
    const int quarters = int(std::lround(degrees / 90.0));
    // The remainder keeps its sign in C++, so 4 is added: -90 gives -1, then 3, then 270.
    return ((quarters % 4) + 4) % 4 * 90;
}

QSizeF VideoGeometry::display_size() const {
    if (!is_valid())
        return {};
    // The height stays; the width follows the pixels' shape, as the peers do.
    QSizeF size(source_.frame.width() * source_.pixel_aspect, source_.frame.height());
    if (quarter_turned(rotation()))
        size.transpose();
    // The forced ratio describes the upright picture, so it comes after the transpose: 576 high at
    // 2.0 becomes 1152 wide.
    if (overrides_.aspect > 0)
        size.setWidth(size.height() * overrides_.aspect);
    return size;
}

QRectF VideoGeometry::picture_rect(const QSizeF &widget) const {
    const QSizeF picture = display_size();
    if (picture.isEmpty() || widget.isEmpty())
        return {};
    const qreal across = widget.width() / picture.width();
    const qreal down = widget.height() / picture.height();
    const qreal zoom = overrides_.zoom > 0 ? overrides_.zoom : 1.0;
    // A 500x500 picture in a 1000x500 widget has factors 2 and 1: Fit takes 1 and leaves bars,
    // Crop takes 2 and overflows in height.
    const qreal scale =
        (overrides_.fill == Fill::Crop ? std::max(across, down) : std::min(across, down)) * zoom;
    const QSizeF size = picture * scale;
    return QRectF(
        QPointF((widget.width() - size.width()) / 2, (widget.height() - size.height()) / 2), size);
}

QRectF VideoGeometry::visible_rect(const QSizeF &widget) const {
    return picture_rect(widget).intersected(QRectF(QPointF(0, 0), widget));
}

QTransform VideoGeometry::frame_transform(const QSizeF &widget) const {
    const QRectF target = picture_rect(widget);
    if (target.isEmpty())
        return {};
    const QSizeF frame = source_.frame;
    // The target is upright but the scaling happens before the turn, so a quarter turn needs the
    // sides swapped back.
    QSizeF unturned = target.size();
    if (quarter_turned(rotation()))
        unturned.transpose();
    // Applied from left to right: the frame's centre to the origin, scaled to its shown size,
    // turned, mirrored, and moved onto the rectangle's centre.
    QTransform turn;
    turn.rotate(rotation());
    // The order matters: mirroring after the turn flips the upright picture left to right; before
    // a quarter turn it would flip it top to bottom.
    return QTransform::fromTranslate(-frame.width() / 2, -frame.height() / 2) *
           QTransform::fromScale(unturned.width() / frame.width(),
                                 unturned.height() / frame.height()) *
           turn * QTransform::fromScale(mirrored() ? -1 : 1, 1) *
           QTransform::fromTranslate(target.center().x(), target.center().y());
}

QSize VideoGeometry::scaled_frame_size(const QSizeF &widget, qreal device_pixel_ratio) const {
    QSizeF size = picture_rect(widget).size() * device_pixel_ratio;
    if (size.isEmpty())
        return {};
    const QSizeF bound = widget * device_pixel_ratio * 2;
    // One factor for both sides keeps the shape, and 1.0 prevents enlarging: 4000x3000 in an
    // 800x600 widget at ratio 1 has the bound 1600x1200, so it shrinks by 0.4.
    const qreal shrink =
        std::min({1.0, bound.width() / size.width(), bound.height() / size.height()});
    size *= shrink;
    if (quarter_turned(rotation()))
        size.transpose();
    // A very thin picture could round to 0, so each side stays at least one pixel.
    return QSize(std::max(1, int(std::lround(size.width()))),
                 std::max(1, int(std::lround(size.height()))));
}

} // namespace nuvra
