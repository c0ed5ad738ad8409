#pragma once

#include <QList>
#include <QWidget>

class QSlider;

// Marks drawn over the seek bar at times of the media (the A-B loop's two points), letting the
// pointer through to the bar. The slider's values are milliseconds.
class SeekBarMarks : public QWidget {
    Q_OBJECT

public:
    explicit SeekBarMarks(QSlider *slider);

    void set_marks(const QList<qint64> &times_ms);
    QList<qint64> marks() const { return marks_; }
    // The x of a time on the bar, in the bar's own coordinates.
    int x_of(qint64 time_ms) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QSlider *slider_;
    QList<qint64> marks_;
};
