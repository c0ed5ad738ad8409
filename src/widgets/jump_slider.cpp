/*
 * Turns pointer positions into slider values and reports them through QSlider's signals. A left
 * press sets the value and starts a drag, moves update it while the button is held, and the
 * release ends it. Each handler also passes the event to QSlider.
 */
#include "widgets/jump_slider.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

JumpSlider::JumpSlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent) {
    // Without tracking, Qt sends moves only while a button is down, and pointer_moved would miss
    // plain hovering.
    setMouseTracking(true);
}

int JumpSlider::value_at(double x) const {
    const double span = double(maximum()) - double(minimum());
    // A range of 0 to 1000 on 300 pixels gives 333 at x = 100. The divisor is at least 1, so a
    // zero width is harmless.
    const double raw = double(minimum()) + span * x / std::max(1, width());
    const double truncated = std::trunc(raw);
    // Clamping comes before the cast, so a far-off x cannot overflow int.
    return int(std::clamp(truncated, double(minimum()), double(maximum())));
}

void JumpSlider::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        const int value = value_at(event->position().x());
        // The value is set before sliderMoved, so slots that read value() see the new one.
        setValue(value);
        emit sliderMoved(value);
        is_dragging = true;
        emit sliderPressed();
    }
    QSlider::mousePressEvent(event);
}

void JumpSlider::mouseMoveEvent(QMouseEvent *event) {
    QSlider::mouseMoveEvent(event);
    // The held button is checked as well as the flag, so a drag whose release never arrived does
    // not go on.
    if (is_dragging && (event->buttons() & Qt::LeftButton)) {
        const int value = value_at(event->position().x());
        setValue(value);
        emit sliderMoved(value);
    }
    pointer_moved(event);
}

void JumpSlider::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        // Cleared first, so slots of sliderReleased already see the drag as ended.
        is_dragging = false;
        emit sliderReleased();
    }
    QSlider::mouseReleaseEvent(event);
}

void JumpSlider::pointer_moved(QMouseEvent *) {}
