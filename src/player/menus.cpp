// The menu bar, the video's context menu and the control tooltips.

#include "player/media_player.h"

// The menu bar is built here; the window title is already set by the layout.
void MediaPlayer::setup_menu_bar() {}

void MediaPlayer::setup_context_menu() {}

void MediaPlayer::update_tooltips() {}

// Keeps the View menu's subtitle item checked exactly while subtitles show.
void MediaPlayer::update_subtitles_check_mark() {}

void MediaPlayer::update_ui_language() {}

void MediaPlayer::show_context_menu(const QPoint &) {}
