#include "media/playback_session.h"

#include "media/media_utils.h"
#include "media/stream_url.h"
#include "media/system_power_manager.h"
#include "storage/app_settings.h"
#include "storage/playback_position_manager.h"
#include "storage/settings_keys.h"
#include "storage/track_choice_store.h"

#include <QUrl>

#include <cstdlib>
#include <exception>

namespace nuvra {

namespace {

// How often the position of what plays is looked at for storing.
constexpr int save_interval_ms = 100;
// The position is stored about every this much of play, and after a seek of more than that.
constexpr qint64 save_step_ms = 5000;
// The resume seek waits this long after the start: the engine takes it better once it plays.
constexpr int resume_delay_ms = 500;

QUrl url_of(const QString &path) {
    return is_stream_url(path) ? stream_url(path) : QUrl::fromLocalFile(path);
}

} // namespace

PlaybackOptions PlaybackOptions::from_settings(const SettingsMap &values) {
    const auto flag = [&](const char *key) { return values.value(key).toBool(); };
    PlaybackOptions options;
    options.repeat = flag(settings_keys::auto_repeat);
    options.folder_playlist = flag(settings_keys::auto_playlist);
    options.play_next = flag(settings_keys::auto_play_next);
    options.remember_positions = flag(settings_keys::remember_positions);
    options.keep_awake = flag(settings_keys::prevent_sleep);
    return options;
}

QString rate_text(double rate) {
    QString number = QString::number(rate);
    if (!number.contains(QLatin1Char('.')))
        number += QStringLiteral(".0");
    return number + QLatin1Char('x');
}

double rate_of_text(const QString &text) {
    QString number = text;
    number.remove(QLatin1Char('x'));
    bool ok = false;
    const double rate = number.toDouble(&ok);
    return ok && rate > 0 ? rate : 0.0;
}

const QList<double> &PlaybackSession::rates() {
    static const QList<double> all = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 5.0};
    return all;
}

PlaybackSession::PlaybackSession(std::unique_ptr<MediaEngine> engine,
                                 PlaybackPositionManager *positions,
                                 std::unique_ptr<SystemPowerManager> power, AppSettings *settings,
                                 QObject *parent)
    : QObject(parent), engine_(std::move(engine)), power_(std::move(power)), positions_(positions),
      settings_(settings) {
    qRegisterMetaType<nuvra::PlaybackSession::Origin>();
    connect(engine_.get(), &MediaEngine::state_changed, this, &PlaybackSession::follow_state);
    connect(engine_.get(), &MediaEngine::status_changed, this, &PlaybackSession::follow_status);
    connect(engine_.get(), &MediaEngine::error_occurred, this, &PlaybackSession::fail);
    connect(engine_.get(), &MediaEngine::duration_changed, this, [this](qint64 duration) {
        if (positions_)
            positions_->current_duration = duration;
    });
    save_timer_.setInterval(save_interval_ms);
    connect(&save_timer_, &QTimer::timeout, this, &PlaybackSession::save_position_while_playing);
    connect(engine_.get(), &MediaEngine::next_source_started, this,
            &PlaybackSession::follow_engine_to);
    // What follows changes with the playlist, repeat and the options: told again while a media
    // plays (the engine takes only a change). Said from the start, so that a short first media
    // waits for its next one.
    connect(&save_timer_, &QTimer::timeout, this, &PlaybackSession::hand_over_next);
    engine_->set_next_source(QUrl());
}

PlaybackSession::~PlaybackSession() = default;

void PlaybackSession::set_options(const PlaybackOptions &options) {
    const bool repeat_was = options_.repeat;
    options_ = options;
    if (repeat_was != options_.repeat)
        emit repeat_changed(options_.repeat);
    // Without the folder playlist, the playlist is the current media alone, at once.
    if (!options_.folder_playlist && has_media()) {
        playlist_.keep_only(current_);
        emit playlist_changed();
    }
    if (is_playing() && options_.keep_awake)
        power_->prevent_sleep();
    else
        power_->allow_sleep();
}

void PlaybackSession::set_folder_playlist(bool on) {
    PlaybackOptions changed = options_;
    changed.folder_playlist = on;
    set_options(changed);
}

void PlaybackSession::set_play_next(bool on) {
    PlaybackOptions changed = options_;
    changed.play_next = on;
    set_options(changed);
}

void PlaybackSession::set_remember_positions(bool on) {
    PlaybackOptions changed = options_;
    changed.remember_positions = on;
    set_options(changed);
}

void PlaybackSession::set_keep_awake(bool on) {
    PlaybackOptions changed = options_;
    changed.keep_awake = on;
    set_options(changed);
}

void PlaybackSession::set_power(std::unique_ptr<SystemPowerManager> power) {
    power_ = std::move(power);
}

bool PlaybackSession::is_stream() const {
    return is_stream_url(current_);
}

bool PlaybackSession::is_playing() const {
    return engine_->state() == MediaEngine::State::Playing && !error_open_;
}

void PlaybackSession::open(QString path, Origin origin) {
    // Named pipes, devices and sockets are never opened: reading one can block for ever.
    if (MediaUtils::is_special_file(path)) {
        emit refused(path);
        return;
    }
    error_reported_ = false;
    try {
        store_position();
        current_ = path;
        loaded_current_ = false;
        engine_->open(url_of(path));
        emit media_opened(path);
        start_resume_seek(path);
        engine_->play();
        playlist_.follow(path, options_.folder_playlist);
        emit media_started(path, origin);
        emit playlist_changed();
        hand_over_next();
    } catch (const std::exception &error) {
        emit open_failed(QString::fromLocal8Bit(error.what()));
    }
}

void PlaybackSession::play_entry(const QString &path) {
    // A copy: `path` may be an entry of the playlist, which opening rebuilds.
    const QString entry = path;
    if (playlist_.select(entry))
        open(entry);
}

void PlaybackSession::toggle_play() {
    error_reported_ = false;
    if (engine_->state() == MediaEngine::State::Playing) {
        engine_->pause();
        if (options_.keep_awake)
            power_->allow_sleep();
    } else {
        reload_stream();
        engine_->play();
        if (options_.keep_awake)
            power_->prevent_sleep();
    }
}

void PlaybackSession::play() {
    if (engine_->state() != MediaEngine::State::Playing)
        toggle_play();
}

void PlaybackSession::pause() {
    if (engine_->state() == MediaEngine::State::Playing)
        toggle_play();
}

void PlaybackSession::stop() {
    if (current_.isEmpty())
        return;
    // Paused rather than stopped, so the media stays loaded and the next play starts at once; a
    // stream is let go instead, and opened again by the next play.
    if (is_stream())
        unload_stream();
    else
        engine_->pause();
    engine_->seek(0);
    if (options_.keep_awake)
        power_->allow_sleep();
    emit stopped();
}

void PlaybackSession::next() {
    step(playlist_.next());
}

void PlaybackSession::previous() {
    step(playlist_.previous());
}

// At the last entry of a longer list nothing happens: only the end of a media wraps around.
void PlaybackSession::step(Playlist::Step step) {
    switch (step) {
    case Playlist::Step::Moved:
        play_entry(playlist_.current());
        break;
    case Playlist::Step::OneEntry:
        restart_or_pause_single();
        break;
    case Playlist::Step::None:
        break;
    }
}

// What next and previous do with a playlist of one entry: start it again with repeat on,
// otherwise pause it.
void PlaybackSession::restart_or_pause_single() {
    if (options_.repeat) {
        engine_->seek(0);
        engine_->play();
    } else {
        engine_->pause();
    }
}

void PlaybackSession::media_ended(bool engine_moved_on) {
    // The end of the media before can reach us after the next one was handed over, on a busy
    // machine, and the engine then stops the new one too. Every road that hands a media over
    // starts it, so it goes on playing.
    if (!engine_moved_on && !loaded_current_) {
        engine_->play();
        return;
    }
    const int following = playlist_.index_after_end();
    if (engine_moved_on) {
        // Handed to the engine ahead of time: it becomes current without being opened again.
        if (following < 0)
            return;
        store_position();
        playlist_.set_index(following);
        current_ = playlist_.current();
        playlist_.follow(current_, options_.folder_playlist);
        emit media_opened(current_);
        emit media_started(current_, Origin::User);
        emit playlist_changed();
        return;
    }
    if (options_.repeat) {
        engine_->seek(0);
        engine_->play();
    } else if (options_.play_next && following >= 0) {
        // The next entry, the first after the last.
        play_entry(playlist_.at(following));
    } else {
        emit playing_changed(false);
    }
}

void PlaybackSession::fail(MediaEngine::Error error, const QString &reason) {
    // The engine can report one failure several times, also after it was told: once for each
    // time the user starts the file is enough.
    if (error_open_ || error_reported_)
        return;
    error_reported_ = true;
    error_open_ = true;
    // Nothing plays from now on: whoever shows the play state and the keep-awake request say so
    // while the failure is told, whatever state the engine still reports.
    power_->allow_sleep();
    emit playing_changed(false);
    emit media_failed(error, reason);
    error_open_ = false;
    // The engine may stay in the playing state with a media it gave up on, whatever media status
    // it reports by then. Stopped once it has finished its own handling of the error (stopping
    // it from inside the report, or as soon as the report is done, breaks the next media); the
    // play state and the keep-awake request follow, also when the engine had stopped without a
    // state report.
    QTimer::singleShot(0, this, [this, source = engine_->source()] {
        if (engine_->source() != source)
            return;
        if (is_stream())
            unload_stream();
        else if (engine_->state() != MediaEngine::State::Stopped)
            engine_->stop();
        power_->allow_sleep();
        emit playing_changed(false);
    });
}

void PlaybackSession::unload_stream() {
    if (!engine_->source().isEmpty())
        engine_->open(QUrl());
}

bool PlaybackSession::reload_stream() {
    if (!is_stream() || !engine_->source().isEmpty())
        return false;
    loaded_current_ = false;
    engine_->open(stream_url(current_));
    return true;
}

void PlaybackSession::set_volume(int percent) {
    restore_volume(percent);
    if (settings_)
        settings_->save_setting(settings_keys::volume, percent);
}

void PlaybackSession::restore_volume(int percent) {
    volume_ = percent;
    engine_->set_volume(float(percent) / 100.0f);
    // Turning the sound up takes the mute away.
    if (muted_ && percent > 0)
        set_muted(false);
    emit volume_changed(percent);
}

void PlaybackSession::set_muted(bool muted) {
    muted_ = muted;
    engine_->set_muted(muted);
    emit muted_changed(muted);
}

void PlaybackSession::set_rate(double rate) {
    if (rate <= 0)
        return;
    engine_->set_rate(rate);
    rate_ = rate;
    if (settings_)
        settings_->save_setting(settings_keys::playback_speed, rate);
    emit rate_changed(rate);
}

void PlaybackSession::set_repeat(bool on) {
    options_.repeat = on;
    if (settings_)
        settings_->save_setting(settings_keys::auto_repeat, on);
    emit repeat_changed(on);
}

void PlaybackSession::store_position() {
    if (!current_.isEmpty() && options_.remember_positions && positions_ && engine_->duration() > 0)
        positions_->set_position(current_, engine_->position());
    // The outgoing media's track choices and delays, written with its position.
    if (choices_)
        choices_->flush();
}

void PlaybackSession::follow_state(MediaEngine::State state) {
    const bool playing = state == MediaEngine::State::Playing && !error_open_;
    if (playing)
        save_timer_.start();
    else
        save_timer_.stop();
    keep_awake(playing);
    emit playing_changed(playing);
}

void PlaybackSession::follow_status(MediaEngine::Status status) {
    using Status = MediaEngine::Status;
    if (status == Status::Loaded || status == Status::Buffering || status == Status::Buffered)
        loaded_current_ = true;
    if (status == Status::EndOfMedia)
        media_ended();
}

void PlaybackSession::keep_awake(bool playing) {
    if (!options_.keep_awake)
        return;
    if (playing)
        power_->prevent_sleep();
    else
        power_->allow_sleep();
}

void PlaybackSession::start_resume_seek(const QString &path) {
    if (!options_.remember_positions || !positions_)
        return;
    const qint64 saved = positions_->get_position(path);
    if (saved <= 0)
        return;
    QTimer::singleShot(resume_delay_ms, this, [this, path, saved] {
        // Another media may have started meanwhile; its own resume is its own business.
        if (path == current_)
            engine_->seek(saved);
    });
}

void PlaybackSession::save_position_while_playing() {
    if (current_.isEmpty() || !options_.remember_positions || !positions_ || !is_playing() ||
        engine_->duration() <= 0)
        return;
    const qint64 position = engine_->position();
    if (std::llabs(position - last_saved_position_) > save_step_ms) {
        positions_->set_position(current_, position);
        last_saved_position_ = position;
    }
}

} // namespace nuvra
