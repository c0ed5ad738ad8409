#include "widgets/clickable_slider.h"

#include "media/time_format.h"

#include <QMouseEvent>
#include <QToolTip>

#include <chrono>

ClickableSlider::ClickableSlider(Qt::Orientation orientation, QWidget *parent)
    : JumpSlider(orientation, parent) {}

void ClickableSlider::pointer_moved(QMouseEvent *event) {
    if (!duration_source || duration_source() <= 0)
        return;
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    if (now - last_tooltip_time <= 1)
        return;
    const int value = value_at(event->position().x());
    if (value == last_tooltip_value)
        return;
    last_tooltip_value = value;
    last_tooltip_time = now;
    QToolTip::showText(event->globalPosition().toPoint(), nuvra::format_time(value), this);
}
