// The dialog for choosing a subtitle file by hand.

#include "player/media_player.h"

// The subtitle dialog opens from here.
void MediaPlayer::open_subtitle_dialog() {}
