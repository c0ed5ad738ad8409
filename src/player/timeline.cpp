// The seek bar, the time labels and the volume.

#include "player/media_player.h"

#include "media/playback_session.h"
#include "media/time_format.h"
#include "widgets/clickable_slider.h"
#include "widgets/volume_slider.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>

namespace {

// The seek bar counts milliseconds in an int: a length past 24.8 days (a container that says
// 4,294,967 s) would wrap to a negative range and show the bar full from the start.
int slider_ms(qint64 ms) {
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

} // namespace

void MediaPlayer::seek_position(int position) {
    session_->seek(position);
}

void MediaPlayer::position_changed(qint64 position) {
    progress_slider->setValue(slider_ms(position));
    time_label->setText(format_time(position));
    update_subtitle_position(position);
}

void MediaPlayer::duration_changed(qint64 duration) {
    progress_slider->setRange(0, slider_ms(duration));
    duration_label->setText(format_time(duration));
}

void MediaPlayer::update_progress() {
    // Unless it plays, the engine's position moves only by seeks and stops, which the engine
    // reports itself (position_changed): asking it 10 times a second would cost a pipeline query
    // and a new text each time for nothing.
    if (session_->engine()->state() != nuvra::MediaEngine::State::Playing ||
        session_->duration() <= 0)
        return;
    const qint64 position = session_->position();
    progress_slider->setValue(slider_ms(position));
    time_label->setText(format_time(position));
}

QString MediaPlayer::format_time(qint64 milliseconds) {
    return nuvra::format_time(milliseconds);
}

void MediaPlayer::follow_volume(int percent) {
    if (volume_slider->value() != percent) {
        const QSignalBlocker quiet(volume_slider);
        volume_slider->setValue(percent);
    }
    if (!session_->is_muted())
        volume_label->setText(QString::number(percent) + "%");
    show_volume_boost(percent);
}

void MediaPlayer::follow_mute(bool muted) {
    volume_btn->setIcon(muted ? volume_mute_icon : volume_icon);
    volume_label->setText(muted ? QStringLiteral("0%") : QString::number(session_->volume()) + "%");
    update_audio_menu_state();
}

void MediaPlayer::volume_up() {
    volume_slider->setValue(std::min(session_->volume() + 10, volume_slider->maximum()));
}

void MediaPlayer::volume_down() {
    volume_slider->setValue(std::max(session_->volume() - 10, 0));
}

void MediaPlayer::seek_forward() {
    session_->seek(std::min(session_->position() + 10000, session_->duration()));
}

void MediaPlayer::seek_backward() {
    session_->seek(std::max(session_->position() - 10000, qint64(0)));
}
