#include "widgets/seek_bar_preview.h"

#include "engine/frame_previewer.h"
#include "widgets/jump_slider.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include <memory>

namespace {

constexpr int popup_border = 2;
constexpr int popup_gap = 6; // between the picture and the bar

} // namespace

SeekBarPreview::SeekBarPreview(JumpSlider *slider, QObject *parent)
    : QObject(parent), slider_(slider), previewer_(std::make_unique<nuvra::FramePreviewer>()),
      rest_timer_(new QTimer(this)) {
    previewer_->set_picture_width(picture_width);
    rest_timer_->setSingleShot(true);
    rest_timer_->setInterval(rest_ms);
    connect(rest_timer_, &QTimer::timeout, this, &SeekBarPreview::ask);
    connect(previewer_.get(), &nuvra::FramePreviewer::preview_ready, this,
            &SeekBarPreview::picture_ready);
    // Without tracking, Qt sends move events just while a button is held, and a hovering pointer
    // would go unnoticed.
    slider_->setMouseTracking(true);
    slider_->installEventFilter(this);
}

SeekBarPreview::~SeekBarPreview() {
    // The popup is the slider's child, not this object's. If the slider went first, the QPointer
    // is already null and the delete does nothing.
    delete popup_;
}

void SeekBarPreview::set_source(const QUrl &url, bool has_video) {
    has_video_ = has_video;
    // Pictures in the screen's own pixels, sharp on a high-density screen too.
    // An upright film's picture is at most picture_max_height high, so that it never covers most
    // of the video; the worker scales it.
    const qreal ratio = slider_->devicePixelRatioF();
    const int width = qRound(picture_width * ratio);
    const int max_height = qRound(picture_max_height * ratio);
    // The decoder opens the file only once a picture is wanted.
    if (url != previewer_->source() || width != previewer_->picture_width() ||
        max_height != previewer_->picture_max_height()) {
        previewer_->set_picture_width(width);
        previewer_->set_picture_max_height(max_height);
        previewer_->set_source(url);
    }
    if (!active())
        hide();
}

void SeekBarPreview::set_enabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled)
        hide();
}

void SeekBarPreview::set_dark(bool dark) {
    dark_ = dark;
    if (popup_)
        popup_->setStyleSheet(QStringLiteral("QLabel { background: %1; border: %2px solid %3; }")
                                  .arg(dark ? "#1a202c" : "#ffffff")
                                  .arg(popup_border)
                                  .arg(dark ? "#4a5568" : "#adb5bd"));
}

bool SeekBarPreview::active() const {
    return enabled_ && has_video_ && previewer_->has_pictures() && slider_->maximum() > 0;
}

bool SeekBarPreview::eventFilter(QObject *watched, QEvent *event) {
    if (watched == slider_) {
        switch (event->type()) {
        case QEvent::Enter:
            // The decoder may have let the film go: it opens it while the pointer comes to rest.
            if (active())
                previewer_->prepare();
            break;
        case QEvent::MouseMove:
            pointer_x_ = int(static_cast<QMouseEvent *>(event)->position().x());
            if (active())
                rest_timer_->start();
            break;
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::MouseButtonPress:
            pointer_x_ = -1;
            hide();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SeekBarPreview::ask() {
    if (pointer_x_ < 0 || !active())
        return;
    wanted_time_ = slider_->value_at(pointer_x_);
    if (!previewer_->request(wanted_time_))
        hide();
}

void SeekBarPreview::picture_ready(qint64 time_ms, const QImage &image) {
    if (pointer_x_ < 0 || time_ms != wanted_time_ || !active())
        return;
    if (!popup_) {
        // A window of its own: the video is drawn in a native window that would cover a child.
        popup_ = new QLabel(slider_,
                            Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        popup_->setAttribute(Qt::WA_ShowWithoutActivating);
        popup_->setAlignment(Qt::AlignCenter);
        set_dark(dark_);
    }
    // Shown at the size it has on a screen of ordinary density, whatever the pixels it was made
    // with.
    QPixmap picture = QPixmap::fromImage(image);
    picture.setDevicePixelRatio(qreal(previewer_->picture_width()) / picture_width);
    popup_->setPixmap(picture);
    const QSize size =
        picture.deviceIndependentSize().toSize() + QSize(2 * popup_border, 2 * popup_border);
    popup_->resize(size);
    const int x =
        qBound(0, pointer_x_ - size.width() / 2, qMax(0, slider_->width() - size.width()));
    popup_->move(slider_->mapToGlobal(QPoint(x, -size.height() - popup_gap)));
    popup_->show();
    popup_->raise();
    shown_time_ = time_ms;
    emit shown(time_ms);
}

void SeekBarPreview::hide() {
    rest_timer_->stop();
    previewer_->cancel();
    wanted_time_ = -1;
    shown_time_ = -1;
    if (popup_)
        popup_->hide();
}
