// The subtitle band under the video and the worker that times its text.

#include "player/media_player.h"

// Subtitle files beside the media are looked for here; no reader is attached yet.
void MediaPlayer::auto_detect_subtitles(const QString &) {}

// Ends the subtitle worker of the outgoing media, waiting for its thread; there is none yet.
void MediaPlayer::stop_subtitle_worker() {}

// Hands a position report to the subtitle worker, which answers with the text to show.
void MediaPlayer::update_subtitle_position(qint64) {}

void MediaPlayer::load_subtitle_file(const QString &) {}

void MediaPlayer::update_subtitle_display(const QString &) {}

void MediaPlayer::toggle_subtitles_visibility() {}

void MediaPlayer::apply_subtitle_settings() {}

QString MediaPlayer::hex_to_rgb(const QString &) {
    return QStringLiteral("0, 0, 0");
}
