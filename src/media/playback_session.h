#pragma once

#include "engine/media_engine.h"
#include "media/playlist.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class AppSettings;
class PlaybackPositionManager;
class SettingsMap;
class SystemPowerManager;
class TrackChoiceStore;

namespace nuvra {

// The playback options of the settings, as the session applies them.
struct PlaybackOptions {
    bool repeat = false;            // the current media starts again at its end
    bool folder_playlist = true;    // a file that starts brings the media of its folder along
    bool play_next = true;          // the end of a media goes on with the next entry
    bool remember_positions = true; // each file starts where it was left
    bool keep_awake = true;         // the display stays awake while something plays

    // The options as `values` (holding the settings' keys) give them.
    static PlaybackOptions from_settings(const SettingsMap &values);
};

// A speed as the speed menu names it ("0.25x", "1.0x"), and the speed such a name gives (0 for
// none).
QString rate_text(double rate);
double rate_of_text(const QString &text);

// What plays, in what order and from where: the engine, the playlist, the options and the
// keep-awake request, with the position and choice stores it is given. Opening, play, pause and
// stop, the end of a media, next and previous, volume, mute, rate and repeat go through it; it
// tells what changed by its signals and touches no widget.
class PlaybackSession : public QObject {
    Q_OBJECT

public:
    // How a media came to be opened.
    enum class Origin {
        User,  // opened by the user, the playlist or the desktop: it goes to the recent files
        Recent // from the recent files: they and the stored last media keep their state
    };

    // The speeds the player offers, slowest first.
    static const QList<double> &rates();

    // `settings`, when given, keeps the user's changes of volume, rate and repeat.
    PlaybackSession(std::unique_ptr<MediaEngine> engine, PlaybackPositionManager *positions,
                    std::unique_ptr<SystemPowerManager> power, AppSettings *settings = nullptr,
                    QObject *parent = nullptr);
    ~PlaybackSession() override;

    MediaEngine *engine() const { return engine_.get(); }
    Playlist &playlist() { return playlist_; }
    const Playlist &playlist() const { return playlist_; }
    SystemPowerManager &power() const { return *power_; }
    // Another maker of the keep-awake request (a test's).
    void set_power(std::unique_ptr<SystemPowerManager> power);
    // The track choices and delays of the files, written out when another file starts.
    void set_choice_store(TrackChoiceStore *choices) { choices_ = choices; }

    const PlaybackOptions &options() const { return options_; }
    void set_options(const PlaybackOptions &options);
    void set_folder_playlist(bool on);
    void set_play_next(bool on);
    void set_remember_positions(bool on);
    void set_keep_awake(bool on);

    // The media in the engine; empty for none.
    const QString &current() const { return current_; }
    bool has_media() const { return !current_.isEmpty(); }
    bool is_stream() const;
    // The engine plays, and no failure of the file is being shown.
    bool is_playing() const;
    // True while the failure of a file is being told: nothing plays, whatever the engine says.
    bool showing_error() const { return error_open_; }

    // Hands `path` (a file or a stream address) to the engine and starts it; the playlist
    // follows it, and the outgoing media's position is stored first.
    void open(QString path, Origin origin = Origin::User);
    // Plays `path`, an entry of the playlist.
    void play_entry(const QString &path);
    void toggle_play();
    void play();
    void pause();
    // Paused at the start (a stream is let go), so that the next play starts at once.
    void stop();
    void next();
    void previous();
    // The end of the current media, as the engine told it. `engine_moved_on`: the engine plays
    // the entry that follows already (handed to it ahead of time), which only becomes current.
    void media_ended(bool engine_moved_on = false);
    // A failure of the current media: told once for each start of the file.
    void fail(MediaEngine::Error error, const QString &reason);

    // A stream that is stopped, stalled or failed lets its connection go; play opens it again.
    void unload_stream();
    bool reload_stream();

    // Percent, 0 up to the engine's maximum.
    int volume() const { return volume_; }
    void set_volume(int percent);
    // The same without storing it: the volume the settings hold, applied at start.
    void restore_volume(int percent);
    bool is_muted() const { return muted_; }
    void set_muted(bool muted);
    double rate() const { return rate_; }
    void set_rate(double rate);
    bool repeat() const { return options_.repeat; }
    void set_repeat(bool on);

    // Where the media in the engine stands and how long it is (0 when unknown or live), in
    // milliseconds, and a jump there.
    qint64 position() const { return engine_->position(); }
    qint64 duration() const { return engine_->duration(); }
    bool is_seekable() const { return engine_->is_seekable(); }
    void seek(qint64 position_ms, MediaEngine::SeekMode mode = MediaEngine::SeekMode::Accurate) {
        engine_->seek(position_ms, mode);
    }

    // Stores the current media's position now (at close, before another media).
    void store_position();

signals:
    // The engine has been handed `path`, not yet started: what belonged to the media before goes.
    void media_opened(const QString &path);
    // `path` has been started and the playlist follows it.
    void media_started(const QString &path, nuvra::PlaybackSession::Origin origin);
    // Handing the media over failed before the engine could say anything: `description` says why.
    void open_failed(const QString &description);
    // A named pipe, device or socket, which is never opened.
    void refused(const QString &path);
    // The engine failed with the current media; told once for each start of the file. The
    // receivers run while the failure is being told: nothing plays until they return.
    void media_failed(nuvra::MediaEngine::Error error, const QString &reason);
    void playing_changed(bool playing);
    void stopped();
    void playlist_changed();
    void repeat_changed(bool on);
    void volume_changed(int percent);
    void muted_changed(bool muted);
    void rate_changed(double rate);

private:
    void follow_state(MediaEngine::State state);
    void follow_status(MediaEngine::Status status);
    void restart_or_pause_single();
    void start_resume_seek(const QString &path);
    void save_position_while_playing();
    void apply_volume();
    void keep_awake(bool playing);
    void step(Playlist::Step step);
    // Gapless playback (playback_session_next.cpp): the engine is told what the end of the
    // current media starts, and the session follows when the engine has gone on to it.
    QString media_after_end() const;
    void hand_over_next();
    void follow_engine_to(const QUrl &url);

    std::unique_ptr<MediaEngine> engine_;
    Playlist playlist_;
    PlaybackOptions options_;
    std::unique_ptr<SystemPowerManager> power_;
    PlaybackPositionManager *positions_ = nullptr;
    TrackChoiceStore *choices_ = nullptr;
    AppSettings *settings_ = nullptr;
    QTimer save_timer_; // runs while the engine plays

    QString current_;
    int volume_ = 50;
    bool muted_ = false;
    double rate_ = 1.0;
    qint64 last_saved_position_ = 0;
    // The engine can report one failure several times; one report a start of a file is enough.
    bool error_open_ = false;
    bool error_reported_ = false;
    // Whether the engine has loaded the media last handed to it: an end reported before that
    // belongs to the media before it.
    bool loaded_current_ = false;
};

} // namespace nuvra

Q_DECLARE_METATYPE(nuvra::PlaybackSession::Origin)
