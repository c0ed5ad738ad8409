#include "engine/gstreamer_engine.h"

#include "engine/blank_frame.h"
#include "engine/gstreamer_convert.h"
#include "engine/gstreamer_pipeline.h"
#include "engine/gstreamer_setup.h"
#include "engine/header_reader.h"
#include "media/mpeg_audio_scan.h"
#include "subtitles/subtitle_choice.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

namespace nuvra {

namespace {

constexpr int position_interval_ms = 50;
// A local file's pipeline that has read nothing, reported nothing and given no sink a buffer for
// this long is stuck (a hung mount, a file its demuxer waits on for ever): it fails.
constexpr int no_progress_limit_ms = 10000;
constexpr int progress_check_ms = 500;
// When the engine goes, the pipelines still stopping are waited for this long at most.
constexpr int stop_wait_limit_ms = 3000;

// Where an error message came from: the sound output, the source of a stream, or elsewhere.
gst::ErrorOrigin error_origin(GstMessage *message, const QUrl &source) {
    GstObject *origin = GST_MESSAGE_SRC(message);
    if (!origin || !GST_IS_ELEMENT(origin))
        return gst::ErrorOrigin::Other;
    if (GST_OBJECT_FLAG_IS_SET(origin, GST_ELEMENT_FLAG_SINK)) {
        GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(origin));
        const char *klass =
            factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS)
                    : nullptr;
        if (klass && std::strstr(klass, "Audio"))
            return gst::ErrorOrigin::SoundOutput;
    }
    if (GST_OBJECT_FLAG_IS_SET(origin, GST_ELEMENT_FLAG_SOURCE) && !source.isLocalFile() &&
        !source.scheme().isEmpty() && source.scheme() != QLatin1String("file"))
        return gst::ErrorOrigin::StreamSource;
    return gst::ErrorOrigin::Other;
}

} // namespace

GStreamerEngine::GStreamerEngine(QObject *parent) : MediaEngine(parent) {
#ifdef __GLIBC__
    // Every frame the engine hands over is a new block (Qt 6.4 has no public way to wrap the
    // decoder's buffer or to refill a frame: a frame's picture, once read, is kept in it), of a
    // megabyte or so on the raster path, allocated on streaming threads that change with every
    // media. glibc maps blocks of 128 kB and more from the system and gives them back when
    // freed, until the first is freed: then it raises that limit to the block's size, and the
    // frames stay in its arenas, fragmented between media (500 files in a row grew the process
    // by 20 MiB; with the limit kept, by 3 to 5 MiB). The limit is kept here, low enough for
    // the frames of a small window (256x256 pixels), at the price of the page faults of each
    // new frame (about 0.5 ms for a 716x392 one, 3 ms for 1920x1080). This is process-wide:
    // other blocks of that size are mapped too.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    qRegisterMetaType<nuvra::EngineCue>();
    qRegisterMetaType<nuvra::EngineVideoShape>();
    // One thread for rescaling a paused picture, gone soon after.
    rescale_pool_.setMaxThreadCount(1);
    rescale_pool_.setExpiryTimeout(100);
    gst::init();
    pipeline_ = std::make_unique<Pipeline>(this, video_output_size_);
    position_timer_.setInterval(position_interval_ms);
    connect(&position_timer_, &QTimer::timeout, this, &GStreamerEngine::emit_position);
    cue_end_timer_.setSingleShot(true);
    connect(&cue_end_timer_, &QTimer::timeout, this, &GStreamerEngine::clear_cue);
    progress_timer_.setInterval(progress_check_ms);
    connect(&progress_timer_, &QTimer::timeout, this, &GStreamerEngine::check_progress);
}

GStreamerEngine::~GStreamerEngine() {
    position_timer_.stop();
    cue_end_timer_.stop();
    progress_timer_.stop();
    // GStreamer's threads report nothing more to this object; what they queued for it is dropped
    // with it. Each pipeline stops on its own thread, usually in a few milliseconds, and the
    // engine goes once they all have, so that the program does not end under them. One stuck in
    // the disk or the network (a hung mount) is not waited for past the bound: it is logged and
    // left to the end of the program.
    pipeline_->retire();
    retiring_.push_back(std::move(pipeline_));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(stop_wait_limit_ms);
    for (std::unique_ptr<Pipeline> &pipeline : retiring_) {
        while (!pipeline->is_gone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (pipeline->is_gone())
            continue;
        qWarning("GStreamer engine: a pipeline did not stop within %d ms (its thread was %s); "
                 "it is left to the end of the program",
                 stop_wait_limit_ms, qPrintable(pipeline->doing()));
        pipeline->abandon();
        pipeline.release();
    }
}

void GStreamerEngine::join_stopped() {
    retiring_.erase(std::remove_if(retiring_.begin(), retiring_.end(),
                                   [](const std::unique_ptr<Pipeline> &pipeline) {
                                       return pipeline->is_gone();
                                   }),
                    retiring_.end());
}

void GStreamerEngine::rebuild_pipeline() {
    // What the old pipeline's threads still hand over carries a generation the new one never has.
    const int generation = pipeline_->generation.load();
    join_stopped();
    pipeline_->retire();
    retiring_.push_back(std::move(pipeline_));
    pipeline_ = std::make_unique<Pipeline>(this, video_output_size_);
    selected_ids_.clear();
    // What was queued in the old pipeline goes with it.
    queued_source_.clear();
    held_messages_.clear();
    group_known_ = false;
    if (!pipeline_->playbin)
        return;
    pipeline_->generation = generation + 1;
    pipeline_->deliver_frames = video_sink_ != nullptr;
    g_object_set(pipeline_->playbin, "volume", double(volume_), "mute", gboolean(muted_),
                 "text-offset", gint64(subtitle_offset_ms_ * GST_MSECOND), "av-offset",
                 gint64(-audio_offset_ms_ * GST_MSECOND), nullptr);
    pipeline_->set_deinterlace(deinterlace_);
    apply_effects();
}

void GStreamerEngine::apply_effects() {
    pipeline_->set_equalizer(equalizer_);
    pipeline_->set_levelling(levelling_);
    pipeline_->set_picture(picture_);
}

bool GStreamerEngine::set_equalizer(const Equalizer &equalizer) {
    equalizer_ = equalizer;
    pipeline_->set_equalizer(equalizer);
    return pipeline_->equalizer != nullptr;
}

bool GStreamerEngine::set_volume_levelling(bool on) {
    levelling_ = on;
    pipeline_->set_levelling(on);
    return pipeline_->replay_gain != nullptr;
}

bool GStreamerEngine::set_picture_adjustments(const PictureAdjustments &adjustments) {
    picture_ = adjustments;
    pipeline_->set_picture(adjustments);
    return pipeline_->balance != nullptr;
}

float GStreamerEngine::max_volume() const {
    // playbin3's software volume amplifies as well.
    return float(max_volume_percent) / 100.0f;
}

void GStreamerEngine::set_video_sink(QVideoSink *sink) {
    video_sink_ = sink;
    if (pipeline_)
        pipeline_->deliver_frames = sink != nullptr;
}

void GStreamerEngine::set_video_output_size(const QSize &size) {
    if (video_output_size_ == size)
        return;
    video_output_size_ = size;
    if (!pipeline_)
        return;
    pipeline_->set_output_size(size);
    // Playing, the next frame comes at the new size. Paused, none comes: the frame on show is
    // scaled again from its decoded picture on a worker thread, so a resize or a full screen
    // shows it sharp.
    if (state_ != State::Paused || size.isEmpty() || !video_sink_)
        return;
    GstSample *sample = pipeline_->ref_decoded_sample();
    if (!sample)
        return;
    QPointer<GStreamerEngine> engine(this);
    const int generation = pipeline_->generation.load();
    rescale_pool_.start([engine, generation, sample, size] {
        QVideoFrame frame;
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
            const QSize fitted = gst::fitted_size(info, size);
            GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx",
                                                "width", G_TYPE_INT, fitted.width(), "height",
                                                G_TYPE_INT, fitted.height(), "pixel-aspect-ratio",
                                                GST_TYPE_FRACTION, 1, 1, nullptr);
            if (GstSample *scaled =
                    gst_video_convert_sample(sample, caps, GST_CLOCK_TIME_NONE, nullptr)) {
                frame = gst::to_video_frame(scaled);
                gst_sample_unref(scaled);
            }
            gst_caps_unref(caps);
        }
        gst_sample_unref(sample);
        if (!frame.isValid())
            return;
        QMetaObject::invokeMethod(
            engine.data(),
            [engine, generation, frame, size] {
                // Only for the same media, still at rest and still wanted at that size.
                if (engine && engine->pipeline_ &&
                    engine->pipeline_->generation.load() == generation &&
                    engine->state_ != State::Playing && engine->video_output_size_ == size &&
                    engine->video_sink_)
                    engine->video_sink_->setVideoFrame(frame);
            },
            Qt::QueuedConnection);
    });
}

void GStreamerEngine::set_video_shape(const EngineVideoShape &shape) {
    if (video_shape_ == shape)
        return;
    video_shape_ = shape;
    emit video_shape_changed(shape);
}

std::function<QImage()> GStreamerEngine::frame_grabber() const {
    GstSample *sample = pipeline_ ? pipeline_->ref_decoded_sample() : nullptr;
    if (!sample)
        return {};
    std::shared_ptr<GstSample> kept(sample, [](GstSample *s) { gst_sample_unref(s); });
    return [kept]() { return gst::upright_image(kept.get()); };
}

void GStreamerEngine::show_latest_frame() {
    QVideoFrame frame;
    {
        QMutexLocker lock(&pipeline_->frame_mutex);
        frame = std::move(pipeline_->pending_frame);
        pipeline_->pending_frame = QVideoFrame();
        pipeline_->frame_call_pending = false;
    }
    if (video_sink_ && frame.isValid())
        video_sink_->setVideoFrame(frame);
}

void GStreamerEngine::reset_media_state() {
    sound_lost_at_ms_ = -1;
    // What is still being looked through belongs to the media before.
    ++noise_scan_;
    noise_looked_at_ = false;
    skip_to_byte_ = -1;
    position_timer_.stop();
    progress_timer_.stop();
    clear_cue();
    image_stream_started_.clear();
    drop_image_seek();
    prerolled_ = false;
    preroll_answer_pending_ = false;
    play_requested_ = false;
    data_came_ = false;
    stepped_ = false;
    errored_ = false;
    buffering_ = false;
    pending_seek_ms_ = -1;
    seeking_ = false;
    set_duration(0);
    set_seekable(false);
    set_has_video(false);
    set_video_shape({});
    if (last_position_ms_ != 0) {
        last_position_ms_ = 0;
        emit position_changed(0);
    }
    const bool had_tracks =
        !audio_streams_.isEmpty() || !subtitle_streams_.isEmpty() || !video_streams_.isEmpty();
    video_streams_.clear();
    audio_streams_.clear();
    subtitle_streams_.clear();
    const bool had_active = active_audio_ != -1 || active_subtitle_ != -1;
    active_audio_ = -1;
    active_subtitle_ = -1;
    wanted_audio_ = -1;
    subtitles_wanted_ = false;
    wanted_subtitle_ = -1;
    selection_pending_ = false;
    selected_ids_.clear();
    selection_deferred_ = false;
    if (had_tracks)
        emit tracks_changed();
    if (had_active)
        emit active_tracks_changed();
    if (!chapters_.isEmpty()) {
        chapters_.clear();
        emit chapters_changed();
    }
    global_tags_.clear();
    if (!tags_.isEmpty()) {
        tags_.clear();
        emit tags_changed();
    }
    collection_.reset();
    pipeline_->frame_duration_ns = 0;
}

void GStreamerEngine::open(const QUrl &url) {
    if (!pipeline_->playbin) {
        source_ = url;
        set_state(State::Stopped);
        set_status(Status::Invalid);
        emit error_occurred(Error::Resource,
                            QStringLiteral("GStreamer's playbin3 element is not installed"));
        return;
    }
    // Each media gets a pipeline of its own: stopping a playing pipeline joins its decoders' and
    // sinks' threads (a decoder in the middle of a 1080p frame included), time the window would
    // wait, so the previous one stops on its own thread. Building a new playbin3 takes under a
    // millisecond; it starts at once, on its own thread, whatever the previous one is doing.
    if (!source_.isEmpty())
        rebuild_pipeline();
    ++pipeline_->generation;
    {
        QMutexLocker lock(&pipeline_->frame_mutex);
        pipeline_->pending_frame = QVideoFrame();
        pipeline_->frame_call_pending = false;
    }
    // The picture of the media before goes until the new one shows its own.
    if (video_sink_ && video_sink_->videoFrame().isValid())
        video_sink_->setVideoFrame(black_video_frame(video_sink_->videoFrame().size()));
    headers_.clear();
    source_ = url;
    forget_next_source();
    reset_media_state();
    set_state(State::Stopped);
    if (url.isEmpty()) {
        set_status(Status::NoMedia);
        return;
    }
    set_status(Status::Loading);
    start_loading();
}

void GStreamerEngine::reopen_after_sound_loss() {
    // The failed pipeline went with the error; the new one opens the media again, at the place
    // it was lost, with a sound output of its own (the server may be back, or another sink).
    const qint64 at = sound_lost_at_ms_;
    sound_lost_at_ms_ = -1;
    errored_ = false;
    prerolled_ = false;
    buffering_ = false;
    seeking_ = false;
    pending_seek_ms_ = at;
    pending_seek_mode_ = SeekMode::Accurate;
    last_position_ms_ = at;
    preroll_answer_pending_ = false;
    data_came_ = false;
    set_status(Status::Loading);
    start_loading();
    offer_next_source();
}

void GStreamerEngine::start_loading() {
    QByteArray uri = source_.isLocalFile() || !source_.scheme().isEmpty()
                         ? source_.toEncoded()
                         : QUrl::fromLocalFile(source_.toString()).toEncoded();
    if (skip_to_byte_ > 0) {
        pipeline_->feed_path = source_.toLocalFile();
        pipeline_->feed_start = skip_to_byte_;
        uri = "appsrc://";
    }
    pipeline_->source_splits = skip_to_byte_ <= 0 && may_follow_gaplessly(source_);
    g_object_set(pipeline_->playbin, "uri", uri.constData(), nullptr);
    // Going to paused opens the file; the header is read beside it, on a thread of its own so
    // that a slow read of it holds nothing else up.
    Pipeline *pipeline = pipeline_.get();
    const QString header_path = source_.isLocalFile() ? source_.toLocalFile() : QString();
    pipeline->run("opening the media",
                  [pipeline] { gst_element_set_state(pipeline->playbin, GST_STATE_PAUSED); });
    if (!header_path.isEmpty())
        pipeline->read_header([pipeline, header_path] {
            const ContainerHeader header = read_container_header(header_path);
            if (!header.tracks.isEmpty())
                pipeline->post([tracks = header.tracks](GStreamerEngine *owner) {
                    owner->header_read(tracks);
                });
            // GStreamer 1.22 reads no chapters from MP4 files: the header gives them.
            if (!header.chapters.isEmpty())
                pipeline->post(
                    [chapters = engine_chapters(header.chapters)](GStreamerEngine *owner) {
                        if (owner->chapters_.isEmpty()) {
                            owner->chapters_ = chapters;
                            emit owner->chapters_changed();
                        }
                    });
        });
    last_activity_ = pipeline->activity.load();
    since_activity_.start();
    if (needs_progress())
        progress_timer_.start();
}

bool GStreamerEngine::needs_progress() const {
    // Streams have timeouts of their own; a local file should always be getting on while it
    // loads, or while it is asked to play and nothing has come yet.
    if (errored_ || !(source_.isLocalFile() || source_.scheme().isEmpty()))
        return false;
    return status_ == Status::Loading || (play_requested_ && !data_came_) ||
           status_ == Status::Stalled;
}

void GStreamerEngine::check_progress() {
    if (!needs_progress()) {
        progress_timer_.stop();
        return;
    }
    const quint64 activity = pipeline_->activity.load();
    if (activity != last_activity_) {
        last_activity_ = activity;
        since_activity_.start();
        return;
    }
    if (since_activity_.elapsed() < no_progress_limit_ms)
        return;
    progress_timer_.stop();
    fail(Error::Resource,
         QStringLiteral("Nothing could be read or decoded from the file for %1 seconds")
             .arg(no_progress_limit_ms / 1000));
}

void GStreamerEngine::header_read(const QList<ContainerTrack> &tracks) {
    headers_ = tracks;
    if (merge_header(audio_streams_, subtitle_streams_))
        emit tracks_changed();
}

bool GStreamerEngine::merge_header(QList<Stream> &audio, QList<Stream> &subtitles) const {
    if (headers_.isEmpty())
        return false;
    bool changed = false;
    // GStreamer lists a file's tracks of each kind in file order, as the header does.
    auto merge = [&changed](QList<Stream> &streams, const QList<ContainerTrack> &header) {
        if (streams.size() != header.size())
            return;
        for (qsizetype i = 0; i < streams.size(); ++i) {
            EngineTrack &track = streams[i].track;
            const ContainerTrack &file = header.at(i);
            const EngineTrack before = track;
            if (track.language.isEmpty())
                track.language = file.language;
            if (track.title.isEmpty())
                track.title = file.title;
            if (track.kind == EngineTrack::Subtitle) {
                track.forced = track.forced || file.forced;
                track.image = track.image || file.bitmap;
                // Demuxers hand text over decoded, often without saying what the file holds.
                if (!file.codec.isEmpty())
                    track.codec = container_codec_name(file.codec);
            }
            changed = changed || !(track == before);
        }
    };
    merge(audio, tracks_of_kind(headers_, ContainerTrack::Audio));
    merge(subtitles, demuxed_subtitle_tracks(headers_));
    return changed;
}

void GStreamerEngine::play() {
    if (status_ == Status::Invalid && sound_lost_at_ms_ >= 0)
        reopen_after_sound_loss();
    if (source_.isEmpty() || status_ == Status::Invalid || status_ == Status::NoMedia)
        return;
    if (status_ == Status::EndOfMedia) {
        // Playing again after the end starts from the beginning.
        set_status(Status::Loaded);
        seek(0);
    }
    pipeline_->release_hold();
    stepped_ = false;
    // The state says Playing once a frame or sound has come: a file that never gives one is not
    // shown as playing while nothing plays.
    if (data_came_) {
        set_state(State::Playing);
    } else if (state_ != State::Playing) {
        play_requested_ = true;
        if (needs_progress() && !progress_timer_.isActive()) {
            last_activity_ = pipeline_->activity.load();
            since_activity_.start();
            progress_timer_.start();
        }
    }
    if (prerolled_ && !buffering_)
        pipeline_->set_state(GST_STATE_PLAYING);
}

bool GStreamerEngine::playing_wanted() const {
    return state_ == State::Playing || play_requested_;
}

void GStreamerEngine::handle_first_data() {
    data_came_ = true;
    // While loading, Playing waits for the end of loading (the duration known, the tracks
    // chosen).
    if (play_requested_ && prerolled_) {
        play_requested_ = false;
        set_state(State::Playing);
    }
}

void GStreamerEngine::pause() {
    if (source_.isEmpty() || status_ == Status::Invalid || status_ == Status::NoMedia)
        return;
    pipeline_->hold_preroll = state_ == State::Playing && prerolled_ && !seeking_;
    if (state_ == State::Playing)
        stepped_ = false;
    set_state(State::Paused);
    pipeline_->set_state(GST_STATE_PAUSED);
}

void GStreamerEngine::stop() {
    if (source_.isEmpty() || status_ == Status::Invalid || status_ == Status::NoMedia) {
        set_state(State::Stopped);
        return;
    }
    set_state(State::Stopped);
    pipeline_->set_state(GST_STATE_PAUSED);
    if (status_ == Status::EndOfMedia)
        set_status(Status::Loaded);
    seek(0);
}

void GStreamerEngine::set_state(State state) {
    if (state != State::Playing)
        play_requested_ = false;
    if (state_ == state)
        return;
    state_ = state;
    update_position_timer();
    if (state_ != State::Playing) {
        cue_end_timer_.stop();
    } else if (cue_shown_ && current_cue_.end_ms >= 0) {
        const qint64 left = qint64((current_cue_.end_ms - position()) / std::max(rate_, 0.01));
        cue_end_timer_.start(int(std::max<qint64>(left, 0)));
    }
    emit state_changed(state);
}

void GStreamerEngine::set_status(Status status) {
    if (status_ == status)
        return;
    status_ = status;
    emit status_changed(status);
}

void GStreamerEngine::set_duration(qint64 duration_ms) {
    if (duration_ms_ == duration_ms)
        return;
    duration_ms_ = duration_ms;
    emit duration_changed(duration_ms);
}

void GStreamerEngine::set_seekable(bool seekable) {
    if (seekable_ == seekable)
        return;
    seekable_ = seekable;
    emit seekable_changed(seekable);
}

void GStreamerEngine::set_has_video(bool has_video) {
    if (has_video_ == has_video)
        return;
    has_video_ = has_video;
    emit has_video_changed(has_video);
}

void GStreamerEngine::update_position_timer() {
    const bool run =
        state_ == State::Playing && prerolled_ && !buffering_ && status_ != Status::EndOfMedia;
    if (run && !position_timer_.isActive())
        position_timer_.start();
    else if (!run)
        position_timer_.stop();
}

qint64 GStreamerEngine::position() const {
    if (seeking_ || pending_seek_ms_ >= 0 || !prerolled_)
        return last_position_ms_;
    if (status_ == Status::EndOfMedia)
        return last_position_ms_;
    if (stepped_ && state_ != State::Playing) {
        // After frame steps the sound's sink stands where the pause left it, or further: the
        // position is that of the picture.
        const qint64 frame_ns = pipeline_->shown_frame_ns.load();
        if (frame_ns >= 0)
            const_cast<GStreamerEngine *>(this)->last_position_ms_ = frame_ns / GST_MSECOND;
        return last_position_ms_;
    }
    gint64 nanoseconds = 0;
    if (gst_element_query_position(pipeline_->playbin, GST_FORMAT_TIME, &nanoseconds) &&
        nanoseconds >= 0) {
        const qint64 ms = nanoseconds / GST_MSECOND;
        const_cast<GStreamerEngine *>(this)->last_position_ms_ =
            duration_ms_ > 0 ? std::min(ms, duration_ms_) : ms;
    }
    return last_position_ms_;
}

void GStreamerEngine::emit_position() {
    const qint64 before = last_position_ms_;
    const qint64 now = position();
    if (now != before)
        emit position_changed(now);
}

void GStreamerEngine::query_duration_and_seeking() {
    Pipeline *pipeline = pipeline_.get();
    pipeline->run("asking for the duration", [pipeline] {
        gint64 nanoseconds = 0;
        qint64 duration_ms = -1;
        if (gst_element_query_duration(pipeline->playbin, GST_FORMAT_TIME, &nanoseconds) &&
            nanoseconds > 0)
            duration_ms = nanoseconds / GST_MSECOND;
        int seekable = -1;
        GstQuery *query = gst_query_new_seeking(GST_FORMAT_TIME);
        if (gst_element_query(pipeline->playbin, query)) {
            gboolean answer = FALSE;
            gst_query_parse_seeking(query, nullptr, &answer, nullptr, nullptr);
            seekable = answer ? 1 : 0;
        }
        gst_query_unref(query);
        pipeline->post([duration_ms, seekable](GStreamerEngine *owner) {
            owner->take_duration_and_seeking(duration_ms, seekable);
        });
    });
}

void GStreamerEngine::take_duration_and_seeking(qint64 duration_ms, int seekable) {
    if (duration_ms > 0)
        set_duration(duration_ms);
    if (seekable >= 0)
        set_seekable(seekable == 1);
    if (preroll_answer_pending_ && !errored_) {
        preroll_answer_pending_ = false;
        finish_loading();
    }
}

void GStreamerEngine::seek(qint64 position_ms, SeekMode mode) {
    if (source_.isEmpty() || status_ == Status::Invalid || status_ == Status::NoMedia)
        return;
    position_ms = std::max<qint64>(0, position_ms);
    if (duration_ms_ > 0)
        position_ms = std::min(position_ms, duration_ms_);
    clear_cue();
    stepped_ = false;
    if (status_ == Status::EndOfMedia)
        set_status(Status::Loaded);
    const bool moved = last_position_ms_ != position_ms;
    last_position_ms_ = position_ms;
    if (!prerolled_) {
        // Applied once the media is loaded.
        pending_seek_ms_ = position_ms;
        pending_seek_mode_ = mode;
    } else {
        send_seek(position_ms, mode);
    }
    if (moved)
        emit position_changed(position_ms);
}

void GStreamerEngine::send_seek(qint64 position_ms, SeekMode mode) {
    if (!queued_source_.isEmpty()) {
        reload_at(position_ms, mode);
        return;
    }
    // The stream's thread may be waiting for the player to say what follows: a flush waits for it.
    pipeline_->seek_pending = true;
    pipeline_->call_off_next_wait();
    // Paused across the seek and played again once it is done, so that every sink, the text sink
    // that takes no part in prerolling included, waits for the new start on the clock.
    pipeline_->release_hold();
    if (playing_wanted() && prerolled_)
        pipeline_->set_state(GST_STATE_PAUSED);
    int flags = GST_SEEK_FLAG_FLUSH;
    if (mode == SeekMode::Accurate)
        flags |= GST_SEEK_FLAG_ACCURATE;
    else
        flags |= GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE;
    seeking_ = true;
    seek_target_ms_ = position_ms;
    const int number = ++seeks_sent_;
    // The flushes the seek makes carry its number.
    const guint32 seqnum = gst_util_seqnum_next();
    break_image_packets_for_seek(position_ms, seqnum);
    Pipeline *pipeline = pipeline_.get();
    const double rate = rate_;
    pipeline->run("seeking", [pipeline, rate, flags, position_ms, number, seqnum] {
        GstEvent *seek =
            gst_event_new_seek(rate, GST_FORMAT_TIME, GstSeekFlags(flags), GST_SEEK_TYPE_SET,
                               position_ms * GST_MSECOND, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
        gst_event_set_seqnum(seek, seqnum);
        const bool made = gst_element_send_event(pipeline->playbin, seek);
        pipeline->seeks_made.store(number);
        // The answer may have been posted while the seek was being made, when it still counted
        // as an earlier seek's: a pipeline already settled answers for it here.
        if (!made || gst_element_get_state(pipeline->playbin, nullptr, nullptr, 0) ==
                         GST_STATE_CHANGE_SUCCESS)
            pipeline->post([number](GStreamerEngine *owner) { owner->handle_async_done(number); });
    });
}

bool GStreamerEngine::step_frame(bool forward) {
    if (!prerolled_ || !has_video_ || state_ == State::Playing || status_ == Status::Invalid)
        return false;
    if (forward) {
        // The frame after the one paused on is already decoded, held back by the pause.
        pipeline_->hold_preroll = false;
        stepped_ = true;
        if (GstSample *held = pipeline_->take_held_sample()) {
            pipeline_->take_video_sample(held);
            gst_sample_unref(held);
            emit_position();
            return true;
        }
        // To the picture's sink alone: stepped through playbin3 the sound's sink steps a buffer
        // of its own (tens of milliseconds of sound) each time, and the position, which follows
        // the sink furthest on, runs ahead of the picture.
        Pipeline *pipeline = pipeline_.get();
        pipeline->run("stepping a frame", [pipeline] {
            gst_element_send_event(pipeline->video_sink,
                                   gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
        });
        return true;
    }
    qint64 frame_ms = pipeline_->frame_duration_ns.load() / qint64(GST_MSECOND);
    if (frame_ms <= 0)
        frame_ms = 40;
    const qint64 now = position();
    if (now <= 0)
        return false;
    pipeline_->release_hold();
    seek(now - frame_ms, SeekMode::Accurate);
    return true;
}

void GStreamerEngine::set_rate(double rate) {
    if (!(rate > 0) || rate == rate_)
        return;
    rate_ = rate;
    if (prerolled_ && status_ != Status::EndOfMedia && status_ != Status::Invalid)
        send_seek(position(), SeekMode::Accurate);
    // A media that follows starts at the normal rate: at another one, it is opened at the end.
    offer_next_source();
}

void GStreamerEngine::set_volume(float volume) {
    volume_ = std::clamp(volume, 0.0f, max_volume());
    g_object_set(pipeline_->playbin, "volume", double(volume_), nullptr);
}

void GStreamerEngine::set_muted(bool muted) {
    muted_ = muted;
    g_object_set(pipeline_->playbin, "mute", gboolean(muted), nullptr);
}

QList<EngineTrack> GStreamerEngine::audio_tracks() const {
    QList<EngineTrack> tracks;
    for (const Stream &stream : audio_streams_)
        tracks.append(stream.track);
    return tracks;
}

QList<EngineTrack> GStreamerEngine::subtitle_tracks() const {
    QList<EngineTrack> tracks;
    for (const Stream &stream : subtitle_streams_)
        tracks.append(stream.track);
    return tracks;
}

void GStreamerEngine::set_active_audio_track(int index) {
    if (index < 0 || index >= audio_streams_.size())
        return;
    wanted_audio_ = index;
    send_stream_selection();
    // GStreamer switches when the data of the new track flows (at once while playing, at play
    // while paused); the choice is reported now and confirmed then.
    if (active_audio_ != index) {
        active_audio_ = index;
        emit active_tracks_changed();
    }
}

void GStreamerEngine::set_active_subtitle_track(int index) {
    // Before the media's streams are known any track may be chosen: it applies when they come.
    const bool streams_known = !subtitle_streams_.isEmpty() || prerolled_;
    if (streams_known && index >= subtitle_streams_.size())
        return;
    subtitles_wanted_ = index >= 0;
    wanted_subtitle_ = index;
    if (index < 0)
        clear_cue();
    if (streams_known)
        apply_subtitle_choice();
    else
        selection_pending_ = true; // what playbin3 picks by itself while loading is not it
    if (active_subtitle_ != index) {
        active_subtitle_ = index;
        emit active_tracks_changed();
    }
}

void GStreamerEngine::apply_subtitle_choice() {
    const int index = subtitles_wanted_ ? wanted_subtitle_ : -1;
    if (index >= subtitle_streams_.size())
        return;
    // Every track comes to the engine's own sink: text as cues; the pictures of image tracks are
    // let go there (playbin3 draws them over the picture only with a picture path set up for an
    // overlay from the start, and a track chosen later stalled the film at its next seek).
    // An ASS/SSA track is taken raw from the demuxer as well, for libass: what the demuxer gave
    // of it so far at once, the rest as it comes; an image track likewise, to be decoded and drawn
    // by the window.
    const bool ass = ass_track_chosen();
    const Pipeline::AssStream kept =
        pipeline_->set_ass_stream(ass ? subtitle_streams_.at(index).id.toUtf8() : QByteArray());
    if (ass) {
        emit ass_track_started(kept.header);
        for (const Pipeline::AssEvent &event : kept.events)
            emit ass_event(event.packet, event.start_ms, event.duration_ms);
    }
    start_chosen_image_track();
    send_stream_selection();
    // A new text track while playing: a flushing seek where the picture is brings the track's
    // sink in on the clock with the others, and its next cue at once.
    if (prerolled_ && status_ != Status::EndOfMedia && status_ != Status::Invalid && index >= 0)
        send_seek(position(), SeekMode::Accurate);
}

void GStreamerEngine::send_stream_selection() {
    // Before the media is loaded GStreamer 1.22's decodebin3 may not know every stream it is told
    // about yet: the choice waits for the end of loading.
    if (!prerolled_ || (audio_streams_.isEmpty() && video_streams_.isEmpty()))
        return;
    // What playbin3 picked by itself is known first, so that its text track can stay on.
    selection_deferred_ = selected_ids_.isEmpty();
    if (selection_deferred_)
        return;
    QList<QByteArray> ids;
    if (!video_streams_.isEmpty())
        ids.append(video_streams_.constFirst().id.toUtf8());
    int audio = wanted_audio_ >= 0 ? wanted_audio_ : active_audio_;
    if (audio < 0)
        audio = SubtitleChoice::automatic_audio_track(audio_tracks());
    if (audio >= 0 && audio < audio_streams_.size())
        ids.append(audio_streams_.at(audio).id.toUtf8());
    if (subtitles_wanted_ && wanted_subtitle_ >= 0 && wanted_subtitle_ < subtitle_streams_.size()) {
        ids.append(subtitle_streams_.at(wanted_subtitle_).id.toUtf8());
    } else {
        // A text track playbin3 plays stays on, its cues unshown: taking it off makes decodebin3
        // tear its output down from a streaming thread that then waits for the text sink, which
        // holds its first cue until the pipeline plays (a deadlock while paused, and the
        // pipeline's end blocks on it too).
        for (const Stream &stream : subtitle_streams_) {
            if (!stream.track.image && selected_ids_.contains(stream.id)) {
                ids.append(stream.id.toUtf8());
                break;
            }
        }
    }
    QStringList wanted;
    for (const QByteArray &id : ids)
        wanted.append(QString::fromUtf8(id));
    std::sort(wanted.begin(), wanted.end());
    if (wanted == selected_ids_)
        return;
    if (ids.isEmpty())
        return;
    selection_pending_ = true;
    pipeline_->selection_sent = true;
    Pipeline *pipeline = pipeline_.get();
    pipeline->run("selecting streams", [pipeline, ids] {
        GList *list = nullptr;
        for (const QByteArray &id : ids)
            list = g_list_append(list, const_cast<char *>(id.constData()));
        gst_element_send_event(pipeline->playbin, gst_event_new_select_streams(list));
        g_list_free(list);
    });
}

bool GStreamerEngine::set_subtitle_offset(qint64 offset_ms) {
    subtitle_offset_ms_ = offset_ms;
    g_object_set(pipeline_->playbin, "text-offset", gint64(offset_ms * GST_MSECOND), nullptr);
    return true;
}

bool GStreamerEngine::set_deinterlace(Deinterlace mode) {
    deinterlace_ = mode;
    pipeline_->set_deinterlace(mode);
    return pipeline_->deinterlacer != nullptr;
}

bool GStreamerEngine::set_audio_offset(qint64 offset_ms) {
    audio_offset_ms_ = offset_ms;
    // playbin3 delays the picture for a positive offset: the sound comes later for a negative one.
    g_object_set(pipeline_->playbin, "av-offset", gint64(-offset_ms * GST_MSECOND), nullptr);
    return true;
}

void GStreamerEngine::show_cue(qint64 start_ms, qint64 end_ms, const QString &text) {
    if (!subtitles_wanted_ || active_subtitle_ < 0)
        return;
    EngineCue cue;
    cue.start_ms = start_ms + subtitle_offset_ms_;
    cue.end_ms = end_ms >= 0 ? end_ms + subtitle_offset_ms_ : -1;
    cue.text = text;
    // A track switch may hand over a cue again, or one that is over by the time it comes.
    if (cue_shown_ && cue.start_ms == current_cue_.start_ms && cue.text == current_cue_.text)
        return;
    if (cue.end_ms >= 0 && position() >= cue.end_ms)
        return;
    current_cue_ = cue;
    cue_shown_ = true;
    cue_end_timer_.stop();
    if (cue.end_ms >= 0 && state_ == State::Playing) {
        const qint64 left = qint64((cue.end_ms - cue.start_ms) / std::max(rate_, 0.01));
        cue_end_timer_.start(int(std::max<qint64>(left, 0)));
    }
    emit subtitle_cue_changed(cue);
}

bool GStreamerEngine::ass_track_chosen() const {
    const int index = subtitles_wanted_ ? wanted_subtitle_ : -1;
    if (index < 0 || index >= subtitle_streams_.size())
        return false;
    // Named by the caps ("ass", "ssa") or by GStreamer's codec tag ("SubStation Alpha").
    const QString codec = subtitle_streams_.at(index).track.codec.toLower();
    return codec == QLatin1String("ass") || codec == QLatin1String("ssa") ||
           codec.contains(QLatin1String("substation"));
}

void GStreamerEngine::start_ass_track(const QByteArray &header) {
    if (ass_track_chosen())
        emit ass_track_started(header);
}

void GStreamerEngine::take_ass_event(const QByteArray &packet, qint64 start_ms,
                                     qint64 duration_ms) {
    if (ass_track_chosen())
        emit ass_event(packet, start_ms, duration_ms);
}

void GStreamerEngine::take_ass_font(const QString &name, const QByteArray &data) {
    emit ass_font(name, data);
}

bool GStreamerEngine::set_secondary_subtitle_track(int index) {
    const bool usable =
        index >= 0 && index < subtitle_streams_.size() && !subtitle_streams_.at(index).track.image;
    const Pipeline::AssStream kept = pipeline_->set_secondary_stream(
        usable ? subtitle_streams_.at(index).id.toUtf8() : QByteArray());
    for (const Pipeline::AssEvent &event : kept.events)
        emit secondary_subtitle_event(event.packet, event.start_ms, event.duration_ms, kept.ass);
    return usable || index < 0;
}

void GStreamerEngine::take_secondary_event(const QByteArray &packet, qint64 start_ms,
                                           qint64 duration_ms, bool ass) {
    emit secondary_subtitle_event(packet, start_ms, duration_ms, ass);
}

void GStreamerEngine::clear_cue() {
    cue_end_timer_.stop();
    if (!cue_shown_)
        return;
    cue_shown_ = false;
    EngineCue empty;
    empty.start_ms = current_cue_.end_ms >= 0 ? current_cue_.end_ms : last_position_ms_;
    empty.end_ms = -1;
    current_cue_ = EngineCue();
    emit subtitle_cue_changed(empty);
}

void GStreamerEngine::handle_message(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    if (hold_for_queued(message))
        return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
        handle_error(message);
        break;
    case GST_MESSAGE_EOS:
        if (errored_)
            break;
        if (!data_came_) {
            // A file cut before its first frame or sound ends at once: nothing of it plays.
            fail(Error::Format,
                 QStringLiteral("The file is damaged: nothing in it could be decoded"));
            break;
        }
        position_timer_.stop();
        clear_cue();
        if (duration_ms_ > 0 && last_position_ms_ != duration_ms_) {
            last_position_ms_ = duration_ms_;
            emit position_changed(duration_ms_);
        }
        // Stopped first and the end last: whoever handles the end (repeat, the next file) may
        // seek and play again at once.
        set_state(State::Stopped);
        pipeline_->set_state(GST_STATE_PAUSED);
        set_status(Status::EndOfMedia);
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        if (prerolled_)
            query_duration_and_seeking();
        break;
    case GST_MESSAGE_BUFFERING: {
        gint percent = 100;
        gst_message_parse_buffering(message, &percent);
        handle_buffering(percent);
        break;
    }
    case GST_MESSAGE_STREAM_COLLECTION: {
        GstStreamCollection *collection = nullptr;
        gst_message_parse_stream_collection(message, &collection);
        if (collection) {
            handle_collection(collection);
            gst_object_unref(collection);
        }
        break;
    }
    case GST_MESSAGE_STREAMS_SELECTED:
        handle_selected(message);
        break;
    case GST_MESSAGE_TOC:
        handle_toc(message);
        break;
    case GST_MESSAGE_TAG:
        handle_tags(message);
        break;
    case GST_MESSAGE_STEP_DONE:
        emit_position();
        break;
    case GST_MESSAGE_STREAM_START:
        handle_stream_start(message);
        break;
    case GST_MESSAGE_STATE_CHANGED: {
        GstState old_state, new_state, pending;
        gst_message_parse_state_changed(message, &old_state, &new_state, &pending);
        if (new_state == GST_STATE_PLAYING && (status_ == Status::Loaded))
            set_status(Status::Buffered);
        break;
    }
    default:
        break;
    }
}

void GStreamerEngine::handle_error(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    if (errored_)
        return;
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    Error kind = gst::error_kind(error, debug, error_origin(message, source_),
                                 pipeline_->source_delivered.load());
    if (pipeline_->plugin_missing && (kind == Error::Format || kind == Error::Damaged))
        kind = Error::UnknownFormat;
    const QString reason = gst::error_text(error, debug);
    // No reader knows the file's type (a known type with a codec missing is left alone).
    const bool type_unknown = error && error->domain == GST_STREAM_ERROR &&
                              error->code == GST_STREAM_ERROR_TYPE_NOT_FOUND;
    if (error)
        g_error_free(error);
    g_free(debug);
    if (type_unknown && look_behind_noise(kind, reason))
        return;
    fail(kind, reason);
}

void GStreamerEngine::fail(Error kind, const QString &reason) {
    if (errored_)
        return;
    // The media is not at fault: where it stood is where it plays on once the sound is back.
    sound_lost_at_ms_ = kind == Error::SoundOutputLost ? position() : -1;
    errored_ = true;
    position_timer_.stop();
    progress_timer_.stop();
    clear_cue();
    // playbin3 1.22 keeps the failed source and reports its error again for the next media: a
    // new pipeline takes over, and the failed one stops on a thread of its own (nothing it still
    // reports is taken).
    rebuild_pipeline();
    prerolled_ = false;
    set_state(State::Stopped);
    set_status(Status::Invalid);
    emit error_occurred(kind, reason);
}

bool GStreamerEngine::look_behind_noise(Error kind, const QString &reason) {
    if (kind != Error::UnknownFormat || !source_.isLocalFile() || noise_looked_at_)
        return false;
    // GStreamer's type finder looks near the start only: MPEG audio behind other bytes (the end
    // of another download) is looked for on a worker, and played from its first frame. The media
    // stays loading meanwhile.
    noise_looked_at_ = true;
    position_timer_.stop();
    progress_timer_.stop();
    rebuild_pipeline();
    prerolled_ = false;
    const quint64 generation = ++noise_scan_;
    scan_pool_.start([this, path = source_.toLocalFile(), generation, kind, reason] {
        const qint64 start = find_mpeg_audio_start_in_file(path);
        QMetaObject::invokeMethod(
            this,
            [this, generation, kind, reason, start] {
                if (generation != noise_scan_)
                    return;
                if (start <= 0) {
                    fail(kind, reason);
                    return;
                }
                skip_to_byte_ = start;
                start_loading();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void GStreamerEngine::handle_async_done(int seek) {
    // The answer to an earlier seek while a later one is on its way: the later one's answer ends
    // the seeking.
    if (seeking_ && seek != seeks_sent_)
        return;
    if (!prerolled_) {
        // Loaded once the duration is known too.
        if (!preroll_answer_pending_) {
            preroll_answer_pending_ = true;
            query_duration_and_seeking();
        }
        return;
    }
    if (seeking_) {
        seeking_ = false;
        emit_position();
    }
    pipeline_->seek_pending = false;
    if (playing_wanted() && !buffering_ && status_ != Status::EndOfMedia)
        pipeline_->set_state(GST_STATE_PLAYING);
}

void GStreamerEngine::finish_loading() {
    prerolled_ = true;
    // playbin3 picks a subtitle track of its own: embedded subtitles stay off until one is
    // chosen, and what was chosen while loading applies now.
    send_stream_selection();
    if (!buffering_)
        set_status(Status::Loaded);
    // A subtitle track chosen while loading was not the one playbin3 prerolled: a flushing
    // seek brings its first cue in as well.
    if (pending_seek_ms_ >= 0 || rate_ != 1.0 || subtitles_wanted_) {
        const qint64 target = std::max<qint64>(pending_seek_ms_, 0);
        const SeekMode mode = pending_seek_ms_ >= 0 ? pending_seek_mode_ : SeekMode::Accurate;
        pending_seek_ms_ = -1;
        send_seek(target, mode);
    }
    if (playing_wanted() && !buffering_)
        pipeline_->set_state(GST_STATE_PLAYING);
    if (play_requested_ && data_came_) {
        play_requested_ = false;
        set_state(State::Playing);
    }
    update_position_timer();
}

void GStreamerEngine::handle_buffering(int percent) {
    emit buffer_progress_changed(percent);
    if (percent < 100) {
        if (!buffering_) {
            buffering_ = true;
            if (playing_wanted() && prerolled_)
                pipeline_->set_state(GST_STATE_PAUSED);
        }
        set_status(playing_wanted() ? Status::Stalled : Status::Buffering);
    } else if (buffering_) {
        buffering_ = false;
        if (prerolled_) {
            set_status(Status::Buffered);
            if (playing_wanted())
                pipeline_->set_state(GST_STATE_PLAYING);
        }
    }
    update_position_timer();
}

void GStreamerEngine::handle_collection(void *data) {
    auto *collection = static_cast<GstStreamCollection *>(data);
    collection_.reset(gst_object_ref(collection), gst_object_unref);
    QList<Stream> video, audio, subtitles;
    const guint count = gst_stream_collection_get_size(collection);
    for (guint i = 0; i < count; ++i) {
        GstStream *stream = gst_stream_collection_get_stream(collection, i);
        const GstStreamType type = gst_stream_get_stream_type(stream);
        Stream entry;
        entry.id = QString::fromUtf8(gst_stream_get_stream_id(stream));
        GstTagList *tags = gst_stream_get_tags(stream);
        GstCaps *caps = gst_stream_get_caps(stream);
        const GstStreamFlags flags = gst_stream_get_stream_flags(stream);
        entry.track.language = gst::tag_string(tags, GST_TAG_LANGUAGE_CODE);
        entry.track.title = gst::tag_string(tags, GST_TAG_TITLE);
        entry.track.codec = gst::codec_name(caps, tags);
        entry.track.is_default = flags & GST_STREAM_FLAG_SELECT;
        // GStreamer 1.22 carries no forced flag on its streams.
        if (caps && !gst_caps_is_empty(caps) && !gst_caps_is_any(caps))
            entry.track.image = g_str_has_prefix(
                gst_structure_get_name(gst_caps_get_structure(caps, 0)), "subpicture/");
        if (tags)
            gst_tag_list_unref(tags);
        if (caps)
            gst_caps_unref(caps);
        if (type & GST_STREAM_TYPE_VIDEO) {
            video.append(entry);
        } else if (type & GST_STREAM_TYPE_AUDIO) {
            entry.track.kind = EngineTrack::Audio;
            audio.append(entry);
        } else if (type & GST_STREAM_TYPE_TEXT) {
            entry.track.kind = EngineTrack::Subtitle;
            subtitles.append(entry);
        }
    }
    auto same = [](const QList<Stream> &a, const QList<Stream> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].id != b[i].id || !(a[i].track == b[i].track))
                return false;
        }
        return true;
    };
    merge_header(audio, subtitles);
    const bool changed = !same(audio, audio_streams_) || !same(subtitles, subtitle_streams_) ||
                         !same(video, video_streams_);
    const bool first =
        subtitle_streams_.isEmpty() && audio_streams_.isEmpty() && video_streams_.isEmpty();
    video_streams_ = video;
    audio_streams_ = audio;
    subtitle_streams_ = subtitles;
    if (!changed)
        return;
    if (subtitles_wanted_ && wanted_subtitle_ >= subtitle_streams_.size()) {
        // A track chosen before the streams were known that the media does not have.
        subtitles_wanted_ = false;
        wanted_subtitle_ = -1;
        active_subtitle_ = -1;
        emit active_tracks_changed();
    }
    if (first && subtitles_wanted_)
        apply_subtitle_choice();
    else if (prerolled_)
        send_stream_selection();
    // The pipeline starts the audio track the player's rule picks (Pipeline::on_select_stream):
    // known before GStreamer confirms it.
    if (active_audio_ < 0 && !audio_streams_.isEmpty()) {
        active_audio_ = SubtitleChoice::automatic_audio_track(audio_tracks());
        emit tracks_changed();
        emit active_tracks_changed();
        return;
    }
    emit tracks_changed();
}

void GStreamerEngine::handle_selected(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    int audio = -1, subtitle = -1;
    bool video = false;
    selected_ids_.clear();
    const guint count = gst_message_streams_selected_get_size(message);
    for (guint i = 0; i < count; ++i) {
        GstStream *stream = gst_message_streams_selected_get_stream(message, i);
        if (!stream)
            continue;
        const QString id = QString::fromUtf8(gst_stream_get_stream_id(stream));
        selected_ids_.append(id);
        for (qsizetype a = 0; a < audio_streams_.size(); ++a) {
            if (audio_streams_[a].id == id)
                audio = int(a);
        }
        for (qsizetype s = 0; s < subtitle_streams_.size(); ++s) {
            if (subtitle_streams_[s].id == id)
                subtitle = int(s);
        }
        if (gst_stream_get_stream_type(stream) & GST_STREAM_TYPE_VIDEO)
            video = true;
        gst_object_unref(stream);
    }
    std::sort(selected_ids_.begin(), selected_ids_.end());
    // A text track left on while subtitles are off is not shown.
    if (!subtitles_wanted_)
        subtitle = -1;
    set_has_video(video);
    if (selection_deferred_)
        send_stream_selection();
    if (selection_pending_) {
        // An earlier selection, still on its way: the chosen one is reported already.
        const int wanted_subtitle = subtitles_wanted_ ? wanted_subtitle_ : -1;
        if ((wanted_audio_ >= 0 && audio != wanted_audio_) || subtitle != wanted_subtitle)
            return;
        selection_pending_ = false;
    }
    if (audio != active_audio_ || subtitle != active_subtitle_) {
        active_audio_ = audio;
        active_subtitle_ = subtitle;
        emit active_tracks_changed();
    }
}

void GStreamerEngine::handle_toc(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    GstToc *toc = nullptr;
    gboolean updated = FALSE;
    gst_message_parse_toc(message, &toc, &updated);
    if (!toc)
        return;
    QList<EngineChapter> chapters;
    // Editions hold the chapters; a chapter's own sub-chapters are not listed.
    std::function<void(GList *)> collect = [&](GList *entries) {
        for (GList *item = entries; item; item = item->next) {
            auto *entry = static_cast<GstTocEntry *>(item->data);
            if (gst_toc_entry_get_entry_type(entry) == GST_TOC_ENTRY_TYPE_CHAPTER) {
                gint64 start = 0, stop = 0;
                EngineChapter chapter;
                if (gst_toc_entry_get_start_stop_times(entry, &start, &stop) && start >= 0)
                    chapter.start_ms = start / GST_MSECOND;
                chapter.title = gst::tag_string(gst_toc_entry_get_tags(entry), GST_TAG_TITLE);
                chapters.append(chapter);
            } else {
                collect(gst_toc_entry_get_sub_entries(entry));
            }
        }
    };
    collect(gst_toc_get_entries(toc));
    gst_toc_unref(toc);
    std::stable_sort(
        chapters.begin(), chapters.end(),
        [](const EngineChapter &a, const EngineChapter &b) { return a.start_ms < b.start_ms; });
    if (chapters != chapters_) {
        chapters_ = chapters;
        emit chapters_changed();
    }
}

EngineStreamInfo GStreamerEngine::stream_info() const {
    EngineStreamInfo info;
    auto *collection = static_cast<GstStreamCollection *>(collection_.get());
    if (!collection)
        return info;
    // The audio stream that plays, else the first one.
    const QString audio_id = active_audio_ >= 0 && active_audio_ < audio_streams_.size()
                                 ? audio_streams_.at(active_audio_).id
                                 : QString();
    bool have_video = false, have_audio = false;
    const guint count = gst_stream_collection_get_size(collection);
    for (guint i = 0; i < count; ++i) {
        GstStream *stream = gst_stream_collection_get_stream(collection, i);
        const GstStreamType type = gst_stream_get_stream_type(stream);
        const bool video = (type & GST_STREAM_TYPE_VIDEO) && !have_video;
        const bool audio =
            (type & GST_STREAM_TYPE_AUDIO) &&
            (audio_id.isEmpty() ? !have_audio : audio_id == gst_stream_get_stream_id(stream));
        if (!video && !audio)
            continue;
        GstCaps *caps = gst_stream_get_caps(stream);
        GstTagList *tags = gst_stream_get_tags(stream);
        if (video) {
            gst::describe_video_stream(caps, tags, info);
            have_video = true;
        } else {
            gst::describe_audio_stream(caps, tags, info);
            have_audio = true;
        }
        if (tags)
            gst_tag_list_unref(tags);
        if (caps)
            gst_caps_unref(caps);
    }
    return info;
}

void GStreamerEngine::handle_tags(void *data) {
    auto *message = static_cast<GstMessage *>(data);
    GstTagList *tags = nullptr;
    gst_message_parse_tag(message, &tags);
    if (!tags)
        return;
    bool changed = false;
    // Most audio files tag their one stream (FLAC, Vorbis, Opus): without a picture, the tags of
    // the stream are the media's, below what the container says of itself.
    const bool global = gst_tag_list_get_scope(tags) == GST_TAG_SCOPE_GLOBAL;
    if (global || video_streams_.isEmpty()) {
        const int count = gst_tag_list_n_tags(tags);
        for (int i = 0; i < count; ++i) {
            const gchar *name = gst_tag_list_nth_tag_name(tags, guint(i));
            const GValue *value = gst_tag_list_get_value_index(tags, name, 0);
            if (!value)
                continue;
            const QVariant variant = gst::to_variant(value);
            const QString key = QString::fromUtf8(name).toLower();
            if (!variant.isValid() || tags_.value(key) == variant)
                continue;
            if (!global && global_tags_.contains(key))
                continue;
            if (global)
                global_tags_.insert(key);
            tags_.insert(key, variant);
            changed = true;
        }
        // The cover, as its encoded bytes.
        const QByteArray cover = gst::cover_picture(tags);
        if (!cover.isEmpty() && tags_.value(QStringLiteral("image")) != cover) {
            tags_.insert(QStringLiteral("image"), cover);
            changed = true;
        }
    }
    gst_tag_list_unref(tags);
    const QVariant track_gain = tags_.value(QStringLiteral("replaygain-track-gain"));
    if (track_gain.isValid())
        pipeline_->set_replay_gain(track_gain.toDouble());
    if (changed)
        emit tags_changed();
}

} // namespace nuvra
