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

// The sink pointer is used on the GUI thread alone; the streaming thread sees just the atomic
// flag. A null sink stops the frame copies.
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
        // The lock covers just the taking of the frame, so the streaming thread can store the next
        // one while this one is being drawn. The flag is lowered in the same locked step: a frame
        // stored afterwards queues its own call and is not left waiting.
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

// Pauses and goes back to the start while the media stays open, so play can start again without
// loading. With no usable media just the state is set, as there is nothing to seek in.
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

// Like the setters below, it emits on a real change and stores the value first, so a receiver that
// reads it back sees the new one.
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

// Call it after a change to state_, prerolled_ or buffering_. It leaves a running timer alone,
// because a restart would put off its next tick.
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
    // Read before the call, because position() itself overwrites last_position_ms_; read
    // afterwards, the two would be equal and no signal would be sent.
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

} // namespace nuvra
