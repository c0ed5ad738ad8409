// The box that tells what the current media file is.

#include "player/media_player.h"

// The media-information box opens from here.
void MediaPlayer::show_media_info() {}
