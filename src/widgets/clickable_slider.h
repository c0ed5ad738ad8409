#pragma once

#include "widgets/jump_slider.h"

#include <functional>

// The seek bar: jumps to a click, follows a drag and shows the time under the pointer.
class ClickableSlider : public JumpSlider {
    Q_OBJECT

public:
    explicit ClickableSlider(Qt::Orientation orientation = Qt::Horizontal,
                             QWidget *parent = nullptr);

    // Where the time tip reads the media's duration; no tip while unset or while it gives 0.
    std::function<qint64()> duration_source;

    qint64 last_tooltip_time = 0;
    int last_tooltip_value = 1;

protected:
    void pointer_moved(QMouseEvent *event) override;
};
