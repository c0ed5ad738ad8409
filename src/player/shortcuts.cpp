// Keyboard shortcuts of the window.

#include "player/media_player.h"

// No window shortcuts are bound yet; the menus and buttons are the way in for now.
void MediaPlayer::setup_shortcuts() {}
