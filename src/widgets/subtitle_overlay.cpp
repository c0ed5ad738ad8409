#include "widgets/subtitle_overlay.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

SubtitleOverlay::SubtitleOverlay(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void SubtitleOverlay::set_video_rect(const QRect &rect) {
    if (rect == video_rect_)
        return;
    video_rect_ = rect;
    update();
}

QSize SubtitleOverlay::frame_size() const {
    const qreal ratio = devicePixelRatioF();
    return QSize(int(std::lround(video_rect_.width() * ratio)),
                 int(std::lround(video_rect_.height() * ratio)));
}

void SubtitleOverlay::show_picture(const nuvra::AssPicture &picture) {
    if (picture_.is_empty() && picture.is_empty())
        return;
    const QRect before = picture_rect().toAlignedRect();
    picture_ = picture;
    update(before | picture_rect().toAlignedRect());
}

void SubtitleOverlay::clear_picture() {
    show_picture(nuvra::AssPicture());
}

QRectF SubtitleOverlay::picture_rect() const {
    if (picture_.is_empty() || picture_.frame.isEmpty() || video_rect_.isEmpty())
        return QRectF();
    const qreal sx = qreal(video_rect_.width()) / picture_.frame.width();
    const qreal sy = qreal(video_rect_.height()) / picture_.frame.height();
    return QRectF(video_rect_.x() + picture_.origin.x() * sx,
                  video_rect_.y() + picture_.origin.y() * sy, picture_.image.width() * sx,
                  picture_.image.height() * sy);
}

void SubtitleOverlay::paintEvent(QPaintEvent *event) {
    const QRectF target = picture_rect();
    if (target.isEmpty() || !target.intersects(event->rect()))
        return;
    QPainter painter(this);
    // Drawn for this size, the picture lands pixel for pixel; drawn for another, it is scaled
    // until the picture for the new size comes.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, picture_.frame != frame_size());
    painter.drawImage(target, picture_.image);
}
