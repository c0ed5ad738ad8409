// The dialog for choosing a subtitle file by hand.

#include "player/media_player.h"

#include "dialogs/subtitle_dialog.h"

void MediaPlayer::open_subtitle_dialog() {
    SubtitleDialog dialog(this);
    dialog.exec();
}
