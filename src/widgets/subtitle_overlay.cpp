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

void SubtitleOverlay::set_video_rect(const QRect &rect) {
    if (rect == video_rect_)
        return;
    video_rect_ = rect;
    update_mask();
    update();
}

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
        setParent(parentWidget(), Qt::Tool | Qt::FramelessWindowHint |
                                      Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        setVisible(visible);
    }
    update_mask();
    update();
}

void SubtitleOverlay::update_mask() {
    if (!shaped_)
        return;
    const QRectF target = picture_rect();
    if (target.isEmpty()) {
        // An empty mask would show the whole window: one pixel out of sight instead.
        setMask(QRegion(-1, -1, 1, 1));
        return;
    }
    QImage alpha = picture_.image.createAlphaMask();
    if (picture_.frame != frame_size() || devicePixelRatioF() != 1.0)
        alpha = alpha.scaled(target.size().toSize());
    QRegion region(QBitmap::fromImage(alpha));
    region.translate(target.topLeft().toPoint());
    setMask(region);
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
    update_mask();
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
    if (shaped_)
        painter.fillRect(target, Qt::black);
    // Drawn for this size, the picture lands pixel for pixel; drawn for another, it is scaled
    // until the picture for the new size comes.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, picture_.frame != frame_size());
    painter.drawImage(target, picture_.image);
}
