// Frame step: "." shows the next frame and "," the previous one, pausing first.

#include "player/media_player.h"

#include "engine/media_engine.h"

void MediaPlayer::next_frame() {
    step_frame(true);
}

void MediaPlayer::previous_frame() {
    step_frame(false);
}

void MediaPlayer::step_frame(bool forward) {
    if (session_->current().isEmpty())
        return;
    if (session_->engine()->state() == nuvra::MediaEngine::State::Playing)
        session_->toggle_play();
    if (!session_->engine()->step_frame(forward))
        show_temporary_message(ui_text("frame_step_unavailable"));
}
