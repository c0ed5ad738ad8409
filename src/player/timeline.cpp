// The seek bar, the time labels and the volume.

#include "player/media_player.h"

#include "media/time_format.h"
#include "storage/app_settings.h"
#include "storage/playback_position_manager.h"
#include "storage/settings_keys.h"
#include "widgets/clickable_slider.h"
#include "widgets/volume_slider.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

void MediaPlayer::seek_position(int position) {
    engine->seek(position);
}

void MediaPlayer::position_changed(qint64 position) {
    progress_slider->setValue(int(position));
    time_label->setText(format_time(position));
    update_subtitle_position(position);
}

void MediaPlayer::duration_changed(qint64 duration) {
    progress_slider->setRange(0, int(duration));
    duration_label->setText(format_time(duration));
    position_manager->current_duration = duration;
}

void MediaPlayer::update_progress() {
    // Unless it plays, the engine's position moves only by seeks and stops, which the engine
    // reports itself (position_changed): asking it 10 times a second would cost a pipeline query
    // and a new text each time for nothing.
    if (engine->state() != nuvra::MediaEngine::State::Playing || engine->duration() <= 0)
        return;
    const qint64 position = engine->position();
    progress_slider->setValue(int(position));
    time_label->setText(format_time(position));
}

QString MediaPlayer::format_time(qint64 milliseconds) {
    return nuvra::format_time(milliseconds);
}

void MediaPlayer::set_volume(int value) {
    volume = value;
    engine->set_volume(float(value) / 100.0f);
    app_settings->save_setting(settings_keys::volume, value);
    volume_label->setText(QString::number(value) + "%");
    if (is_muted && value > 0) {
        is_muted = false;
        volume_btn->setIcon(volume_icon);
        update_audio_menu_state();
    }
    show_volume_boost(value);
}

void MediaPlayer::toggle_mute() {
    is_muted = !is_muted;
    if (is_muted) {
        engine->set_volume(0.0f);
        volume_btn->setIcon(volume_mute_icon);
        volume_label->setText("0%");
    } else {
        engine->set_volume(float(volume) / 100.0f);
        volume_btn->setIcon(volume_icon);
        volume_label->setText(QString::number(volume) + "%");
    }
    update_audio_menu_state();
}

void MediaPlayer::volume_up() {
    volume_slider->setValue(std::min(volume + 10, volume_slider->maximum()));
}

void MediaPlayer::volume_down() {
    volume_slider->setValue(std::max(volume - 10, 0));
}

void MediaPlayer::seek_forward() {
    engine->seek(std::min(engine->position() + 10000, engine->duration()));
}

void MediaPlayer::seek_backward() {
    engine->seek(std::max(engine->position() - 10000, qint64(0)));
}
