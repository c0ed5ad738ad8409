#include "engine/qt_media_engine.h"

#include <QAudioOutput>
#include <QLocale>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

namespace nuvra {

namespace {

MediaEngine::State state_of(QMediaPlayer::PlaybackState state) {
    switch (state) {
    case QMediaPlayer::PlayingState:
        return MediaEngine::State::Playing;
    case QMediaPlayer::PausedState:
        return MediaEngine::State::Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return MediaEngine::State::Stopped;
}

MediaEngine::Status status_of(QMediaPlayer::MediaStatus status) {
    switch (status) {
    case QMediaPlayer::NoMedia:
        return MediaEngine::Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return MediaEngine::Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return MediaEngine::Status::Loaded;
    case QMediaPlayer::StalledMedia:
        return MediaEngine::Status::Stalled;
    case QMediaPlayer::BufferingMedia:
        return MediaEngine::Status::Buffering;
    case QMediaPlayer::BufferedMedia:
        return MediaEngine::Status::Buffered;
    case QMediaPlayer::EndOfMedia:
        return MediaEngine::Status::EndOfMedia;
    case QMediaPlayer::InvalidMedia:
        break;
    }
    return MediaEngine::Status::Invalid;
}

MediaEngine::Error error_of(QMediaPlayer::Error error) {
    switch (error) {
    case QMediaPlayer::NoError:
        return MediaEngine::Error::None;
    case QMediaPlayer::FormatError:
        return MediaEngine::Error::Format;
    case QMediaPlayer::NetworkError:
        return MediaEngine::Error::Network;
    case QMediaPlayer::AccessDeniedError:
        return MediaEngine::Error::AccessDenied;
    case QMediaPlayer::ResourceError:
        break;
    }
    return MediaEngine::Error::Resource;
}

// One of Qt's tracks, completed from the file's header where Qt gives nothing.
EngineTrack track_of(EngineTrack::Kind kind, const QMediaMetaData &meta,
                     const ContainerTrack *header) {
    EngineTrack track;
    track.kind = kind;
    track.title = meta.stringValue(QMediaMetaData::Title);
    const QVariant language = meta.value(QMediaMetaData::Language);
    if (language.isValid()) {
        const auto value = language.value<QLocale::Language>();
        if (value != QLocale::AnyLanguage && value != QLocale::C)
            track.language = QLocale::languageToCode(value);
    }
    if (header) {
        // The file's own code is the more exact ("pt-BR", not just Portuguese).
        if (!header->language.isEmpty() && header->language != QLatin1String("und"))
            track.language = header->language;
        if (track.title.isEmpty())
            track.title = header->title;
        track.codec = header->codec;
        track.forced = header->forced;
        track.image = header->bitmap;
    }
    return track;
}

} // namespace

QtMediaEngine::QtMediaEngine(QObject *parent)
    : MediaEngine(parent), player_(new QMediaPlayer(this)), audio_(new QAudioOutput(this)),
      own_sink_(new QVideoSink(this)) {
    header_pool_.setMaxThreadCount(1);
    player_->setAudioOutput(audio_);
    player_->setVideoSink(own_sink_);

    connect(player_, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { emit state_changed(state_of(state)); });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) { emit status_changed(status_of(status)); });
    connect(player_, &QMediaPlayer::durationChanged, this, &MediaEngine::duration_changed);
    connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        start_pending_subtitle_track();
        emit position_changed(position);
    });
    connect(player_, &QMediaPlayer::seekableChanged, this, &MediaEngine::seekable_changed);
    connect(player_, &QMediaPlayer::hasVideoChanged, this, &MediaEngine::has_video_changed);
    connect(player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &reason) {
                emit error_occurred(error_of(error), reason);
            });
    connect(player_, &QMediaPlayer::bufferProgressChanged, this,
            [this](float progress) { emit buffer_progress_changed(qRound(progress * 100.0f)); });
    connect(player_, &QMediaPlayer::tracksChanged, this, [this] {
        start_pending_subtitle_track();
        emit tracks_changed();
    });
    connect(player_, &QMediaPlayer::activeTracksChanged, this, &MediaEngine::active_tracks_changed);
    connect(player_, &QMediaPlayer::metaDataChanged, this, &MediaEngine::tags_changed);

    // Frames reach the window's sink on its own thread; a frame is shared, never copied.
    connect(own_sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (target_sink_)
            target_sink_->setVideoFrame(frame);
    });
    // Queued even from the GUI thread: the sink reports a change while holding its lock.
    connect(own_sink_, &QVideoSink::subtitleTextChanged, this, &QtMediaEngine::engine_subtitle_text,
            Qt::QueuedConnection);
}

QtMediaEngine::~QtMediaEngine() {
    // A header read still running reports to this engine: it ends first (it reads a bounded part
    // of the file).
    header_pool_.waitForDone();
}

QString QtMediaEngine::name() const {
    return QStringLiteral("qt");
}

void QtMediaEngine::set_video_sink(QVideoSink *sink) {
    target_sink_ = sink;
}

void QtMediaEngine::open(const QUrl &url) {
    ++open_generation_;
    headers_.clear();
    pending_subtitle_track_ = -1;
    if (subtitles_on_) {
        subtitles_on_ = false;
        emit subtitle_cue_changed(EngineCue{player_->position(), -1, QString()});
    }
    player_->setSource(url);
    start_header_read(url);
}

void QtMediaEngine::start_header_read(const QUrl &url) {
    if (!url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    const quint64 generation = open_generation_;
    header_pool_.start([this, path, generation] {
        const QList<ContainerTrack> tracks = read_container_tracks(path);
        QMetaObject::invokeMethod(
            this, [this, generation, tracks] { header_read(generation, tracks); },
            Qt::QueuedConnection);
    });
}

void QtMediaEngine::header_read(quint64 generation, const QList<ContainerTrack> &tracks) {
    // The header of a file opened before this one.
    if (generation != open_generation_ || tracks.isEmpty())
        return;
    headers_ = tracks;
    emit tracks_changed();
}

QUrl QtMediaEngine::source() const {
    return player_->source();
}

void QtMediaEngine::play() {
    player_->play();
}

void QtMediaEngine::pause() {
    player_->pause();
}

void QtMediaEngine::stop() {
    player_->stop();
}

MediaEngine::State QtMediaEngine::state() const {
    return state_of(player_->playbackState());
}

MediaEngine::Status QtMediaEngine::status() const {
    return status_of(player_->mediaStatus());
}

qint64 QtMediaEngine::duration() const {
    return player_->duration();
}

qint64 QtMediaEngine::position() const {
    return player_->position();
}

bool QtMediaEngine::is_seekable() const {
    return player_->isSeekable();
}

bool QtMediaEngine::has_video() const {
    return player_->hasVideo();
}

void QtMediaEngine::seek(qint64 position_ms, SeekMode) {
    // Qt seeks one way only.
    player_->setPosition(position_ms);
}

bool QtMediaEngine::step_frame(bool) {
    return false;
}

double QtMediaEngine::rate() const {
    return player_->playbackRate();
}

void QtMediaEngine::set_rate(double rate) {
    player_->setPlaybackRate(rate);
}

float QtMediaEngine::volume() const {
    return audio_->volume();
}

void QtMediaEngine::set_volume(float volume) {
    audio_->setVolume(volume);
}

bool QtMediaEngine::is_muted() const {
    return audio_->isMuted();
}

void QtMediaEngine::set_muted(bool muted) {
    audio_->setMuted(muted);
}

QList<EngineTrack> QtMediaEngine::audio_tracks() const {
    const QList<QMediaMetaData> tracks = player_->audioTracks();
    const QList<ContainerTrack> headers = tracks_of_kind(headers_, ContainerTrack::Audio);
    const bool paired = headers.size() == tracks.size();
    QList<EngineTrack> result;
    for (qsizetype i = 0; i < tracks.size(); ++i)
        result.append(track_of(EngineTrack::Audio, tracks[i], paired ? &headers[i] : nullptr));
    return result;
}

QList<EngineTrack> QtMediaEngine::subtitle_tracks() const {
    // Qt lists the text tracks it can show, in file order; the header's image tracks have no
    // counterpart and are left out.
    const QList<QMediaMetaData> tracks = player_->subtitleTracks();
    const QList<ContainerTrack> headers = tracks_of_kind(headers_, ContainerTrack::Subtitle);
    const QList<int> indexes = engine_subtitle_indexes(headers, int(tracks.size()));
    QList<const ContainerTrack *> header_of(tracks.size(), nullptr);
    for (qsizetype i = 0; i < headers.size(); ++i)
        if (indexes[i] >= 0)
            header_of[indexes[i]] = &headers[i];
    QList<EngineTrack> result;
    for (qsizetype i = 0; i < tracks.size(); ++i)
        result.append(track_of(EngineTrack::Subtitle, tracks[i], header_of[i]));
    return result;
}

int QtMediaEngine::active_audio_track() const {
    return player_->activeAudioTrack();
}

int QtMediaEngine::active_subtitle_track() const {
    return pending_subtitle_track_ >= 0 ? pending_subtitle_track_ : player_->activeSubtitleTrack();
}

void QtMediaEngine::set_active_audio_track(int index) {
    // Qt switches the stream in place: the file goes on from where it is.
    if (index != player_->activeAudioTrack())
        player_->setActiveAudioTrack(index);
}

void QtMediaEngine::set_active_subtitle_track(int index) {
    if (index < 0) {
        pending_subtitle_track_ = -1;
        if (player_->activeSubtitleTrack() >= 0)
            player_->setActiveSubtitleTrack(-1);
        if (subtitles_on_) {
            subtitles_on_ = false;
            emit subtitle_cue_changed(EngineCue{player_->position(), -1, QString()});
        }
        return;
    }
    pending_subtitle_track_ = index;
    start_pending_subtitle_track();
}

void QtMediaEngine::start_pending_subtitle_track() {
    if (pending_subtitle_track_ < 0 || player_->position() <= 0 ||
        pending_subtitle_track_ >= player_->subtitleTracks().size())
        return;
    player_->setActiveSubtitleTrack(pending_subtitle_track_);
    pending_subtitle_track_ = -1;
    subtitles_on_ = true;
}

void QtMediaEngine::engine_subtitle_text(const QString &text) {
    // Text that arrives after the track was turned off belongs to it still.
    if (!subtitles_on_ && !text.isEmpty())
        return;
    emit subtitle_cue_changed(EngineCue{player_->position(), -1, text});
}

bool QtMediaEngine::set_subtitle_offset(qint64) {
    return false;
}

bool QtMediaEngine::set_audio_offset(qint64) {
    return false;
}

QList<EngineChapter> QtMediaEngine::chapters() const {
    return {};
}

QVariantMap QtMediaEngine::tags() const {
    const QMediaMetaData meta = player_->metaData();
    const std::pair<const char *, QMediaMetaData::Key> keys[] = {
        {"title", QMediaMetaData::Title},
        {"artist", QMediaMetaData::ContributingArtist},
        {"album-artist", QMediaMetaData::AlbumArtist},
        {"album", QMediaMetaData::AlbumTitle},
        {"genre", QMediaMetaData::Genre},
        {"date", QMediaMetaData::Date},
        {"comment", QMediaMetaData::Comment},
        {"track-number", QMediaMetaData::TrackNumber},
        {"language", QMediaMetaData::Language}};
    QVariantMap result;
    for (const auto &[name, key] : keys) {
        const QString value = meta.stringValue(key);
        if (!value.isEmpty())
            result.insert(QString::fromLatin1(name), value);
    }
    return result;
}

} // namespace nuvra
