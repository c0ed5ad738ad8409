// The audio delay: Ctrl++ and Ctrl+- move the sound later or earlier against the picture, with an
// on-screen message; each file's delay is remembered with its track choices.

#include "player/media_player.h"

#include "engine/media_engine.h"
#include "media/time_format.h"
#include "storage/track_choice_store.h"

void MediaPlayer::audio_later() {
    change_audio_delay(audio_delay.later());
}

void MediaPlayer::audio_earlier() {
    change_audio_delay(audio_delay.earlier());
}

void MediaPlayer::change_audio_delay(qint64 delay_ms) {
    const qint64 wanted = nuvra::AudioDelay::bounded(delay_ms);
    if (!session_->engine()->set_audio_offset(wanted)) {
        show_temporary_message(ui_text("audio_delay_unavailable"));
        return;
    }
    audio_delay.set(wanted);
    show_temporary_message(ui_text("audio_delay").arg(nuvra::format_delay(audio_delay.ms())));
    if (session_->options().remember_positions && !session_->current().isEmpty()) {
        // The subtitle choice and delay stay as they are.
        TrackChoice choice = track_choices->choice(session_->current());
        choice.audio_delay_ms = audio_delay.ms();
        track_choices->set_choice(session_->current(), choice);
    }
}

void MediaPlayer::restore_audio_delay(const QString &file_path) {
    audio_delay.set(session_->options().remember_positions
                        ? track_choices->choice(file_path).audio_delay_ms
                        : qint64(0));
    // An engine that cannot shift the sound plays it in step; the file keeps its delay for an
    // engine that can.
    session_->engine()->set_audio_offset(audio_delay.ms());
}
