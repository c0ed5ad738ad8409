// Mouse gestures on the video surface.

#include "player/media_player.h"

// The video surface's mouse events arrive here; the gestures they trigger are not bound yet.
void MediaPlayer::video_single_click(QMouseEvent *) {}

void MediaPlayer::video_double_click(QMouseEvent *) {}

void MediaPlayer::video_mouse_move(QMouseEvent *) {}

void MediaPlayer::video_mouse_release(QMouseEvent *) {}

void MediaPlayer::execute_single_click() {}

void MediaPlayer::show_seek_message(const QString &) {}

void MediaPlayer::show_temporary_message(const QString &) {}

void MediaPlayer::hide_seek_message() {}
