// The playlist made from the folder of the playing file, and its navigation.

#include "player/media_player.h"

// Folder playlists are not built yet: the playlist holds what callers put in it.
void MediaPlayer::create_playlist_from_folder(const QString &) {}

void MediaPlayer::update_playlist_display() {}

void MediaPlayer::play_next() {}

void MediaPlayer::play_previous() {}

void MediaPlayer::clear_playlist() {
    playlist.clear();
    current_playlist_index = -1;
    update_playlist_display();
}

// Closes the playlist dialog when one is open; there is none yet.
void MediaPlayer::close_playlist_dialog() {}

void MediaPlayer::play_from_playlist(const QString &) {}

void MediaPlayer::show_playlist_dialog() {}

void MediaPlayer::sort_playlist() {}

void MediaPlayer::shuffle_playlist() {}

void MediaPlayer::save_playlist_to_file() {}

void MediaPlayer::open_folder() {}
