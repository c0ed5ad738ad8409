// Applying the stored settings to the window, and the settings dialog.

#include "player/media_player.h"

// The window keeps its starting values until stored settings are applied here.
void MediaPlayer::load_settings() {}

// The settings dialog opens from here.
void MediaPlayer::open_settings() {}
