#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class MediaPlayer;
class QTimer;

// The desktop's media controls (MPRIS 2) for one window: the service
// "org.mpris.MediaPlayer2.nuvra" at "/org/mpris/MediaPlayer2" on the session bus; while another
// window has that name, "org.mpris.MediaPlayer2.nuvra.instance<pid>", until the plain name is free.
// Every command runs the window operation of the matching key; the window's state changes are
// announced with PropertiesChanged. Without a session bus the window runs without it.
class MprisService : public QObject {
    Q_OBJECT

public:
    explicit MprisService(MediaPlayer *window);
    ~MprisService() override;

    bool is_registered() const { return registered_; }
    // The name on the bus, empty when not registered.
    const QString &bus_name() const { return bus_name_; }
    // A file that has just started to play, whose length is not known yet (for at most a
    // second): "Playing" is not told until it is.
    bool waiting_for_length() const;
    MediaPlayer *window() const { return window_; }

    // The properties of the player interface that PropertiesChanged announces.
    QVariantMap player_snapshot() const;
    QVariantMap metadata() const;
    QDBusObjectPath track_id() const;
    // Emits "Seeked" with the engine's position.
    void announce_seek();
    // Announces the state once the current event is done (gathering the changes of that event).
    void schedule_refresh();

private:
    // Changes are gathered and announced once the current event is done, so that a window half
    // way through building or destroying itself is never read.
    void refresh();
    void position_moved(qint64 position);
    void take_plain_name();

    MediaPlayer *window_;
    bool registered_ = false;
    QString bus_name_;
    QTimer *length_wait_ = nullptr;
    bool refresh_pending_ = false;
    QVariantMap announced_;
    qint64 last_position_ = 0;
};

// org.mpris.MediaPlayer2: the application as a whole.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ can_quit)
    Q_PROPERTY(bool CanRaise READ can_raise)
    Q_PROPERTY(bool HasTrackList READ has_track_list)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktop_entry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supported_uri_schemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supported_mime_types)

public:
    explicit MprisRootAdaptor(MprisService *service);

    bool can_quit() const { return true; }
    bool can_raise() const { return true; }
    bool has_track_list() const { return false; }
    QString identity() const;
    QString desktop_entry() const;
    QStringList supported_uri_schemes() const;
    QStringList supported_mime_types() const;

public slots:
    void Raise();
    void Quit();

private:
    MprisService *service_;
};

// org.mpris.MediaPlayer2.Player: transport, position, volume and the current media.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playback_status)
    Q_PROPERTY(QString LoopStatus READ loop_status WRITE set_loop_status)
    Q_PROPERTY(double Rate READ rate WRITE set_rate)
    Q_PROPERTY(double MinimumRate READ minimum_rate)
    Q_PROPERTY(double MaximumRate READ maximum_rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE set_volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ can_go_next)
    Q_PROPERTY(bool CanGoPrevious READ can_go_previous)
    Q_PROPERTY(bool CanPlay READ can_play)
    Q_PROPERTY(bool CanPause READ can_pause)
    Q_PROPERTY(bool CanSeek READ can_seek)
    Q_PROPERTY(bool CanControl READ can_control)

public:
    explicit MprisPlayerAdaptor(MprisService *service);

    QString playback_status() const;
    QString loop_status() const;
    void set_loop_status(const QString &status);
    double rate() const;
    void set_rate(double rate);
    double minimum_rate() const;
    double maximum_rate() const;
    QVariantMap metadata() const { return service_->metadata(); }
    double volume() const;
    void set_volume(double volume);
    qlonglong position() const;
    bool can_go_next() const;
    bool can_go_previous() const;
    bool can_play() const;
    bool can_pause() const;
    bool can_seek() const;
    bool can_control() const { return true; }

public slots:
    void PlayPause();
    void Play();
    void Pause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &track_id, qlonglong position);
    void OpenUri(const QString &uri);

signals:
    void Seeked(qlonglong position);

private:
    MprisService *service_;
};
