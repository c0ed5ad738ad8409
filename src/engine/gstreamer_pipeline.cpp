#include "engine/gstreamer_pipeline.h"

#include "engine/gstreamer_convert.h"
#include "engine/gstreamer_file_feed.h"
#include "engine/gstreamer_wav_times.h"
#include "subtitles/subtitle_choice.h"

#include <QThread>

#include <gst/pbutils/pbutils.h>
#include <gst/tag/tag.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace nuvra {

namespace {

// libav's video decoders run a thread a core by default, each with pictures of its own. Playing
// a 1080p H.264 film in the window on a 15-core machine, the process peaked at 277 MiB with eight
// threads, 209 MiB with four and 183 MiB with two (mpv's X11 output: 230 MiB), at the same CPU.
// Four decode a 40 Mbit/s 4K H.264 film at about 90 frames a second here, 1080p at 260.
constexpr int max_decoder_threads = 4;

// The raw formats the video widget draws itself, so that caps negotiation needs no conversion
// for what decoders usually give.
const char video_caps[] = "video/x-raw, format=(string){ I420, YV12, NV12, NV21, Y42B, I420_10LE, "
                          "P010_10LE, UYVY, YUY2, GRAY8, BGRx, RGBx, BGRA, RGBA, xRGB, ARGB, "
                          "xBGR, ABGR }";
// Every subtitle track the file carries must be taken here: decodebin3 refuses a stream, and the
// demuxer then stops the whole file, when no decoder makes something this sink takes. Text comes
// plain or with Pango markup, or as TTML's text with its layout in a meta (taken as text); the
// pictures of image tracks are taken and let go.
const char text_caps[] = "text/x-raw(ANY); subpicture/x-pgs; subpicture/x-dvd; subpicture/x-dvb";
// Frames for the raster paint engine: 32-bit RGB, square pixels.
const char rgb_caps[] = "video/x-raw, format=(string)BGRx, pixel-aspect-ratio=(fraction)1/1";

// playbin3's "flags": video, audio, text, soft volume, buffering (a stream's fill level is reported
// while it loads and whenever it runs low). The deinterlacer is the video filter's.
constexpr guint playbin_flags = 0x1 | 0x2 | 0x4 | 0x10 | 0x100;

// A bus message kept alive until the GUI thread has handled it (or dropped the call).
using MessageRef = std::shared_ptr<GstMessage>;
MessageRef keep(GstMessage *message) {
    return MessageRef(gst_message_ref(message), [](GstMessage *m) { gst_message_unref(m); });
}

// A bin that runs its elements one after the other; those GStreamer lacks (null) are left out.
GstElement *chain_bin(const char *name, std::initializer_list<GstElement *> elements) {
    GstElement *bin = gst_bin_new(name);
    GstElement *first = nullptr;
    GstElement *last = nullptr;
    for (GstElement *element : elements) {
        if (!element)
            continue;
        gst_bin_add(GST_BIN(bin), element);
        if (last)
            gst_element_link(last, element);
        else
            first = element;
        last = element;
    }
    if (!first) {
        GstElement *identity = gst_element_factory_make("identity", nullptr);
        gst_bin_add(GST_BIN(bin), identity);
        first = last = identity;
    }
    GstPad *sink = gst_element_get_static_pad(first, "sink");
    GstPad *src = gst_element_get_static_pad(last, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", sink));
    gst_element_add_pad(bin, gst_ghost_pad_new("src", src));
    gst_object_unref(sink);
    gst_object_unref(src);
    return bin;
}

// The scaler's threads for frames of 720p and more (read or written), at most one a core: 1080p
// to a 1280x720 window takes about 9 ms a frame on one. Smaller frames take one thread, which
// saves starting and ending three more with each media.
constexpr int max_scaler_threads = 4;
constexpr int threaded_scale_pixels = 1280 * 720;

GstElement *make(const char *factory, const char *name = nullptr) {
    return gst_element_factory_make(factory, name);
}

// The video sink's bin: `elements` linked in a row, the first one's sink pad as the bin's; null
// when one is missing.
GstElement *sink_bin(const char *name, std::initializer_list<GstElement *> elements) {
    GstElement *bin = gst_bin_new(name);
    bool complete = true;
    GstElement *last = nullptr;
    for (GstElement *element : elements) {
        if (!element) {
            complete = false;
            continue;
        }
        gst_bin_add(GST_BIN(bin), element);
        if (last && !gst_element_link(last, element))
            complete = false;
        last = element;
    }
    if (!complete) {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    GstPad *pad = gst_element_get_static_pad(*elements.begin(), "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    return bin;
}

} // namespace

void GStreamerEngine::Pipeline::connect_selection(GstElement *decodebin, gpointer pipeline) {
    if (!g_object_get_data(G_OBJECT(decodebin), "nuvra-selection")) {
        g_object_set_data(G_OBJECT(decodebin), "nuvra-selection", pipeline);
        g_signal_connect(decodebin, "select-stream", G_CALLBACK(&Pipeline::on_select_stream),
                         pipeline);
    }
}

GstElement *GStreamerEngine::Pipeline::make_audio_filter() {
    // scaletempo keeps the pitch at other speeds (passing the sound through at 1.0); it, the
    // equaliser and the ReplayGain elements take floating-point samples.
    preamp = gst_element_factory_make("volume", "nuvra-preamp");
    equalizer = gst_element_factory_make("equalizer-10bands", "nuvra-equalizer");
    replay_gain = gst_element_factory_make("rgvolume", "nuvra-replay-gain");
    replay_gain_undo =
        replay_gain ? gst_element_factory_make("volume", "nuvra-replay-gain-undo") : nullptr;
    limiter = gst_element_factory_make("rglimiter", "nuvra-limiter");
    if (replay_gain) {
        // Each track by its own gain: a playlist mixes albums.
        g_object_set(replay_gain, "album-mode", FALSE, nullptr);
        g_signal_connect(replay_gain, "notify::target-gain", G_CALLBACK(&Pipeline::on_replay_gain),
                         this);
    }
    if (limiter)
        g_object_set(limiter, "enabled", FALSE, nullptr);
    return chain_bin("nuvra-audio-filter", {gst_element_factory_make("audioconvert", nullptr),
                                            gst_element_factory_make("scaletempo", nullptr), preamp,
                                            equalizer, replay_gain, replay_gain_undo, limiter,
                                            gst_element_factory_make("audioconvert", nullptr)});
}

GstElement *GStreamerEngine::Pipeline::make_video_filter() {
    // The deinterlacer reads the stream's caps and buffer flags: progressive frames pass through
    // untouched unless it is told to deinterlace everything. videobalance (passing the picture
    // through while nothing is adjusted) takes 8-bit formats only, hence the conversion.
    deinterlacer = gst_element_factory_make("deinterlace", nullptr);
    balance = gst_element_factory_make("videobalance", "nuvra-balance");
    // videoflip then turns and mirrors the picture as the stream's orientation tag says (a phone
    // video's rotation, an MP4's display matrix), so that the frames, the screenshots and the
    // paused picture are upright alike; with nothing to turn it passes frames through, as does
    // the videoconvert before it unless the frames come in a format videobalance or videoflip
    // cannot take.
    GstElement *flip = gst_element_factory_make("videoflip", nullptr);
    if (flip)
        g_object_set(flip, "video-direction", GST_VIDEO_ORIENTATION_AUTO, nullptr);
    return chain_bin(
        "nuvra-video-filter",
        {deinterlacer, gst_element_factory_make("videoconvert", nullptr), balance, flip});
}

void GStreamerEngine::Pipeline::set_deinterlace(MediaEngine::Deinterlace mode) const {
    if (!deinterlacer)
        return;
    // deinterlace's "mode": 0 auto, 1 interlaced (always), 2 disabled.
    const int value = mode == MediaEngine::Deinterlace::On    ? 1
                      : mode == MediaEngine::Deinterlace::Off ? 2
                                                              : 0;
    g_object_set(deinterlacer, "mode", value, nullptr);
}

gint GStreamerEngine::Pipeline::on_select_stream(GstElement *, GstStreamCollection *collection,
                                                 GstStream *stream, gpointer data) {
    // Runs on a streaming thread. Once the engine chose streams itself, its choice stands.
    auto *self = static_cast<Pipeline *>(data);
    if (self->selection_sent.load())
        return -1;
    const GstStreamType type = gst_stream_get_stream_type(stream);
    // Subtitles start when the window chooses them.
    if (!(type & (GST_STREAM_TYPE_VIDEO | GST_STREAM_TYPE_AUDIO)))
        return 0;
    QList<EngineTrack> audio;
    GstStream *chosen_video = nullptr;
    int index = -1;
    const guint count = gst_stream_collection_get_size(collection);
    for (guint i = 0; i < count; ++i) {
        GstStream *other = gst_stream_collection_get_stream(collection, i);
        const GstStreamType other_type = gst_stream_get_stream_type(other);
        if ((other_type & GST_STREAM_TYPE_VIDEO) && !chosen_video)
            chosen_video = other;
        if (other_type & GST_STREAM_TYPE_AUDIO) {
            if (other == stream)
                index = int(audio.size());
            EngineTrack track;
            track.is_default = gst_stream_get_stream_flags(other) & GST_STREAM_FLAG_SELECT;
            audio.append(track);
        }
    }
    if (type & GST_STREAM_TYPE_VIDEO)
        return stream == chosen_video ? 1 : 0;
    return index == SubtitleChoice::automatic_audio_track(audio) ? 1 : 0;
}

void GStreamerEngine::Pipeline::make_video_sink() {
    // The frames reach the appsink through a converter and scaler that passes them through for
    // the GPU's presentation, and scales and converts them to the window's device pixels on
    // these threads for the raster one (update_output_caps).
    video_scaler = make("videoconvertscale");
    if (!video_scaler)
        video_scaler = make("videoconvert"); // without a scaler: at least the colours
    if (video_scaler &&
        g_object_class_find_property(G_OBJECT_GET_CLASS(video_scaler), "add-borders"))
        g_object_set(video_scaler, "add-borders", FALSE, nullptr);
    video_caps_filter = make("capsfilter");
    video_appsink = make("appsink", "nuvra-video");
    if (video_appsink) {
        g_object_set(video_appsink, "sync", TRUE, "max-buffers", 2, "drop", TRUE,
                     "enable-last-sample", FALSE, "qos", TRUE, nullptr);
        GstAppSinkCallbacks video_callbacks;
        std::memset(&video_callbacks, 0, sizeof(video_callbacks));
        video_callbacks.new_preroll = &Pipeline::on_video_preroll;
        video_callbacks.new_sample = &Pipeline::on_video_sample;
        gst_app_sink_set_callbacks(GST_APP_SINK(video_appsink), &video_callbacks, this, nullptr);
    }
    // The elements stay alive with the bin; the pointers are only used while it is.
    video_sink = sink_bin("nuvra-video-sink", {video_scaler, video_caps_filter, video_appsink});
    if (!video_sink)
        return;
    gst_object_ref_sink(video_sink);
    update_output_caps();
    GstPad *pad = gst_element_get_static_pad(video_scaler, "sink");
    gst_pad_add_probe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &Pipeline::on_decoded, this, nullptr);
    gst_object_unref(pad);
}

GstPadProbeReturn GStreamerEngine::Pipeline::on_decoded(GstPad *, GstPadProbeInfo *info,
                                                        gpointer data) {
    auto *self = static_cast<Pipeline *>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        if (self->output_size_changed.exchange(false))
            self->update_output_caps();
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstCaps *caps = nullptr;
        {
            QMutexLocker lock(&self->caps_mutex);
            if (self->decoded_caps)
                caps = gst_caps_ref(self->decoded_caps);
        }
        // A reference, not a copy: the decoder's buffer goes back to it one frame later.
        GstSample *sample = gst_sample_new(buffer, caps, nullptr, nullptr);
        if (caps)
            gst_caps_unref(caps);
        QMutexLocker lock(&self->frame_mutex);
        std::swap(sample, self->decoded_sample);
        lock.unlock();
        if (sample)
            gst_sample_unref(sample);
        return GST_PAD_PROBE_OK;
    }
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstVideoInfo video;
    if (!caps || !gst_video_info_from_caps(&video, caps))
        return GST_PAD_PROBE_OK;
    // What the stream leaves out of its colours is filled in before anything converts them.
    if (gst::complete_colorimetry(video, caps)) {
        GstCaps *completed = gst_video_info_to_caps(&video);
        GstEvent *replaced = gst_event_new_caps(completed);
        gst_caps_unref(completed);
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = replaced;
        gst_event_parse_caps(replaced, &caps);
    }
    {
        QMutexLocker lock(&self->caps_mutex);
        gst_caps_replace(&self->decoded_caps, caps);
    }
    self->update_output_caps();
    EngineVideoShape shape;
    shape.frame = QSize(GST_VIDEO_INFO_WIDTH(&video), GST_VIDEO_INFO_HEIGHT(&video));
    if (GST_VIDEO_INFO_PAR_N(&video) > 0 && GST_VIDEO_INFO_PAR_D(&video) > 0)
        shape.pixel_aspect = qreal(GST_VIDEO_INFO_PAR_N(&video)) / GST_VIDEO_INFO_PAR_D(&video);
    self->post([shape](GStreamerEngine *owner) { owner->set_video_shape(shape); });
    return GST_PAD_PROBE_OK;
}

void GStreamerEngine::Pipeline::update_output_caps() {
    if (!video_caps_filter)
        return;
    GstCaps *caps = nullptr;
    int pixels = 0;
    {
        QMutexLocker lock(&caps_mutex);
        GstVideoInfo decoded;
        const bool known = decoded_caps && gst_video_info_from_caps(&decoded, decoded_caps);
        if (known)
            pixels = GST_VIDEO_INFO_WIDTH(&decoded) * GST_VIDEO_INFO_HEIGHT(&decoded);
        pixels = std::max(pixels, output_size.width() * output_size.height());
        if (output_size.isValid() && !output_size.isEmpty()) {
            // Fitted here too: the first frames come before the window knows the shape.
            const QSize size = known ? gst::fitted_size(decoded, output_size) : output_size;
            caps = gst_caps_from_string(rgb_caps);
            gst_caps_set_simple(caps, "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT,
                                size.height(), nullptr);
        } else if (known && !gst::qt_converts_colours_right(decoded)) {
            // Converted here at the decoded size and shape, with the stream's own matrix.
            caps = gst_caps_from_string("video/x-raw, format=(string)BGRx");
        } else {
            caps = gst_caps_from_string(video_caps);
        }
    }
    // Read by the scaler when it next negotiates, as the caps change makes it do.
    if (video_scaler && g_object_class_find_property(G_OBJECT_GET_CLASS(video_scaler), "n-threads"))
        g_object_set(video_scaler, "n-threads",
                     guint(pixels >= threaded_scale_pixels
                               ? std::clamp(QThread::idealThreadCount(), 1, max_scaler_threads)
                               : 1),
                     nullptr);
    g_object_set(video_caps_filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

void GStreamerEngine::Pipeline::set_output_size(const QSize &size) {
    {
        QMutexLocker lock(&caps_mutex);
        if (output_size == size)
            return;
        output_size = size;
    }
    // Applied on the streaming thread before the next frame reaches the scaler, which then
    // renegotiates; caps changed under a negotiation in flight could refuse it (a stream error).
    output_size_changed = true;
}

GstSample *GStreamerEngine::Pipeline::ref_decoded_sample() {
    QMutexLocker lock(&frame_mutex);
    return decoded_sample ? gst_sample_ref(decoded_sample) : nullptr;
}

GStreamerEngine::Pipeline::Pipeline(GStreamerEngine *owner, const QSize &output_size)
    : engine(owner), output_size(output_size) {
    playbin = gst_element_factory_make("playbin3", nullptr);
    if (!playbin)
        return;
    gst_object_ref_sink(playbin);

    make_video_sink();

    text_sink = gst_element_factory_make("appsink", "nuvra-text");
    gst_object_ref_sink(text_sink);
    GstCaps *caps = gst_caps_from_string(text_caps);
    g_object_set(text_sink, "caps", caps, "sync", TRUE, "async", FALSE, "enable-last-sample", FALSE,
                 nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks text_callbacks;
    std::memset(&text_callbacks, 0, sizeof(text_callbacks));
    text_callbacks.new_sample = &Pipeline::on_text_sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(text_sink), &text_callbacks, this, nullptr);

    // A stream plays once two seconds of it are in (playbin3's five seconds is a long wait for a
    // slow stream, and the fill level then moves slowly).
    g_object_set(playbin, "video-sink", video_sink, "text-sink", text_sink, "flags", playbin_flags,
                 "buffer-duration", gint64(2 * GST_SECOND), "audio-filter", make_audio_filter(),
                 "video-filter", make_video_filter(), nullptr);

    g_signal_connect(playbin, "deep-element-added", G_CALLBACK(&Pipeline::on_element_added), this);
    g_signal_connect(playbin, "source-setup", G_CALLBACK(&Pipeline::on_source_setup), this);
    g_signal_connect(playbin, "deep-element-added", G_CALLBACK(&Pipeline::on_sink_added), this);
    g_signal_connect(playbin, "about-to-finish", G_CALLBACK(&Pipeline::on_about_to_finish), this);
    // playbin3 makes its decodebin3 when it is made itself, before anything could watch for it.
    GstIterator *children = gst_bin_iterate_recurse(GST_BIN(playbin));
    GValue child = G_VALUE_INIT;
    while (gst_iterator_next(children, &child) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&child));
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && std::strcmp(GST_OBJECT_NAME(factory), "decodebin3") == 0)
            connect_selection(element, this);
        g_value_reset(&child);
    }
    g_value_unset(&child);
    gst_iterator_free(children);

    GstBus *bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(bus, &Pipeline::on_bus_message, this, nullptr);
    gst_object_unref(bus);
    worker = std::thread(&Pipeline::work, this);
}

namespace {

double linear_gain(double db) {
    return std::pow(10.0, db / 20.0);
}

} // namespace

void GStreamerEngine::Pipeline::set_equalizer(const Equalizer &settings) const {
    const bool on = settings.enabled;
    if (preamp)
        g_object_set(preamp, "volume", on ? linear_gain(settings.preamp_db) : 1.0, nullptr);
    if (!equalizer)
        return;
    for (int band = 0; band < equalizer_band_count; ++band) {
        const QByteArray name = "band" + QByteArray::number(band);
        g_object_set(equalizer, name.constData(), on ? settings.gains_db[size_t(band)] : 0.0,
                     nullptr);
    }
}

void GStreamerEngine::Pipeline::set_levelling(bool on) {
    levelling = on;
    if (limiter)
        g_object_set(limiter, "enabled", gboolean(on), nullptr);
    follow_replay_gain();
}

void GStreamerEngine::Pipeline::set_replay_gain(double track_gain_db) const {
    if (replay_gain)
        g_object_set(replay_gain, "fallback-gain", track_gain_db, nullptr);
}

void GStreamerEngine::Pipeline::follow_replay_gain() const {
    if (!replay_gain || !replay_gain_undo)
        return;
    gdouble target = 0.0;
    g_object_get(replay_gain, "target-gain", &target, nullptr);
    g_object_set(replay_gain_undo, "volume", levelling.load() ? 1.0 : linear_gain(-target),
                 nullptr);
}

void GStreamerEngine::Pipeline::on_replay_gain(GObject *, GParamSpec *, gpointer data) {
    // On a streaming thread, as the media's ReplayGain tags come.
    static_cast<Pipeline *>(data)->follow_replay_gain();
}

void GStreamerEngine::Pipeline::set_picture(const PictureAdjustments &adjustments) const {
    if (!balance)
        return;
    const PictureAdjustments values = adjustments.clamped();
    g_object_set(balance, "brightness", values.brightness / 100.0, "contrast",
                 1.0 + values.contrast / 100.0, "saturation", 1.0 + values.saturation / 100.0,
                 "hue", values.hue / 100.0, nullptr);
}

void GStreamerEngine::Pipeline::on_element_added(GstBin *, GstBin *, GstElement *element,
                                                 gpointer data) {
    // Elements playbin3 makes for a media, set before they start.
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory)
        return;
    const char *name = GST_OBJECT_NAME(factory);
    if (std::strcmp(name, "urisourcebin") == 0) {
        // playbin3 1.22 has its source split a file into its streams and hands decodebin3 each
        // one on an input of its own. When one of them ends before another has passed its first
        // buffer (a short file, a busy machine), decodebin3 forgets the ended stream's input but
        // not its pass-through element, and stopping the pipeline then dereferences the
        // forgotten input: a crash in the stopping thread. decodebin3 splitting the file itself
        // has no such inputs. A media of one stream has no other to end first, and gapless
        // playback needs the source to split it (playbin3 1.22 stalls at the change otherwise).
        const bool split = static_cast<Pipeline *>(data)->source_splits.load();
        g_object_set(element, "parse-streams", gboolean(split), nullptr);
    } else if (std::strcmp(name, "matroskademux") == 0) {
        g_signal_connect(element, "pad-added", G_CALLBACK(&Pipeline::on_demuxer_pad), data);
    } else if (std::strcmp(name, "wavparse") == 0) {
        gst::correct_wav_times(element);
    } else if (std::strcmp(name, "decodebin3") == 0) {
        connect_selection(element, data);
    } else if (std::strncmp(name, "avdec_", 6) == 0 &&
               g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads") &&
               QThread::idealThreadCount() > max_decoder_threads) {
        g_object_set(element, "max-threads", max_decoder_threads, nullptr);
    }
}

void GStreamerEngine::Pipeline::on_source_setup(GstElement *, GstElement *source, gpointer data) {
    auto *self = static_cast<Pipeline *>(data);
    GstElementFactory *factory = gst_element_get_factory(source);
    if (self->feed_start >= 0 && factory && std::strcmp(GST_OBJECT_NAME(factory), "appsrc") == 0)
        gst::feed_from_file(source, self->feed_path, self->feed_start);
    GstPad *pad = gst_element_get_static_pad(source, "src");
    if (!pad)
        return;
    gst_pad_add_probe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad *, GstPadProbeInfo *, gpointer data) {
            static_cast<Pipeline *>(data)->source_delivered = true;
            return GST_PAD_PROBE_REMOVE;
        },
        data, nullptr);
    // Every buffer read counts as progress, pulled (a local file) or pushed (a stream).
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_PUSH |
                                      GST_PAD_PROBE_TYPE_PULL),
                      &Pipeline::on_source_data, data, nullptr);
    gst_object_unref(pad);
}

void GStreamerEngine::Pipeline::run(const char *what, std::function<void()> job) {
    if (!playbin)
        return;
    {
        std::lock_guard<std::mutex> lock(jobs_mutex);
        if (closing)
            return;
        jobs.emplace_back(what, std::move(job));
    }
    jobs_ready.notify_one();
}

void GStreamerEngine::Pipeline::set_state(GstState state) {
    run("changing its state", [this, state] { gst_element_set_state(playbin, state); });
}

void GStreamerEngine::Pipeline::read_header(std::function<void()> read) {
    if (playbin && !header_reader.joinable())
        header_reader = std::thread(std::move(read));
}

void GStreamerEngine::Pipeline::retire() {
    {
        QMutexLocker lock(&owner_mutex);
        engine = nullptr;
    }
    deliver_frames = false;
    if (!playbin) {
        gone = true;
        return;
    }
    close_next();
    {
        std::lock_guard<std::mutex> lock(jobs_mutex);
        closing = true;
        jobs.clear();
    }
    jobs_ready.notify_one();
}

QString GStreamerEngine::Pipeline::doing() const {
    std::lock_guard<std::mutex> lock(jobs_mutex);
    return QString::fromUtf8(current_job);
}

void GStreamerEngine::Pipeline::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(jobs_mutex);
            current_job = "waiting for a call";
            jobs_ready.wait(lock, [this] { return closing || !jobs.empty(); });
            if (jobs.empty())
                break;
            current_job = jobs.front().first;
            job = std::move(jobs.front().second);
            jobs.pop_front();
        }
        job();
    }
    {
        std::lock_guard<std::mutex> lock(jobs_mutex);
        current_job = "stopping";
    }
    stop_and_free();
    if (header_reader.joinable()) {
        {
            std::lock_guard<std::mutex> lock(jobs_mutex);
            current_job = "waiting for the header read";
        }
        header_reader.join();
    }
    gone = true;
}

void GStreamerEngine::Pipeline::stop_and_free() {
    release_hold();
    gst_element_set_state(playbin, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(playbin);
    if (video_sink)
        gst_object_unref(video_sink);
    gst_object_unref(text_sink);
    if (decoded_sample)
        gst_sample_unref(decoded_sample);
    if (decoded_caps)
        gst_caps_unref(decoded_caps);
}

GStreamerEngine::Pipeline::~Pipeline() {
    if (!worker.joinable())
        return;
    retire();
    worker.join();
}

GstPadProbeReturn GStreamerEngine::Pipeline::on_source_data(GstPad *, GstPadProbeInfo *,
                                                            gpointer data) {
    ++static_cast<Pipeline *>(data)->activity;
    return GST_PAD_PROBE_OK;
}

void GStreamerEngine::Pipeline::on_sink_added(GstBin *, GstBin *, GstElement *element,
                                              gpointer data) {
    // The sound output, whichever it is (the sound server's, or a fake one when there is none);
    // the video sink is the engine's own and says itself when a frame comes, and a cue is
    // neither a frame nor sound.
    auto *self = static_cast<Pipeline *>(data);
    if (GST_IS_BIN(element) || !GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK) ||
        element == self->video_sink || element == self->video_appsink || element == self->text_sink)
        return;
    if (GstPad *pad = gst_element_get_static_pad(element, "sink")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &Pipeline::on_sink_data, data, nullptr);
        gst_object_unref(pad);
    }
}

GstPadProbeReturn GStreamerEngine::Pipeline::on_sink_data(GstPad *, GstPadProbeInfo *,
                                                          gpointer data) {
    static_cast<Pipeline *>(data)->data_reached_sink();
    return GST_PAD_PROBE_OK;
}

void GStreamerEngine::Pipeline::data_reached_sink() {
    ++activity;
    if (!data_came.exchange(true))
        post([](GStreamerEngine *owner) { owner->handle_first_data(); });
}

GstBusSyncReply GStreamerEngine::Pipeline::on_bus_message(GstBus *, GstMessage *message,
                                                          gpointer data) {
    // A sync handler that drops a message owns it: unless it is let go here, the message and the
    // element that posted it (a decoder with its buffer pool) outlive the media.
    auto *self = static_cast<Pipeline *>(data);
    ++self->activity;
    bool wanted = false;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_STATE_CHANGED:
    case GST_MESSAGE_STREAM_START:
        wanted = GST_MESSAGE_SRC(message) == GST_OBJECT(self->playbin);
        break;
    case GST_MESSAGE_STREAM_COLLECTION:
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_DURATION_CHANGED:
    case GST_MESSAGE_BUFFERING:
    case GST_MESSAGE_STREAMS_SELECTED:
    case GST_MESSAGE_TOC:
    case GST_MESSAGE_TAG:
    case GST_MESSAGE_STEP_DONE:
        wanted = true;
        break;
    case GST_MESSAGE_ELEMENT:
        if (gst_is_missing_plugin_message(message))
            self->plugin_missing = true;
        break;
    default:
        break;
    }
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE) {
        const int seek = self->seeks_made.load();
        self->post([seek](GStreamerEngine *engine) { engine->handle_async_done(seek); });
    } else if (wanted) {
        MessageRef kept = keep(message);
        self->post([kept](GStreamerEngine *engine) { engine->handle_message(kept.get()); });
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

GstFlowReturn GStreamerEngine::Pipeline::on_video_preroll(GstAppSink *sink, gpointer data) {
    auto *self = static_cast<Pipeline *>(data);
    GstSample *sample = gst_app_sink_pull_preroll(sink);
    if (sample) {
        // Played on, the held frame comes again as a sample.
        if (self->hold_preroll.exchange(false)) {
            QMutexLocker lock(&self->frame_mutex);
            if (self->held_sample)
                gst_sample_unref(self->held_sample);
            self->held_sample = sample;
            return GST_FLOW_OK;
        }
        self->take_video_sample(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

GstFlowReturn GStreamerEngine::Pipeline::on_video_sample(GstAppSink *sink, gpointer data) {
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (sample) {
        static_cast<Pipeline *>(data)->take_video_sample(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

GstSample *GStreamerEngine::Pipeline::take_held_sample() {
    QMutexLocker lock(&frame_mutex);
    GstSample *sample = held_sample;
    held_sample = nullptr;
    return sample;
}

void GStreamerEngine::Pipeline::release_hold() {
    hold_preroll = false;
    if (GstSample *sample = take_held_sample())
        gst_sample_unref(sample);
}

void GStreamerEngine::Pipeline::take_video_sample(GstSample *sample) {
    data_reached_sink();
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    const GstSegment *segment = gst_sample_get_segment(sample);
    if (buffer && segment && GST_BUFFER_PTS_IS_VALID(buffer)) {
        const GstClockTime time =
            gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (GST_CLOCK_TIME_IS_VALID(time))
            shown_frame_ns = qint64(time);
    }
    if (GstCaps *caps = gst_sample_get_caps(sample)) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, caps) && GST_VIDEO_INFO_FPS_N(&info) > 0)
            frame_duration_ns = qint64(gst_util_uint64_scale_int(
                GST_SECOND, GST_VIDEO_INFO_FPS_D(&info), GST_VIDEO_INFO_FPS_N(&info)));
    }
    if (!deliver_frames.load())
        return;
    QVideoFrame frame = gst::to_video_frame(sample);
    if (!frame.isValid())
        return;
    QMutexLocker lock(&frame_mutex);
    pending_frame = std::move(frame);
    if (frame_call_pending)
        return;
    frame_call_pending = true;
    post([](GStreamerEngine *owner) { owner->show_latest_frame(); });
}

GstFlowReturn GStreamerEngine::Pipeline::on_text_sample(GstAppSink *sink, gpointer data) {
    auto *self = static_cast<Pipeline *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    const GstSegment *segment = gst_sample_get_segment(sample);
    GstCaps *sample_caps = gst_sample_get_caps(sample);
    const bool text = !sample_caps || gst_caps_is_empty(sample_caps) ||
                      gst_structure_has_name(gst_caps_get_structure(sample_caps, 0), "text/x-raw");
    if (text && buffer && GST_BUFFER_PTS_IS_VALID(buffer)) {
        GstClockTime start = GST_BUFFER_PTS(buffer);
        if (segment && segment->format == GST_FORMAT_TIME) {
            const GstClockTime stream = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, start);
            if (GST_CLOCK_TIME_IS_VALID(stream))
                start = stream;
        }
        const qint64 start_ms = qint64(start / GST_MSECOND);
        const qint64 end_ms = GST_BUFFER_DURATION_IS_VALID(buffer)
                                  ? qint64((start + GST_BUFFER_DURATION(buffer)) / GST_MSECOND)
                                  : -1;
        QString text;
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            text = QString::fromUtf8(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
            gst_buffer_unmap(buffer, &map);
        }
        bool markup = true;
        if (GstCaps *caps = gst_sample_get_caps(sample)) {
            const char *format =
                gst_structure_get_string(gst_caps_get_structure(caps, 0), "format");
            markup = !format || std::strcmp(format, "utf8") != 0;
        }
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')) ||
               text.endsWith(QChar(0)))
            text.chop(1);
        if (markup)
            text = gst::simple_markup(text);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        self->post([start_ms, end_ms, text](GStreamerEngine *owner) {
            owner->show_cue(start_ms, end_ms, text);
        });
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace nuvra
