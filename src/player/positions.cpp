// Storing the playing file's position while it plays.

#include "player/media_player.h"

#include "storage/playback_position_manager.h"

// Periodic storing of the position is not active yet: positions are stored when another file
// starts and when the window closes.
void MediaPlayer::auto_save_position() {}
