#pragma once

#include "widgets/jump_slider.h"

#include <QColor>
#include <QList>

#include <functional>

// The seek bar: jumps to a click, follows a drag and shows the time under the pointer. It can
// mark places on the bar (the starts of a film's chapters) and name what lies under the pointer
// in the time tip.
class ClickableSlider : public JumpSlider {
    Q_OBJECT

public:
    explicit ClickableSlider(Qt::Orientation orientation = Qt::Horizontal,
                             QWidget *parent = nullptr);

    // Where the time tip reads the media's duration; no tip while unset or while it gives 0.
    std::function<qint64()> duration_source;
    // A name for the time under the pointer (the chapter's title), added to the time tip when
    // it gives one.
    std::function<QString(qint64)> tip_detail;

    qint64 last_tooltip_time = 0;
    int last_tooltip_value = 1;

    // Values marked on the bar with a thin line; marks at the very start are left out.
    void set_marks(const QList<qint64> &values);
    QList<qint64> marks() const { return marks_; }
    // The marks' colour, set by the theme.
    void set_mark_colour(const QColor &colour);
    QColor mark_colour() const { return mark_colour_; }
    // The horizontal pixel at which `value` lies (the inverse of value_at).
    int x_of(qint64 value) const;
    // The text of the time tip for `value`.
    QString tip_text(qint64 value) const;

protected:
    void pointer_moved(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<qint64> marks_;
    QColor mark_colour_ = Qt::white;
};
