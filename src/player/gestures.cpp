// Mouse gestures on the video surface: a delayed single click toggles play, a double click toggles
// fullscreen and a horizontal drag seeks; the drag's message shows briefly over the video.

#include "player/media_player.h"

#include "media/seek_gesture.h"
#include "widgets/video_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr int single_click_delay_ms = 300;
constexpr int message_duration_ms = 2000;
constexpr int message_width = 220;
constexpr int message_height = 60;

const char *const message_style = "background-color: rgba(0, 0, 0, 180);"
                                  " color: white;"
                                  " font-size: 16px;"
                                  " font-weight: bold;"
                                  " padding: 10px 20px;"
                                  " border-radius: 10px;"
                                  " border: 2px solid #3498db;";

// Half of the free room, rounded towards minus infinity, so a label wider than the video still
// sits centred over it.
int centred_offset(int outer, int inner) {
    return static_cast<int>(std::floor((outer - inner) / 2.0));
}

} // namespace

void MediaPlayer::video_single_click(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    drag_start_pos = event->position();
    is_dragging = true;
    show_controls_temporarily();
}

void MediaPlayer::video_double_click(QMouseEvent *) {
    is_double_click = true;
    single_click_timer->stop();
    is_dragging = false;
    drag_start_pos.reset();
    toggle_fullscreen();
    reset_mouse_timer();
}

// The drag is judged on release only; nothing follows the pointer while the button is held.
void MediaPlayer::video_mouse_move(QMouseEvent *) {}

bool MediaPlayer::video_mouse_release(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return true;
    try {
        if (is_dragging && drag_start_pos) {
            const double dx = event->position().x() - drag_start_pos->x();
            const std::optional<qint64> target = nuvra::drag_seek_target(
                dx, drag_threshold, session_->position(), session_->duration(), seek_amount);
            if (target) {
                session_->seek(*target);
                show_seek_message(dx > 0 ? QStringLiteral("forward") : QStringLiteral("backward"));
                // A drag never counts as a click.
                single_click_timer->stop();
                is_double_click = false;
            } else if (!is_double_click) {
                single_click_timer->start(single_click_delay_ms);
            }
        }
        is_dragging = false;
        drag_start_pos.reset();
        reset_mouse_timer();
        return true;
    } catch (const std::exception &) {
        reset_mouse_state();
        reset_mouse_timer();
        return false;
    }
}

void MediaPlayer::execute_single_click() {
    // A press still held, or one that became a double click, takes the pending click over.
    if (!is_dragging && !is_double_click && !drag_start_pos) {
        session_->toggle_play();
        show_controls_temporarily();
    }
    is_double_click = false;
}

void MediaPlayer::show_seek_message(const QString &direction) {
    const bool forward = direction == QLatin1String("forward");
    const QString words = ui_text(forward ? QStringLiteral("seek_forward_message")
                                          : QStringLiteral("seek_backward_message"));
    show_temporary_message(nuvra::seek_message_text(forward, seek_amount / 1000, words));
}

void MediaPlayer::show_temporary_message(const QString &message) {
    if (temp_seek_label) {
        temp_seek_label->hide();
        temp_seek_label->deleteLater();
    }
    // The picture is drawn in a native window of its own that covers every plain child of the
    // video widget, so the message is a small frameless window of the video widget's, placed
    // over it and letting the mouse through to the video.
    temp_seek_label =
        new QLabel(message, video_widget,
                   Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    temp_seek_label->setAttribute(Qt::WA_ShowWithoutActivating);
    temp_seek_label->setAlignment(Qt::AlignCenter);
    temp_seek_label->setStyleSheet(message_style);
    // Longer texts (a chapter's title, a translated notice) widen the box rather than being cut.
    temp_seek_label->ensurePolished();
    const int width = std::max(message_width, temp_seek_label->sizeHint().width());
    temp_seek_label->resize(width, message_height);
    temp_seek_label->move(
        video_widget->mapToGlobal(QPoint(centred_offset(video_widget->width(), width),
                                         centred_offset(video_widget->height(), message_height))));
    temp_seek_label->show();
    temp_seek_label->raise();
    // Removes whichever message is current by then, so overlapping messages go together.
    QTimer::singleShot(message_duration_ms, this, &MediaPlayer::hide_seek_message);
}

void MediaPlayer::hide_seek_message() {
    if (!temp_seek_label)
        return;
    temp_seek_label->hide();
    temp_seek_label->deleteLater();
    temp_seek_label = nullptr;
}
