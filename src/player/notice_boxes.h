#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>

class QTimer;
class QWidget;

// The boxes that only tell something (how many files a folder gave, that the data folder cannot
// be written), shown one at a time over a window without running an event loop of their own.
// They never cover a box that needs an answer first: while a file's error box is open a notice
// waits, and a notice already showing when an error box opens is taken down and shown again once
// the error box is closed. So a box is never hidden behind another, where it would leave the
// window's shortcuts dead with nothing on screen to close.
class NoticeBoxes : public QObject {
    Q_OBJECT

public:
    explicit NoticeBoxes(QWidget *window);

    // Shows the notice now, or after the boxes before it.
    void show(QMessageBox::Icon icon, const QString &title, const QString &text);
    // An error box is about to open: the notice showing goes back to the front of the queue.
    void urgent_box_opening();
    // The error box has closed: the notices waiting are shown again.
    void urgent_box_closed();
    // Notices wait until release() (or at most `max_ms`): a file just started may still fail,
    // and its error box comes first then.
    void hold(int max_ms);
    void release();

    // The notice on screen, or null.
    QMessageBox *showing() const { return box_; }
    qsizetype waiting() const { return qsizetype(queue_.size()); }

private:
    struct Notice {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    void show_next();

    QWidget *window_;
    std::deque<Notice> queue_;
    QPointer<QMessageBox> box_;
    Notice current_{};
    int urgent_open_ = 0;
    QTimer *hold_timer_ = nullptr;
};
