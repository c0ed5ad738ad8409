/*
 * Draws marks on the seek bar and shows a time tip that follows the pointer. JumpSlider's move
 * handler ends in pointer_moved, which turns the pixel into a value with value_at and shows
 * tip_text for it. Painting goes the other way, from a mark's value to a pixel through x_of. The
 * two std::function members may stay unset; each is tested before it is called.
 */
#include "widgets/clickable_slider.h"

#include "media/time_format.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
constexpr int mark_width = 2;
// The seek bar's groove is 10 pixels high, centred.
constexpr int mark_height = 10;
} // namespace

ClickableSlider::ClickableSlider(Qt::Orientation orientation, QWidget *parent)
    : JumpSlider(orientation, parent) {}

void ClickableSlider::set_marks(const QList<qint64> &values) {
    // An unchanged list costs no repaint, so callers may set the marks repeatedly.
    if (values == marks_)
        return;
    marks_ = values;
    update();
}

void ClickableSlider::set_mark_colour(const QColor &colour) {
    mark_colour_ = colour;
    update();
}

int ClickableSlider::x_of(qint64 value) const {
    const double span = double(maximum()) - double(minimum());
    // An empty range would divide by zero below.
    if (span <= 0)
        return 0;
    // Values outside the range land on the nearest edge. With a range of 0 to 200 and a width of
    // 400, 50 gives 0.25 and pixel 100.
    const double fraction = std::clamp((double(value) - double(minimum())) / span, 0.0, 1.0);
    return int(std::lround(fraction * width()));
}

QString ClickableSlider::tip_text(qint64 value) const {
    const QString time = nuvra::format_time(value);
    const QString detail = tip_detail ? tip_detail(value) : QString();
    return detail.isEmpty() ? time : time + QStringLiteral(" \u2014 ") + detail;
}

void ClickableSlider::pointer_moved(QMouseEvent *event) {
    if (!duration_source || duration_source() <= 0)
        return;
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // Moves at most 1 ms after the last tip are dropped. Nothing is stored for them, so the next
    // move can still show its value.
    if (now - last_tooltip_time <= 1)
        return;
    const int value = value_at(event->position().x());
    if (value == last_tooltip_value)
        return;
    last_tooltip_value = value;
    last_tooltip_time = now;
    QToolTip::showText(event->globalPosition().toPoint(), tip_text(value), this);
}

void ClickableSlider::paintEvent(QPaintEvent *event) {
    // The slider is painted first so that the marks lie on top of it.
    JumpSlider::paintEvent(event);
    if (marks_.isEmpty() || maximum() <= minimum())
        return;
    QPainter painter(this);
    const int top = (height() - mark_height) / 2;
    for (const qint64 value : marks_) {
        // A mark at the start would only hide the bar's rounded end.
        if (value <= minimum() || value > maximum())
            continue;
        // A mark at the maximum has x equal to the width, just outside the widget; on a 400 pixel
        // bar it is drawn at 398.
        const int x = std::min(x_of(value), width() - mark_width);
        painter.fillRect(QRect(x, top, mark_width, mark_height), mark_colour_);
    }
}
