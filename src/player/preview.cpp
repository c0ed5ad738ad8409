// Seek-bar preview: a small picture of the film above the time tip while the pointer rests on the
// seek bar, for local video files; a setting of the Playback tab turns it off.

#include "player/media_player.h"

#include "engine/media_engine.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "widgets/clickable_slider.h"
#include "widgets/seek_bar_preview.h"

void MediaPlayer::setup_seekbar_preview() {
    seekbar_preview = new SeekBarPreview(progress_slider, this);
    seekbar_preview->set_dark(is_dark_theme);
    apply_seekbar_preview_setting();
    const auto follow_media = [this] {
        seekbar_preview->set_source(session_->engine()->source(), session_->engine()->has_video());
    };
    connect(session_->engine(), &nuvra::MediaEngine::status_changed, this, follow_media);
    connect(session_->engine(), &nuvra::MediaEngine::has_video_changed, this, follow_media);
}

void MediaPlayer::apply_seekbar_preview_setting() {
    if (seekbar_preview)
        seekbar_preview->set_enabled(app_settings
                                         ->load_setting(settings_keys::seekbar_preview,
                                                        settings_keys::seekbar_preview_default)
                                         .toBool());
}

void MediaPlayer::update_seekbar_preview_theme() {
    if (seekbar_preview)
        seekbar_preview->set_dark(is_dark_theme);
}

SeekBarPreview *MediaPlayer::seek_bar_preview() const {
    return seekbar_preview;
}
