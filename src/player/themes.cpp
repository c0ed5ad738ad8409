// The dark and light looks of the window and its dialogs.

#include "player/media_player.h"

// The window keeps Qt's own look until a theme is applied here.
void MediaPlayer::apply_theme(const QString &) {}

void MediaPlayer::apply_dark_theme() {}

void MediaPlayer::apply_light_theme() {}

void MediaPlayer::update_dialogs_theme() {}
