#pragma once

#include <QSlider>

// A slider that jumps to the point clicked and follows a drag of the left button, emitting
// sliderMoved for each step.
class JumpSlider : public QSlider {
    Q_OBJECT

public:
    explicit JumpSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    // The value under a pointer `x` pixels from the left edge (may lie outside during a drag):
    // interpolated over the range, truncated toward zero, clamped to the range.
    int value_at(double x) const;

    bool is_dragging = false;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Called at the end of every pointer move, pressed or not.
    virtual void pointer_moved(QMouseEvent *event);
};
