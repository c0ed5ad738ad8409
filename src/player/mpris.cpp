// The desktop's media controls (MPRIS 2): the session bus service and its two interfaces.

#include "player/mpris.h"

#include "media/media_utils.h"
#include "media/stream_url.h"
#include "player/media_player.h"
#include "widgets/volume_slider.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Puts the player on the session bus and carries traffic both ways. Calls from the desktop reach
// the two adaptors, which turn them into calls on the window and its session. In the other
// direction, signals from the engine and the session lead to a delayed refresh, which compares a
// snapshot of the properties with the last one and sends only the differences. Jumps in position
// travel separately, as the Seeked signal. The adaptors must exist before the first snapshot and
// before the object is registered. The player counts in milliseconds and the bus in microseconds,
// so times are converted at this border.
const QString service_name = QStringLiteral("org.mpris.MediaPlayer2.nuvra");
const QString object_path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString player_interface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The track id has to be a valid object path even when nothing is open, so an empty one will not
// do; MPRIS reserves this path for that case.
const QString no_track = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// A position that moves by more than this between two reports was a seek, not playback.
constexpr qint64 seek_jump_ms = 1500;
// How long "Playing" waits for the length of a file that has just started.
constexpr int length_wait_ms = 1000;

bool has_media(const MediaPlayer &window) {
    return window.session().has_media();
}

} // namespace

// ---- The service ----

MprisService::MprisService(MediaPlayer *window) : QObject(window), window_(window) {
    // The adaptors become children of the service, which owns them from here on. player_snapshot
    // finds the player adaptor among those children, and registerObject exports them, so both have
    // to be made first.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);

    nuvra::MediaEngine *engine = window_->session().engine();
    const nuvra::PlaybackSession *session = &window_->session();
    // These signals share one slot because the refresh works out for itself which properties
    // changed. A new source of change needs only another connection here.
    connect(engine, &nuvra::MediaEngine::state_changed, this, &MprisService::schedule_refresh);
    connect(engine, &nuvra::MediaEngine::status_changed, this, &MprisService::schedule_refresh);
    connect(engine, &nuvra::MediaEngine::duration_changed, this, &MprisService::schedule_refresh);
    connect(engine, &nuvra::MediaEngine::seekable_changed, this, &MprisService::schedule_refresh);
    connect(engine, &nuvra::MediaEngine::tags_changed, this, &MprisService::schedule_refresh);
    // Position has its own path: it changes all through playback, and MPRIS has clients work it
    // out from the rate and the Seeked signal instead of property changes.
    connect(engine, &nuvra::MediaEngine::position_changed, this, &MprisService::position_moved);
    using nuvra::PlaybackSession;
    connect(session, &PlaybackSession::media_started, this, &MprisService::schedule_refresh);
    connect(session, &PlaybackSession::playing_changed, this, &MprisService::schedule_refresh);
    connect(session, &PlaybackSession::playlist_changed, this, &MprisService::schedule_refresh);
    connect(session, &PlaybackSession::rate_changed, this, &MprisService::schedule_refresh);
    connect(session, &PlaybackSession::volume_changed, this, &MprisService::schedule_refresh);
    connect(session, &PlaybackSession::repeat_changed, this, &MprisService::schedule_refresh);

    // "Playing" is told once the media's length is known too (or after a second without it), so
    // that a desktop widget reading the media at that moment finds it complete.
    length_wait_ = new QTimer(this);
    length_wait_->setSingleShot(true);
    length_wait_->setInterval(length_wait_ms);
    // When the wait runs out the timer is no longer active, so this refresh reports "Playing" even
    // if the length is still unknown.
    connect(length_wait_, &QTimer::timeout, this, &MprisService::schedule_refresh);
    // schedule_refresh is connected to the same signal earlier, yet the snapshot is taken only
    // when the event loop comes round again. By then the timer is running and the status is held
    // back as intended.
    connect(
        engine, &nuvra::MediaEngine::state_changed, this, [this](nuvra::MediaEngine::State state) {
            if (state == nuvra::MediaEngine::State::Playing && window_->session().duration() <= 0)
                length_wait_->start();
        });

    // The starting point for comparison: the first refresh sends only what has changed since this
    // moment.
    announced_ = player_snapshot();

    // On any failure below, the constructor returns before registered_ is set. Refreshes then go
    // on updating the snapshot without sending it, and the destructor has nothing to release.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The object comes before the name, because clients start asking for the object as soon as
    // they see the name appear.
    if (!bus.registerObject(object_path, this, QDBusConnection::ExportAdaptors))
        return;
    if (bus.registerService(service_name)) {
        bus_name_ = service_name;
    } else {
        // Another window has the plain name: this one is an instance of its own, as the MPRIS
        // naming rule has it, until the plain name is free.
        const QString instance =
            service_name + ".instance" + QString::number(QCoreApplication::applicationPid());
        // With process id 4321 the name ends in ".nuvra.instance4321". If this name is refused
        // too, the object is withdrawn so that nothing stays half registered.
        if (!bus.registerService(instance)) {
            bus.unregisterObject(object_path);
            return;
        }
        bus_name_ = instance;
        // Only an instance needs to watch for the plain name. The watcher is a child of the
        // service, which is how take_plain_name finds it again.
        auto *watcher = new QDBusServiceWatcher(service_name, bus,
                                                QDBusServiceWatcher::WatchForUnregistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                &MprisService::take_plain_name);
    }
    registered_ = true;
}

// bus_name_ holds whichever name was obtained, plain or instance. The name goes first, so that
// clients do not find it with no object behind it.
MprisService::~MprisService() {
    if (!registered_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(bus_name_);
    bus.unregisterObject(object_path);
}

// Runs when the holder of the plain name gives it up. If another window takes it first, the
// watcher stays in place and the next release brings another try.
void MprisService::take_plain_name() {
    if (!registered_ || bus_name_ == service_name)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Another window may have been quicker: this one then stays an instance.
    if (!bus.registerService(service_name))
        return;
    // The instance name is dropped only after the plain one is held, so the player is on the bus
    // under at least one name throughout.
    bus.unregisterService(bus_name_);
    bus_name_ = service_name;
    // This runs inside the watcher's own signal, so the watcher may only be deleted later, not at
    // once.
    if (auto *watcher = findChild<QDBusServiceWatcher *>())
        watcher->deleteLater();
}

// True only in the short time after a file starts without a length. A length of 180000 ms arriving
// after 200 ms ends the wait at once, although the timer still runs; without one it ends after
// 1000 ms. Streams are not held back.
bool MprisService::waiting_for_length() const {
    return length_wait_->isActive() && window_->session().duration() <= 0 &&
           !nuvra::is_stream_url(window_->session().current());
}

// The id is built from the place in the playlist, so index 3 gives a path ending in "/Track/3". A
// negative index becomes 0, since a minus sign is not allowed in an object path. SetPosition
// compares against this value.
QDBusObjectPath MprisService::track_id() const {
    if (!has_media(*window_))
        return QDBusObjectPath(no_track);
    const int index = std::max(window_->session().playlist().index(), 0);
    return QDBusObjectPath(QStringLiteral("/org/nuvra/MediaPlayer/Track/") +
                           QString::number(index));
}

// The track id is present even without media; the other entries need media, and length, artist,
// album and cover are left out when unknown instead of being sent empty.
QVariantMap MprisService::metadata() const {
    QVariantMap data;
    data.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(track_id()));
    if (!has_media(*window_))
        return data;
    const qint64 duration = window_->session().duration();
    // A length of 180000 ms is sent as 180000000 microseconds. The value is widened to 64 bits
    // first, the type the protocol expects.
    if (duration > 0)
        data.insert(QStringLiteral("mpris:length"), qlonglong(duration) * 1000);
    const nuvra::TrackInfo info = window_->now_playing();
    data.insert(QStringLiteral("xesam:title"), info.title);
    if (!info.artist.isEmpty())
        data.insert(QStringLiteral("xesam:artist"), QStringList{info.artist});
    if (!info.album.isEmpty())
        data.insert(QStringLiteral("xesam:album"), info.album);
    const QUrl art = window_->cover_art_url();
    if (art.isValid())
        data.insert(QStringLiteral("mpris:artUrl"), art.toString());
    // A stream's address passes through without_credentials before it goes out on the bus. A local
    // path is made absolute, because a relative one would mean nothing to a program with another
    // working directory.
    data.insert(
        QStringLiteral("xesam:url"),
        nuvra::is_stream_url(window_->session().current())
            ? nuvra::without_credentials(window_->session().current())
            : QUrl::fromLocalFile(QFileInfo(window_->session().current()).absoluteFilePath())
                  .toString());
    return data;
}

// The keys are the property names exactly as the bus knows them, since refresh sends them on
// unchanged. A property missing here is never announced when it changes. Position is left out
// because MPRIS does not announce it this way.
QVariantMap MprisService::player_snapshot() const {
    const auto *player = findChild<MprisPlayerAdaptor *>();
    if (!player)
        return {};
    return {{QStringLiteral("PlaybackStatus"), player->playback_status()},
            {QStringLiteral("LoopStatus"), player->loop_status()},
            {QStringLiteral("Rate"), player->rate()},
            {QStringLiteral("Metadata"), player->metadata()},
            {QStringLiteral("Volume"), player->volume()},
            {QStringLiteral("CanGoNext"), player->can_go_next()},
            {QStringLiteral("CanGoPrevious"), player->can_go_previous()},
            {QStringLiteral("CanPlay"), player->can_play()},
            {QStringLiteral("CanPause"), player->can_pause()},
            {QStringLiteral("CanSeek"), player->can_seek()}};
}

// One action often sets off several signals in a row. The first of them queues a refresh and the
// rest return at once, so clients get one message with the final values and not a series of
// half-finished states.
void MprisService::schedule_refresh() {
    if (refresh_pending_)
        return;
    refresh_pending_ = true;
    QTimer::singleShot(0, this, &MprisService::refresh);
}

void MprisService::refresh() {
    // Cleared before the snapshot, so that a signal arriving from here on can queue the next
    // refresh.
    refresh_pending_ = false;
    const QVariantMap now = player_snapshot();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (announced_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Stored even if nothing can be sent, so that the comparison always starts from the latest
    // values.
    announced_ = now;
    if (changed.isEmpty() || !registered_)
        return;
    // Qt does not send this signal for an adaptor's properties by itself, so it is put together by
    // hand. Its arguments are the interface, the changed values and a list of properties named
    // without a value, which is empty here.
    QDBusMessage signal =
        QDBusMessage::createSignal(object_path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << player_interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// Any step back counts as a jump, and so does a step forward of more than 1500 ms. From 10000, a
// report of 10250 is playback, while 12000 or 9000 sends Seeked. A new file starting at 0 after a
// longer one counts as well.
void MprisService::position_moved(qint64 position) {
    const qint64 previous = last_position_;
    last_position_ = position;
    if (position < previous || position - previous > seek_jump_ms) {
        if (auto *player = findChild<MprisPlayerAdaptor *>())
            emit player->Seeked(qlonglong(position) * 1000);
    }
}

// Called after a seek asked for over the bus. It announces short steps too, such as 500 ms
// forward, which position_moved would take for playback. Storing the position keeps the engine's
// next report from being measured against the place before the seek.
void MprisService::announce_seek() {
    last_position_ = window_->session().position();
    if (auto *player = findChild<MprisPlayerAdaptor *>())
        emit player->Seeked(qlonglong(last_position_) * 1000);
}

// ---- org.mpris.MediaPlayer2 ----

MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisRootAdaptor::identity() const {
    return QStringLiteral("Nuvra Media Player");
}

QString MprisRootAdaptor::desktop_entry() const {
    return QStringLiteral("org.nuvra.MediaPlayer");
}

// Has to agree with OpenUri, which ignores anything but local files.
QStringList MprisRootAdaptor::supported_uri_schemes() const {
    return {QStringLiteral("file")};
}

// Derives the types from the player's own list of extensions, so a format added there is offered
// to the desktop without a change here.
QStringList MprisRootAdaptor::supported_mime_types() const {
    const QMap<QString, QStringList> formats = MediaUtils::get_supported_formats();
    QMimeDatabase database;
    QStringList types;
    for (const QString &kind : {QStringLiteral("audio"), QStringLiteral("video")}) {
        for (QString extension : formats.value(kind)) {
            // ".mp3" and "mp3" both end up as "media.mp3". The lookup goes by the name alone, so
            // no such file has to exist.
            extension.remove(0, extension.startsWith('.') ? 1 : 0);
            const QMimeType type =
                database.mimeTypeForFile("media." + extension, QMimeDatabase::MatchExtension);
            // An unknown extension yields the database's default type, which would claim every
            // kind of file, so it is skipped. Extensions that share a type add it once.
            if (type.isValid() && !type.isDefault() && !types.contains(type.name()))
                types.append(type.name());
        }
    }
    return types;
}

void MprisRootAdaptor::Raise() {
    MediaPlayer *window = service_->window();
    // A hidden window must be shown first; raising and activating alone would not bring it back.
    window->show();
    window->raise();
    window->activateWindow();
}

void MprisRootAdaptor::Quit() {
    // After the reply has gone out: closing may end the program.
    QTimer::singleShot(0, service_->window(), &QWidget::close);
}

// ---- org.mpris.MediaPlayer2.Player ----

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), service_(service) {}

// Missing media or a displayed error means "Stopped" whatever the engine says. Only after that
// does the engine's state count.
QString MprisPlayerAdaptor::playback_status() const {
    const MediaPlayer &window = *service_->window();
    if (!has_media(window) || window.session().showing_error())
        return QStringLiteral("Stopped");
    switch (window.session().engine()->state()) {
    case nuvra::MediaEngine::State::Playing:
        // Just started, with its length still to come: not told yet.
        if (service_->waiting_for_length())
            return QStringLiteral("Stopped");
        return QStringLiteral("Playing");
    case nuvra::MediaEngine::State::Paused:
        return QStringLiteral("Paused");
    case nuvra::MediaEngine::State::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QString MprisPlayerAdaptor::loop_status() const {
    return service_->window()->session().repeat() ? QStringLiteral("Track")
                                                  : QStringLiteral("None");
}

void MprisPlayerAdaptor::set_loop_status(const QString &status) {
    // The window repeats the current media or nothing: a whole-list loop is not one of its modes.
    if (status != QLatin1String("Track") && status != QLatin1String("None"))
        return;
    service_->window()->session().set_repeat(status == QLatin1String("Track"));
}

double MprisPlayerAdaptor::rate() const {
    return service_->window()->session().rate();
}

void MprisPlayerAdaptor::set_rate(double rate) {
    // Only the speeds the player offers.
    for (const double offered : nuvra::PlaybackSession::rates()) {
        // A speed arriving as a floating-point number may differ in its last digits, so a near
        // match is enough and the listed value is the one set. If 1.5 is offered, 1.5000001
        // selects it; a speed not on the list changes nothing.
        if (std::abs(offered - rate) < 1e-6) {
            service_->window()->session().set_rate(offered);
            return;
        }
    }
}

// This and maximum_rate rely on rates() being non-empty and sorted from slowest to fastest.
double MprisPlayerAdaptor::minimum_rate() const {
    return nuvra::PlaybackSession::rates().first();
}

double MprisPlayerAdaptor::maximum_rate() const {
    return nuvra::PlaybackSession::rates().last();
}

double MprisPlayerAdaptor::volume() const {
    return service_->window()->session().volume() / 100.0;
}

void MprisPlayerAdaptor::set_volume(double volume) {
    // NaN would pass through the clamp unchanged, and rounding it gives no defined number.
    if (std::isnan(volume))
        return;
    // Values outside the range are limited, so 1.7 becomes 100. Rounding matters because 0.29
    // times 100 comes out just below 29 and a plain cast would give 28.
    const int value = int(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0));
    service_->window()->session().set_volume(value);
}

qlonglong MprisPlayerAdaptor::position() const {
    const MediaPlayer &window = *service_->window();
    return has_media(window) ? qlonglong(window.session().position()) * 1000 : 0;
}

// A playlist of one entry reports a next and a previous item in any case. With more entries the
// answer depends on whether the playlist names a neighbouring index.
bool MprisPlayerAdaptor::can_go_next() const {
    const nuvra::Playlist &playlist = service_->window()->session().playlist();
    return playlist.size() == 1 || playlist.next_index() >= 0;
}

bool MprisPlayerAdaptor::can_go_previous() const {
    const nuvra::Playlist &playlist = service_->window()->session().playlist();
    return playlist.size() == 1 || playlist.previous_index() >= 0;
}

bool MprisPlayerAdaptor::can_play() const {
    return has_media(*service_->window());
}

bool MprisPlayerAdaptor::can_pause() const {
    return has_media(*service_->window());
}

// Also the gate for Seek and SetPosition, so the buttons a client shows and the calls that take
// effect follow the same condition.
bool MprisPlayerAdaptor::can_seek() const {
    const MediaPlayer &window = *service_->window();
    return has_media(window) && window.session().is_seekable();
}

// This and the simple calls after it only pass the request on. The result is announced through the
// signals connected in the constructor, not from here.
void MprisPlayerAdaptor::PlayPause() {
    service_->window()->session().toggle_play();
}

void MprisPlayerAdaptor::Play() {
    service_->window()->session().play();
}

void MprisPlayerAdaptor::Pause() {
    service_->window()->session().pause();
}

void MprisPlayerAdaptor::Stop() {
    service_->window()->session().stop();
}

void MprisPlayerAdaptor::Next() {
    service_->window()->session().next();
}

void MprisPlayerAdaptor::Previous() {
    service_->window()->session().previous();
}

void MprisPlayerAdaptor::Seek(qlonglong offset) {
    MediaPlayer *window = service_->window();
    if (!can_seek())
        return;
    const qint64 duration = window->session().duration();
    // The offset is relative and may be negative. From 60000 ms, an offset of 5000000 microseconds
    // leads to 65000 ms.
    const qint64 target = window->session().position() + offset / 1000;
    // The end can only be overstepped when the length is known; with a duration of 0 the target is
    // passed on as it is.
    if (duration > 0 && target > duration) {
        window->session().next(); // past the end: as the protocol asks, on to the next media
        return;
    }
    // Going back beyond the start stops at 0: from 3000 ms, ten seconds back gives -7000 and so 0.
    window->seek_position(int(std::max<qint64>(target, 0)));
    service_->announce_seek();
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &track_id, qlonglong position) {
    MediaPlayer *window = service_->window();
    // The id ties the request to the track the client saw. If the playlist has moved to another
    // index in the meantime, the late request is dropped instead of moving the new track.
    if (!can_seek() || track_id != service_->track_id() || position < 0)
        return;
    const qint64 target = position / 1000;
    const qint64 duration = window->session().duration();
    // Unlike Seek, a target past the end is ignored here and does not lead to the next media.
    if (duration > 0 && target > duration)
        return;
    window->seek_position(int(target));
    service_->announce_seek();
}

// Requests that cannot be met are dropped without a reply that says so: other schemes, missing
// files and folders all leave the current media playing.
void MprisPlayerAdaptor::OpenUri(const QString &uri) {
    const QUrl url(uri);
    if (!url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isFile())
        service_->window()->session().open(path);
}
