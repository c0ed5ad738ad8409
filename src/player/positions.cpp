// Storing the playing file's position while it plays.

#include "player/media_player.h"

#include "storage/playback_position_manager.h"

#include <cstdlib>

void MediaPlayer::auto_save_position() {
    if (current_media.isEmpty() || !remember_positions || !is_playing || engine->duration() <= 0)
        return;
    // About every 5 seconds of play, and at the first tick after a seek of more than that.
    const qint64 position = engine->position();
    if (std::llabs(position - last_saved_position) > 5000) {
        position_manager->set_position(current_media, position);
        last_saved_position = position;
    }
}
