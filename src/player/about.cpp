// The About box.

#include "player/media_player.h"

// The About box opens from here.
void MediaPlayer::show_about() {}
