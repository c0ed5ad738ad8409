// Fullscreen and the control bar and cursor that hide themselves in it.

#include "player/media_player.h"

#include <QTimer>

// Fullscreen is not available yet; the window stays as it is.
void MediaPlayer::toggle_fullscreen() {}

void MediaPlayer::enter_fullscreen() {}

void MediaPlayer::hide_controls() {}

void MediaPlayer::controls_enter_event(QEvent *) {}

void MediaPlayer::controls_leave_event(QEvent *) {}

void MediaPlayer::check_mouse_position() {}

void MediaPlayer::start_mouse_hide_timer() {}

void MediaPlayer::stop_mouse_hide_timer() {
    mouse_hide_timer->stop();
}

void MediaPlayer::hide_mouse_cursor() {}

void MediaPlayer::show_mouse_cursor() {}

void MediaPlayer::reset_mouse_state() {}

void MediaPlayer::exit_fullscreen() {}

void MediaPlayer::show_controls() {}

void MediaPlayer::toggle_controls() {}

void MediaPlayer::show_controls_temporarily() {}

void MediaPlayer::reset_mouse_timer() {}

void MediaPlayer::enterEvent(QEnterEvent *event) {
    QMainWindow::enterEvent(event);
}

void MediaPlayer::leaveEvent(QEvent *event) {
    QMainWindow::leaveEvent(event);
}
