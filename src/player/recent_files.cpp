// The recent-files list and the last media reopened at start.

#include "player/media_player.h"

// Hooks for the recent-files list and the last media. Until that list exists they keep nothing,
// so the start-up step that reopens the last media finds nothing to open.
void MediaPlayer::save_last_media() {}

void MediaPlayer::load_last_media() {}

void MediaPlayer::add_to_recent_files(const QString &) {}

void MediaPlayer::update_recent_files_menu() {}

void MediaPlayer::clear_recent_files() {}

void MediaPlayer::update_recent_files_menu_theme() {}
