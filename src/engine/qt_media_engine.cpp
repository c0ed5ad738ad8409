#include "engine/qt_media_engine.h"

#include "engine/blank_frame.h"
#ifdef NUVRA_HAVE_GSTREAMER_SETUP
#include "engine/gstreamer_setup.h"
#endif
#include "subtitles/subtitle_choice.h"

#include <QAudioOutput>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QMediaFormat>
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
        track.codec = container_codec_name(header->codec);
        track.forced = header->forced;
        track.image = header->bitmap;
        track.is_default = header->is_default;
    }
    return track;
}

// The short name of a codec as Qt's metadata gives it: an enumerator of QMediaFormat, or (Qt 6.4
// on GStreamer) GStreamer's description of it ("H.264 (High Profile)", "MPEG-4 AAC").
template <typename Codec>
QString codec_in_metadata(const QVariant &value, QString (*name_of)(Codec)) {
    if (value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<Codec>()) {
        const auto codec = value.value<Codec>();
        return codec == Codec::Unspecified ? QString() : name_of(codec).toLower();
    }
    const QString description = value.toString();
    static const std::pair<const char *, const char *> names[] = {
        {"H.264", "h264"}, {"H.265", "h265"},  {"HEVC", "h265"},     {"VP8", "vp8"},
        {"VP9", "vp9"},    {"AV1", "av1"},     {"Theora", "theora"}, {"MPEG-4 Video", "mpeg4"},
        {"AAC", "aac"},    {"Layer 3", "mp3"}, {"MP3", "mp3"},       {"Vorbis", "vorbis"},
        {"Opus", "opus"},  {"FLAC", "flac"},   {"AC-3", "ac3"},      {"E-AC-3", "eac3"},
        {"DTS", "dts"},    {"PCM", "pcm"},
    };
    for (const auto &[part, name] : names) {
        if (description.contains(QLatin1String(part), Qt::CaseInsensitive))
            return QString::fromLatin1(name);
    }
    return description.toLower();
}

// Qt Multimedia plays through GStreamer on Linux: GStreamer is set up first, as for the other
// engine (liborc kept off a full runtime folder).
QMediaPlayer *new_player(QObject *parent) {
#ifdef NUVRA_HAVE_GSTREAMER_SETUP
    gst::init();
#endif
    return new QMediaPlayer(parent);
}

} // namespace

QtMediaEngine::QtMediaEngine(QObject *parent)
    : MediaEngine(parent), player_(new_player(this)), audio_(new QAudioOutput(this)),
      own_sink_(new QVideoSink(this)) {
    connect(&header_reader_, &HeaderReader::tracks_read, this,
            [this](const QList<ContainerTrack> &tracks) {
                headers_ = tracks;
                start_default_audio_track();
                emit tracks_changed();
            });
    // Qt reads no chapters: the file's header gives them.
    connect(&header_reader_, &HeaderReader::chapters_read, this,
            [this](const QList<EngineChapter> &chapters) {
                chapters_ = chapters;
                emit chapters_changed();
            });
    player_->setAudioOutput(audio_);
    player_->setVideoSink(own_sink_);

    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this] { report_state(); });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (retrying_)
                    return;
                if (holding_error_ && status == QMediaPlayer::InvalidMedia && !retried_) {
                    // Qt took the late report of the media before for this one's and gave up
                    // on it: opened once more, now that the failed pipeline is gone.
                    retried_ = true;
                    retrying_ = true;
                    holding_error_ = false;
                    held_error_timer_.stop();
                    const bool playing = player_->playbackState() == QMediaPlayer::PlayingState;
                    QMetaObject::invokeMethod(
                        this,
                        [this, generation = open_generation_, url = player_->source(), playing] {
                            if (generation != open_generation_)
                                return;
                            player_->setSource(url);
                            if (playing)
                                player_->play();
                            retrying_ = false;
                            report_state();
                        },
                        Qt::QueuedConnection);
                    return;
                }
                if (holding_error_ && status == QMediaPlayer::InvalidMedia) {
                    // The error held back was this media's own.
                    emit status_changed(Status::Invalid);
                    fail(held_error_, held_reason_);
                    return;
                }
                // The media failed: it stays invalid whatever Qt goes through while it stops.
                if (!failed_)
                    emit status_changed(status_of(status));
                if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
                    start_default_audio_track();
            });
    held_error_timer_.setSingleShot(true);
    held_error_timer_.setInterval(1000);
    connect(&held_error_timer_, &QTimer::timeout, this, [this] {
        if (holding_error_)
            fail(held_error_, held_reason_);
    });
    connect(player_, &QMediaPlayer::durationChanged, this, &MediaEngine::duration_changed);
    connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (failed_)
            return;
        if (position > 0) {
            // The media plays: an error held back belonged to the media before.
            after_failure_ = false;
            holding_error_ = false;
            held_error_timer_.stop();
        }
        start_pending_subtitle_track();
        emit position_changed(position);
    });
    connect(player_, &QMediaPlayer::seekableChanged, this, &MediaEngine::seekable_changed);
    connect(player_, &QMediaPlayer::hasVideoChanged, this, &MediaEngine::has_video_changed);
    connect(
        player_, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error error, const QString &reason) { report_error(error, reason); });
    connect(player_, &QMediaPlayer::bufferProgressChanged, this,
            [this](float progress) { emit buffer_progress_changed(qRound(progress * 100.0f)); });
    connect(player_, &QMediaPlayer::tracksChanged, this, [this] {
        start_pending_subtitle_track();
        start_default_audio_track();
        emit tracks_changed();
    });
    connect(player_, &QMediaPlayer::activeTracksChanged, this, [this] {
        ++active_tracks_reports_;
        emit active_tracks_changed();
    });
    connect(player_, &QMediaPlayer::metaDataChanged, this, &MediaEngine::tags_changed);

    // Frames reach the window's sink on its own thread; a frame is shared, never copied.
    connect(own_sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (frame.isValid() && frame.size() != video_shape_.frame) {
            video_shape_.frame = frame.size();
            emit video_shape_changed(video_shape_);
        }
        if (target_sink_)
            target_sink_->setVideoFrame(frame);
    });
    // Queued even from the GUI thread: the sink reports a change while holding its lock.
    connect(own_sink_, &QVideoSink::subtitleTextChanged, this, &QtMediaEngine::engine_subtitle_text,
            Qt::QueuedConnection);
}

QtMediaEngine::~QtMediaEngine() = default;

void QtMediaEngine::report_state() {
    if (retrying_)
        return;
    const State now = state();
    if (now == reported_state_)
        return;
    reported_state_ = now;
    emit state_changed(now);
}

void QtMediaEngine::report_error(QMediaPlayer::Error error, const QString &reason) {
    // Qt reports one failure several times (each element of its pipeline that gives up): one
    // report for each media opened.
    if (failed_ || error == QMediaPlayer::NoError)
        return;
    if (after_failure_ && player_->mediaStatus() != QMediaPlayer::InvalidMedia) {
        // The pipeline of a media that failed goes on reporting for a while, also once the next
        // media is open. Held back until this media shows whose it is: it plays (the error was
        // the one before's), Qt finds it invalid, or neither within a second.
        if (!holding_error_) {
            holding_error_ = true;
            held_error_ = error;
            held_reason_ = reason;
            held_error_timer_.start();
        }
        return;
    }
    fail(error, reason);
}

void QtMediaEngine::fail(QMediaPlayer::Error error, const QString &reason) {
    holding_error_ = false;
    held_error_timer_.stop();
    failed_ = true;
    // Qt stays in the playing state with media it gave up on (an unknown codec): the media shows
    // as stopped from here on.
    report_state();
    if (player_->mediaStatus() != QMediaPlayer::InvalidMedia)
        emit status_changed(Status::Invalid);
    const quint64 generation = open_generation_;
    const QPointer<QtMediaEngine> alive(this);
    emit error_occurred(error_of(error), reason.trimmed().isEmpty()
                                             ? QStringLiteral("Unknown playback error")
                                             : reason);
    // The receiver may have shown the error in a box of its own event loop: closed by now.
    if (!alive)
        return;
    // QMediaPlayer itself is stopped once it has finished handling its error: stopping it from
    // inside its report (also from an event loop run during the report) breaks the next media.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == open_generation_ &&
                player_->playbackState() != QMediaPlayer::StoppedState)
                player_->stop();
        },
        Qt::QueuedConnection);
}

QString QtMediaEngine::name() const {
    return QStringLiteral("qt");
}

void QtMediaEngine::set_video_sink(QVideoSink *sink) {
    target_sink_ = sink;
}

std::function<QImage()> QtMediaEngine::frame_grabber() const {
    const QVideoFrame frame = own_sink_->videoFrame();
    if (!frame.isValid())
        return {};
    return [frame]() { return frame.toImage(); };
}

void QtMediaEngine::open(const QUrl &url) {
    ++open_generation_;
    showing_stopped_ = false;
    // A failure of the media before is not this one's (Qt may report it during setSource()).
    after_failure_ = failed_ || holding_error_;
    retried_ = false;
    retrying_ = false;
    holding_error_ = false;
    held_error_timer_.stop();
    failed_ = false;
    headers_.clear();
    audio_chosen_ = false;
    if (!chapters_.isEmpty()) {
        chapters_.clear();
        emit chapters_changed();
    }
    pending_subtitle_track_ = -1;
    if (subtitles_on_) {
        subtitles_on_ = false;
        emit subtitle_cue_changed(EngineCue{player_->position(), -1, QString()});
    }
    // Qt 6.4's GStreamer back end can deadlock in setSource() when the media before is still
    // adding its decoders (a file changed right after another started). Taking the video output
    // off first stops the old pipeline's video branch before the source changes.
    player_->setVideoOutput(nullptr);
    player_->setVideoSink(own_sink_);
    if (target_sink_ && target_sink_->videoFrame().isValid())
        target_sink_->setVideoFrame(black_video_frame(target_sink_->videoFrame().size()));
    if (video_shape_ != EngineVideoShape()) {
        video_shape_ = EngineVideoShape();
        emit video_shape_changed(video_shape_);
    }
    player_->setSource(url);
    report_state();
    header_reader_.read(url);
}

QUrl QtMediaEngine::source() const {
    return player_->source();
}

void QtMediaEngine::play() {
    // Media that failed stays stopped until it is opened again.
    if (failed_)
        return;
    showing_stopped_ = false;
    player_->play();
    report_state();
}

void QtMediaEngine::pause() {
    if (failed_)
        return;
    showing_stopped_ = false;
    player_->pause();
    report_state();
}

void QtMediaEngine::stop() {
    showing_stopped_ = false;
    player_->stop();
    report_state();
}

MediaEngine::State QtMediaEngine::state() const {
    return failed_ || showing_stopped_ ? State::Stopped : state_of(player_->playbackState());
}

MediaEngine::Status QtMediaEngine::status() const {
    return failed_ ? Status::Invalid : status_of(player_->mediaStatus());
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
    // Stopped, Qt's video sink drops every frame: the picture at the new place shows only when
    // QMediaPlayer is paused there. The engine goes on showing itself stopped until play() or
    // pause().
    const QMediaPlayer::MediaStatus loaded = player_->mediaStatus();
    if (!failed_ && player_->playbackState() == QMediaPlayer::StoppedState &&
        (loaded == QMediaPlayer::LoadedMedia || loaded == QMediaPlayer::BufferedMedia)) {
        showing_stopped_ = true;
        player_->pause();
    }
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
    const QList<ContainerTrack> headers = demuxed_subtitle_tracks(headers_);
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

void QtMediaEngine::start_default_audio_track() {
    // Qt plays the first audio track; the file's default one is known from its header.
    if (audio_chosen_ || headers_.isEmpty())
        return;
    const int index = SubtitleChoice::automatic_audio_track(audio_tracks());
    if (index < 0)
        return;
    if (index != player_->activeAudioTrack())
        switch_audio_track(index);
    // Qt 6.4 may not take a track while it is still loading: tried again at the next report.
    audio_chosen_ = player_->activeAudioTrack() == index;
}

void QtMediaEngine::set_active_audio_track(int index) {
    audio_chosen_ = true;
    switch_audio_track(index);
}

void QtMediaEngine::switch_audio_track(int index) {
    // Qt switches the stream in place: the file goes on from where it is.
    if (index == player_->activeAudioTrack())
        return;
    const int reports = active_tracks_reports_;
    player_->setActiveAudioTrack(index);
    // Qt 6.4 does not always report its own change.
    if (reports == active_tracks_reports_ && player_->activeAudioTrack() == index)
        emit active_tracks_changed();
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

bool QtMediaEngine::set_deinterlace(Deinterlace) {
    // Qt Multimedia 6.4 has no deinterlacer.
    return false;
}

bool QtMediaEngine::set_audio_offset(qint64) {
    return false;
}

QList<EngineChapter> QtMediaEngine::chapters() const {
    return chapters_;
}

EngineStreamInfo QtMediaEngine::stream_info() const {
    // Qt reports the streams' figures in the metadata: the media's own, and each track's.
    const auto first_of = [](const QList<QMediaMetaData> &metas, int index,
                             QMediaMetaData::Key key) {
        if (index >= 0 && index < metas.size() && !metas.at(index).value(key).isNull())
            return metas.at(index).value(key);
        for (const QMediaMetaData &meta : metas) {
            if (!meta.value(key).isNull())
                return meta.value(key);
        }
        return QVariant();
    };
    const QMediaMetaData media = player_->metaData();
    const QList<QMediaMetaData> video = player_->videoTracks();
    const QList<QMediaMetaData> audio = player_->audioTracks();
    const int video_index = player_->activeVideoTrack();
    const int audio_index = player_->activeAudioTrack();
    const auto video_value = [&](QMediaMetaData::Key key) {
        const QVariant value = first_of(video, video_index, key);
        return value.isNull() ? media.value(key) : value;
    };
    const auto audio_value = [&](QMediaMetaData::Key key) {
        const QVariant value = first_of(audio, audio_index, key);
        return value.isNull() ? media.value(key) : value;
    };

    EngineStreamInfo info;
    info.video_codec =
        codec_in_metadata(video_value(QMediaMetaData::VideoCodec), &QMediaFormat::videoCodecName);
    const QSize resolution = video_value(QMediaMetaData::Resolution).toSize();
    info.width = resolution.width();
    info.height = resolution.height();
    info.frame_rate = video_value(QMediaMetaData::VideoFrameRate).toDouble();
    info.video_bit_rate = video_value(QMediaMetaData::VideoBitRate).toLongLong();
    // Qt 6.4 on GStreamer files a video track's bit rate as its audio bit rate.
    if (info.video_bit_rate <= 0 && video_index >= 0 && video_index < video.size())
        info.video_bit_rate =
            video.at(video_index).value(QMediaMetaData::AudioBitRate).toLongLong();
    info.audio_codec =
        codec_in_metadata(audio_value(QMediaMetaData::AudioCodec), &QMediaFormat::audioCodecName);
    info.audio_bit_rate = audio_value(QMediaMetaData::AudioBitRate).toLongLong();
    return info;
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
    for (const QMediaMetaData::Key key :
         {QMediaMetaData::CoverArtImage, QMediaMetaData::ThumbnailImage}) {
        const QImage cover = meta.value(key).value<QImage>();
        if (!cover.isNull()) {
            result.insert(QStringLiteral("image"), cover);
            break;
        }
    }
    return result;
}

} // namespace nuvra
