/*
 * Holds one main picture and a map of numbered layers, and paints them scaled from the frame each
 * was drawn for to the current video rectangle. picture_rect() does that mapping for painting, for
 * the repaint areas and for the mask alike, so the three agree. Each change of a picture or the
 * rectangle updates the mask first and then schedules a repaint. As a plain child the widget
 * relies on transparency; once shaped it is a window cut out by its mask.
 */
#include "widgets/subtitle_overlay.h"

#include <QBitmap>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

SubtitleOverlay::SubtitleOverlay(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

// Every picture is placed relative to this rectangle, so the whole widget is repainted.
void SubtitleOverlay::set_video_rect(const QRect &rect) {
    if (rect == video_rect_)
        return;
    video_rect_ = rect;
    update_mask();
    update();
}

// The caller has to set the geometry again afterwards, since a window is placed in global
// coordinates and a child in its parent's.
void SubtitleOverlay::set_shaped(bool shaped) {
    if (shaped == shaped_)
        return;
    shaped_ = shaped;
    if (shaped) {
        // A window of the video widget's own, kept over it, that takes neither focus nor the
        // mouse: painting into a native child of the video's window does not reach the screen.
        const bool visible = isVisible();
        setAttribute(Qt::WA_TranslucentBackground, false);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // setParent() hides the widget, which is why its visibility was read before and is put
        // back after.
        setParent(parentWidget(), Qt::Tool | Qt::FramelessWindowHint |
                                      Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        setVisible(visible);
    }
    update_mask();
    update();
}

// The mask has one bit per pixel: a pixel belongs to the window or it does not. Partly transparent
// edges that fall inside it need the black that paintEvent() lays under them.
void SubtitleOverlay::update_mask() {
    if (!shaped_)
        return;
    QRegion region;
    for (const nuvra::AssPicture *picture : pictures()) {
        const QRectF target = picture_rect(*picture);
        if (target.isEmpty())
            continue;
        QImage alpha = picture->image.createAlphaMask();
        // Masks are in logical pixels, images in device pixels. At ratio 2 an image of 400x100
        // covers 200x50 here, so its mask is scaled down even when the picture was drawn for the
        // current frame.
        if (picture->frame != frame_size() || devicePixelRatioF() != 1.0)
            alpha = alpha.scaled(target.size().toSize());
        QRegion shape(QBitmap::fromImage(alpha));
        shape.translate(target.topLeft().toPoint());
        region += shape;
    }
    // An empty mask would show the whole window: one pixel out of sight instead.
    setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

// Rounded to whole device pixels: at ratio 1.25 a rectangle of 853x480 gives 1066x600, from
// 1066.25 and 600.
QSize SubtitleOverlay::frame_size() const {
    const qreal ratio = devicePixelRatioF();
    return QSize(int(std::lround(video_rect_.width() * ratio)),
                 int(std::lround(video_rect_.height() * ratio)));
}

void SubtitleOverlay::show_picture(const nuvra::AssPicture &picture) {
    // Between lines empty pictures may follow one another; these cost no mask and no repaint.
    if (picture_.is_empty() && picture.is_empty())
        return;
    // Taken before picture_ is replaced, so that the old picture's area is repainted too and no
    // trace of it stays. An empty picture gives a null rectangle, which adds nothing to the union.
    const QRect before = picture_rect(picture_).toAlignedRect();
    picture_ = picture;
    update_mask();
    update(before | picture_rect(picture_).toAlignedRect());
}

void SubtitleOverlay::clear_picture() {
    show_picture(nuvra::AssPicture());
}

void SubtitleOverlay::set_layer(int layer, const nuvra::AssPicture &picture) {
    const auto old = layers_.constFind(layer);
    // Read before the insert, which overwrites the layer that old points at.
    const QRect before = old == layers_.constEnd() ? QRect() : picture_rect(*old).toAlignedRect();
    layers_.insert(layer, picture);
    update_mask();
    update(before | picture_rect(picture).toAlignedRect());
}

void SubtitleOverlay::remove_layer(int layer) {
    const auto old = layers_.constFind(layer);
    if (old == layers_.constEnd())
        return;
    const QRect before = picture_rect(*old).toAlignedRect();
    layers_.remove(layer);
    update_mask();
    update(before);
}

// The pointers lead into picture_ and layers_, so the list must not be kept past a change to
// either. QMap goes through its keys in ascending order, which puts layer 11 over layer 10.
QList<const nuvra::AssPicture *> SubtitleOverlay::pictures() const {
    QList<const nuvra::AssPicture *> all{&picture_};
    for (const nuvra::AssPicture &layer : layers_)
        all.append(&layer);
    return all;
}

// With a frame of 1920x1080 shown in a rectangle of 960x540 at (0, 60), both scales are 0.5: an
// image of 400x100 at (760, 940) lands at (380, 530) and covers 200x50. The checks also keep the
// divisions from meeting a zero size.
QRectF SubtitleOverlay::picture_rect(const nuvra::AssPicture &picture) const {
    if (picture.is_empty() || picture.frame.isEmpty() || video_rect_.isEmpty())
        return QRectF();
    const qreal sx = qreal(video_rect_.width()) / picture.frame.width();
    const qreal sy = qreal(video_rect_.height()) / picture.frame.height();
    return QRectF(video_rect_.x() + picture.origin.x() * sx,
                  video_rect_.y() + picture.origin.y() * sy, picture.image.width() * sx,
                  picture.image.height() * sy);
}

// The smoothing hint is set for each picture, on or off, because the painter carries it over from
// the one before.
void SubtitleOverlay::draw(QPainter &painter, const nuvra::AssPicture &picture,
                           const QRect &area) const {
    const QRectF target = picture_rect(picture);
    if (target.isEmpty() || !target.intersects(area))
        return;
    // Drawn for this size, the picture lands pixel for pixel; drawn for another, it is scaled
    // until the picture for the new size comes.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, picture.frame != frame_size());
    painter.drawImage(target, picture.image);
}

// The fills need no area test: the painter is clipped to the region being repainted, and the mask
// cuts off the black around the letters.
void SubtitleOverlay::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QList<const nuvra::AssPicture *> all = pictures();
    // Shaped, the edges are blended over black; one picture over another keeps the one under it.
    if (shaped_) {
        for (const nuvra::AssPicture *picture : all)
            painter.fillRect(picture_rect(*picture), Qt::black);
    }
    for (const nuvra::AssPicture *picture : all)
        draw(painter, *picture, event->rect());
}
