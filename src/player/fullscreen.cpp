// Fullscreen, and the control bar and cursor that hide themselves in it while media plays.

#include "player/media_player.h"

#include <QCursor>
#include <QEnterEvent>
#include <QPushButton>
#include <QTimer>

#include <exception>

namespace {

constexpr int controls_hide_delay_ms = 3000;
constexpr int controls_hide_after_leaving_ms = 1000;
constexpr int auto_hide_start_delay_ms = 2000;
constexpr int movement_poll_ms = 200;

// The hook, when set, stands in for the real cursor position.
QPoint pointer_position(const MediaPlayer &window) {
    return window.global_pointer_pos ? window.global_pointer_pos() : QCursor::pos();
}

// The auto-hide counts down only in fullscreen, while playing, with the pointer off the bar.
bool auto_hide_armed(const MediaPlayer &window) {
    return window.isFullScreen() && window.session().is_playing() && !window.is_mouse_in_controls;
}

} // namespace

// The press and the pending click are dropped first, so neither carries over into the other window
// state.
void MediaPlayer::toggle_fullscreen() {
    reset_mouse_state();
    if (isFullScreen())
        exit_fullscreen();
    else
        enter_fullscreen();
}

void MediaPlayer::enter_fullscreen() {
    showFullScreen();
    // Only a menu bar that exists; asking for one would create an empty one.
    if (QWidget *menu = menuWidget())
        menu->hide();
    fullscreen_btn->setIcon(fullscreen_exit_icon);

    is_mouse_in_controls = false;
    last_mouse_pos.reset();
    controls_hidden = false;
    is_dragging = false;
    drag_start_pos.reset();
    is_double_click = false;

    mouse_timer->stop();
    mouse_hide_timer->stop();
    single_click_timer->stop();

    // With the bar already visible this returns early and starts no countdown; the delayed start
    // below does that. The bar's countdown then begins after 2000 ms and runs 3000 ms, 5 seconds
    // after entering.
    show_controls();
    subtitle_container->setVisible(band_in_use() && !subtitles_manually_hidden);
    show_mouse_cursor();

    if (session_->is_playing()) {
        // Not cancelled by leaving fullscreen or pausing: both timeouts test those themselves.
        QTimer::singleShot(auto_hide_start_delay_ms, this,
                           [this] { mouse_timer->start(controls_hide_delay_ms); });
        QTimer::singleShot(auto_hide_start_delay_ms, this, &MediaPlayer::start_mouse_hide_timer);
    }
}

void MediaPlayer::exit_fullscreen() {
    showNormal();
    if (QWidget *menu = menuWidget())
        menu->show();
    fullscreen_btn->setIcon(fullscreen_icon);

    mouse_timer->stop();
    mouse_move_timer->stop();
    mouse_hide_timer->stop();
    single_click_timer->stop();

    is_dragging = false;
    drag_start_pos.reset();
    is_double_click = false;
    // controls_visible is left alone: if the bar was hidden it is still false, so show_controls()
    // below gets past its early return and brings the bar back.
    controls_hidden = false;
    is_mouse_in_controls = false;

    show_mouse_cursor();
    show_controls();
    subtitle_container->setVisible(band_in_use() && !subtitles_manually_hidden);
}

void MediaPlayer::reset_mouse_state() {
    is_dragging = false;
    drag_start_pos.reset();
    is_double_click = false;
    single_click_timer->stop();
}

// A bar already on show returns at once without restarting its countdown, so callers that want a
// fresh one start mouse_timer themselves.
void MediaPlayer::show_controls() {
    if (controls_visible && !controls_hidden)
        return;
    mouse_move_timer->stop();
    controls_container->show();
    controls_visible = true;
    controls_hidden = false;
    if (auto_hide_armed(*this))
        mouse_timer->start(controls_hide_delay_ms);
}

// The conditions are tested again here because playback may have paused or the pointer moved onto
// the bar since the countdown began.
void MediaPlayer::hide_controls() {
    if (!isFullScreen() || !session_->is_playing() || is_mouse_in_controls || !controls_visible ||
        controls_hidden)
        return;
    controls_container->hide();
    controls_visible = false;
    controls_hidden = true;
    mouse_timer->stop();
    // Only a hidden bar waits for the pointer to move; it moves from where it is now.
    last_mouse_pos = pointer_position(*this);
    // Counting from zero makes the first look at the pointer come a full interval later: with
    // mouse_check_interval at 2, after 400 ms.
    mouse_move_count = 0;
    mouse_move_timer->start(movement_poll_ms);
}

// Outside fullscreen or while paused hide_controls() declines, so a visible bar stays.
void MediaPlayer::toggle_controls() {
    if (controls_visible)
        hide_controls();
    else
        show_controls();
}

void MediaPlayer::show_controls_temporarily() {
    try {
        show_controls();
        show_mouse_cursor();
        if (auto_hide_armed(*this)) {
            mouse_timer->start(controls_hide_delay_ms);
            // Replaces the shorter or longer countdown show_mouse_cursor() has just started, so
            // the cursor and the bar time out together.
            mouse_hide_timer->start(controls_hide_delay_ms);
        }
    } catch (const std::exception &) {
        // The bar and the cursor are a convenience; a failure here must not disturb the click.
    }
}

void MediaPlayer::controls_enter_event(QEvent *) {
    // Set before the calls below, so that neither of them starts a new countdown; the stops then
    // end those already running.
    is_mouse_in_controls = true;
    show_controls();
    mouse_timer->stop();
    show_mouse_cursor();
    mouse_hide_timer->stop();
}

void MediaPlayer::controls_leave_event(QEvent *) {
    // Cleared first, since start_mouse_hide_timer() does nothing while the pointer counts as on
    // the bar.
    is_mouse_in_controls = false;
    if (isFullScreen() && session_->is_playing() && !controls_hidden) {
        mouse_timer->start(controls_hide_after_leaving_ms);
        start_mouse_hide_timer();
    }
}

void MediaPlayer::enterEvent(QEnterEvent *event) {
    show_controls();
    QMainWindow::enterEvent(event);
}

void MediaPlayer::leaveEvent(QEvent *event) {
    if (isFullScreen() && session_->is_playing())
        mouse_timer->start(controls_hide_after_leaving_ms);
    QMainWindow::leaveEvent(event);
}

// Runs on each poll while the bar is hidden, but compares positions only on every
// mouse_check_interval-th tick. Movement brings the bar back, and show_controls() then stops the
// poll until the next hiding.
void MediaPlayer::check_mouse_position() {
    try {
        ++mouse_move_count;
        if (mouse_move_count % mouse_check_interval != 0)
            return;
        const QPoint position = pointer_position(*this);
        if (last_mouse_pos == position)
            return;
        last_mouse_pos = position;
        if (isFullScreen() && controls_hidden) {
            show_controls();
            if (!is_mouse_in_controls)
                reset_mouse_timer();
        }
    } catch (const std::exception &) {
        // The poll runs again in 200 ms; one missed look at the pointer changes nothing.
    }
}

void MediaPlayer::start_mouse_hide_timer() {
    if (auto_hide_armed(*this))
        mouse_hide_timer->start(mouse_inactivity_time);
}

void MediaPlayer::stop_mouse_hide_timer() {
    mouse_hide_timer->stop();
}

void MediaPlayer::hide_mouse_cursor() {
    if (!isFullScreen() || !session_->is_playing() || !cursor_visible)
        return;
    setCursor(Qt::BlankCursor);
    cursor_visible = false;
}

// The countdown restarts even when the cursor was already visible, so repeated calls keep it on
// screen.
void MediaPlayer::show_mouse_cursor() {
    if (!cursor_visible) {
        setCursor(Qt::ArrowCursor);
        cursor_visible = true;
    }
    if (auto_hide_armed(*this))
        mouse_hide_timer->start(mouse_inactivity_time);
}

// Concerns the cursor only; the bar's mouse_timer keeps its own countdown.
void MediaPlayer::reset_mouse_timer() {
    show_mouse_cursor();
    if (auto_hide_armed(*this))
        start_mouse_hide_timer();
}
