#include "player/notice_boxes.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

NoticeBoxes::NoticeBoxes(QWidget *window)
    : QObject(window), window_(window), hold_timer_(new QTimer(this)) {
    hold_timer_->setSingleShot(true);
    connect(hold_timer_, &QTimer::timeout, this, &NoticeBoxes::show_next);
}

void NoticeBoxes::hold(int max_ms) {
    hold_timer_->start(max_ms);
}

void NoticeBoxes::release() {
    if (!hold_timer_->isActive())
        return;
    hold_timer_->stop();
    show_next();
}

void NoticeBoxes::show(QMessageBox::Icon icon, const QString &title, const QString &text) {
    queue_.push_back({icon, title, text});
    show_next();
}

void NoticeBoxes::urgent_box_opening() {
    ++urgent_open_;
    if (!box_)
        return;
    // Shown again, unchanged, after the error.
    queue_.push_front(current_);
    QMessageBox *box = box_;
    box_ = nullptr;
    box->disconnect(this);
    box->hide();
    box->deleteLater();
}

void NoticeBoxes::urgent_box_closed() {
    urgent_open_ = std::max(urgent_open_ - 1, 0);
    // The error the hold waited for has been shown.
    hold_timer_->stop();
    show_next();
}

void NoticeBoxes::show_next() {
    if (box_ || urgent_open_ > 0 || hold_timer_->isActive() || queue_.empty())
        return;
    current_ = queue_.front();
    queue_.pop_front();
    auto *box =
        new QMessageBox(current_.icon, current_.title, current_.text, QMessageBox::Ok, window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal as the boxes that run their own loop, without one: nothing waits for the answer.
    box->setWindowModality(Qt::ApplicationModal);
    box_ = box;
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (box_ == box)
            box_ = nullptr;
        // After the box has gone: the next one is not opened from inside its closing.
        QMetaObject::invokeMethod(this, &NoticeBoxes::show_next, Qt::QueuedConnection);
    });
    box->show();
}
