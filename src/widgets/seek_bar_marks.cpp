/*
 * Draws fixed-width bars over a slider from a transparent child widget that fills it. set_marks()
 * stores the times and shows or hides the overlay, x_of() maps a time to a pixel and paintEvent()
 * centres a bar there. An event filter on the slider keeps the overlay at the slider's size.
 */
#include "widgets/seek_bar_marks.h"

#include <QEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>

namespace {

constexpr int mark_width = 3;
const QColor mark_colour(0xf6, 0xad, 0x55); // orange, clear on both themes and the blue fill

} // namespace

SeekBarMarks::SeekBarMarks(QSlider *slider) : QWidget(slider), slider_(slider) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(slider->rect());
    slider->installEventFilter(this);
    hide();
}

void SeekBarMarks::set_marks(const QList<qint64> &times_ms) {
    marks_ = times_ms;
    setVisible(!marks_.isEmpty());
    raise();
    update();
}

int SeekBarMarks::x_of(qint64 time_ms) const {
    // 3 / 2 + 1 = 2 pixels stay free at each end, so a bar at the minimum or maximum is not cut
    // off.
    const int half = mark_width / 2 + 1;
    // Clamped while still 64 bits wide, so the cast to int cannot overflow.
    const qint64 value = qBound(qint64(slider_->minimum()), time_ms, qint64(slider_->maximum()));
    return half + QStyle::sliderPositionFromValue(slider_->minimum(), slider_->maximum(),
                                                  int(value), qMax(0, slider_->width() - 2 * half));
}

bool SeekBarMarks::eventFilter(QObject *watched, QEvent *event) {
    if (watched == slider_ && event->type() == QEvent::Resize)
        setGeometry(slider_->rect());
    return QWidget::eventFilter(watched, event);
}

void SeekBarMarks::paintEvent(QPaintEvent *) {
    if (slider_->maximum() <= slider_->minimum())
        return;
    QPainter painter(this);
    for (qint64 time : marks_)
        painter.fillRect(x_of(time) - mark_width / 2, 0, mark_width, height(), mark_colour);
}
