/*
 * Makes still pictures from a local video file for the seek bar. Opening builds a pipeline, links
 * its video stream as the pads appear, and waits until the first frame is prerolled; after that
 * each decode seeks and pulls the new preroll frame. GStreamer's own threads run the pad callbacks
 * and report to the opening thread through two atomic flags, while errors arrive over the
 * pipeline's bus. Both waits are cut into short polls so that they can be cancelled or time out.
 * Closing can be repeated and leaves the decoder ready to be opened again.
 */
#include "engine/frame_previewer.h"
#include "engine/gstreamer_setup.h"

#include <QElapsedTimer>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>

// The seek bar's pictures from a GStreamer pipeline of their own: uridecodebin, then
// videoconvert and videoscale into an appsink that takes small RGB pictures. The pipeline stays
// paused; each picture is a flushing key-frame seek followed by the frame it prerolls.
//
// The demuxer snaps a key-frame seek to the earliest key unit of all its streams, audio frames
// included: a time within one audio frame after a video key frame gives the last frame before
// that key frame (still at or before the time).
namespace nuvra {

namespace {

constexpr qint64 open_timeout_ms = 5000;
constexpr qint64 decode_timeout_ms = 3000;
// The longest single wait in open() and decode(), and so roughly how long a cancellation can go
// unnoticed.
constexpr GstClockTime poll_interval = 20 * GST_MSECOND;

class GStreamerPreviewDecoder : public PreviewDecoder {
public:
    ~GStreamerPreviewDecoder() override { close(); }

    bool open(const QUrl &url, int width, const std::function<bool()> &cancelled) override;
    QImage decode(qint64 time_ms, qint64 *key_ms, const std::function<bool()> &cancelled) override;
    void close() override;

private:
    static gboolean autoplug_continue(GstElement *, GstPad *, GstCaps *caps, gpointer);
    static void pad_added(GstElement *, GstPad *pad, gpointer self);
    static void no_more_pads(GstElement *, gpointer self);
    // False when the bus holds an error.
    bool drain_bus();

    GstElement *pipeline_ = nullptr;
    // convert_ and sink_ are borrowed: once added, the pipeline owns them, and they are valid only
    // as long as pipeline_ is.
    GstElement *convert_ = nullptr;
    GstElement *sink_ = nullptr;
    // Written by the pad callbacks on GStreamer's threads and read by open() on the caller's,
    // hence atomic.
    std::atomic<bool> has_video_{false};
    std::atomic<bool> all_pads_{false};
};

bool is_video(GstCaps *caps) {
    const GstStructure *structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    return structure && g_str_has_prefix(gst_structure_get_name(structure), "video/");
}

// Streams other than video are not decoded at all: they stop at their compressed form.
gboolean GStreamerPreviewDecoder::autoplug_continue(GstElement *, GstPad *, GstCaps *caps,
                                                    gpointer) {
    const GstStructure *structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    // Without caps there is nothing to judge by, so decoding goes on as usual.
    if (!structure)
        return TRUE;
    const gchar *name = gst_structure_get_name(structure);
    // FALSE makes uridecodebin expose the pad as it is, and pad_added() then gives it a fakesink.
    // Containers such as "video/quicktime" or "application/ogg" match none of these prefixes and
    // are still unpacked.
    return !(g_str_has_prefix(name, "audio/") || g_str_has_prefix(name, "text/") ||
             g_str_has_prefix(name, "subpicture/") || g_str_has_prefix(name, "subtitle/") ||
             g_str_has_prefix(name, "application/x-ssa") ||
             g_str_has_prefix(name, "application/x-ass"));
}

// The first video stream goes to the pictures; every other stream into a sink that drops it.
void GStreamerPreviewDecoder::pad_added(GstElement *, GstPad *pad, gpointer data) {
    auto *self = static_cast<GStreamerPreviewDecoder *>(data);
    // A new pad may not have negotiated its caps yet; the query then tells what it could carry.
    // Both calls return a reference that is released below.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const bool video = is_video(caps);
    if (caps)
        gst_caps_unref(caps);
    if (video && !self->has_video_) {
        GstPad *target = gst_element_get_static_pad(self->convert_, "sink");
        if (gst_pad_link(pad, target) == GST_PAD_LINK_OK)
            self->has_video_ = true;
        gst_object_unref(target);
        return;
    }
    GstElement *drop = gst_element_factory_make("fakesink", nullptr);
    if (!drop)
        return;
    // With async off, this sink does not take part in the preroll, so the pipeline's ASYNC_DONE
    // does not wait for data on a dropped stream. With sync off, it discards buffers without
    // waiting for the clock.
    g_object_set(drop, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(self->pipeline_), drop);
    // An element added to a pipeline that is already starting stays in the NULL state until told
    // otherwise, and would take no data.
    gst_element_sync_state_with_parent(drop);
    GstPad *target = gst_element_get_static_pad(drop, "sink");
    gst_pad_link(pad, target);
    gst_object_unref(target);
}

void GStreamerPreviewDecoder::no_more_pads(GstElement *, gpointer data) {
    static_cast<GStreamerPreviewDecoder *>(data)->all_pads_ = true;
}

bool GStreamerPreviewDecoder::drain_bus() {
    bool ok = true;
    GstBus *bus = gst_element_get_bus(pipeline_);
    // Empties the bus even after an error is found, so that old messages neither pile up nor get
    // counted again by the next call.
    while (GstMessage *message = gst_bus_pop(bus)) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            ok = false;
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return ok;
}

bool GStreamerPreviewDecoder::open(const QUrl &url, int width,
                                   const std::function<bool()> &cancelled) {
    // Releases an earlier pipeline first, so the same decoder can be opened for one file after
    // another.
    close();
    if (!url.isLocalFile())
        return false;
    gst::init();

    pipeline_ = gst_pipeline_new("seekbar-preview");
    GstElement *source = gst_element_factory_make("uridecodebin", nullptr);
    convert_ = gst_element_factory_make("videoconvert", nullptr);
    // Turned as the file says (a phone video's rotation), so the preview stands as the film does.
    GstElement *flip = gst_element_factory_make("videoflip", nullptr);
    GstElement *scale = gst_element_factory_make("videoscale", nullptr);
    sink_ = gst_element_factory_make("appsink", nullptr);
    if (!pipeline_ || !source || !convert_ || !flip || !scale || !sink_) {
        // The elements are not in a pipeline yet, so each one that was made is released here. They
        // start with a floating reference; ref_sink takes it over and the unref then frees the
        // element.
        for (GstElement *element : {source, convert_, flip, scale, sink_})
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        convert_ = sink_ = nullptr;
        close();
        return false;
    }
    // The URI has to be percent-encoded: "my film.mkv" is passed as "my%20film.mkv".
    g_object_set(source, "uri", url.toEncoded().constData(), nullptr);
    // Only the width is fixed. With square pixels required, videoscale picks the height that keeps
    // the shape: width 160 gives 160x90 for a 1920x1080 film.
    GstCaps *caps =
        gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", "width", G_TYPE_INT,
                            width, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(sink_, "caps", caps, "sync", FALSE, "enable-last-sample", FALSE, "max-buffers", 1,
                 nullptr);
    gst_caps_unref(caps);
    g_object_set(flip, "video-direction", GST_VIDEO_ORIENTATION_AUTO, nullptr);
    gst_bin_add_many(GST_BIN(pipeline_), source, convert_, flip, scale, sink_, nullptr);
    // The source is not linked here because uridecodebin creates its pads only while it runs;
    // pad_added() joins it to convert_.
    gst_element_link_many(convert_, flip, scale, sink_, nullptr);
    has_video_ = false;
    all_pads_ = false;
    // Connected before the state change, since pads can appear as soon as the pipeline starts.
    g_signal_connect(source, "autoplug-continue", G_CALLBACK(autoplug_continue), this);
    g_signal_connect(source, "pad-added", G_CALLBACK(pad_added), this);
    g_signal_connect(source, "no-more-pads", G_CALLBACK(no_more_pads), this);

    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        close();
        return false;
    }
    // Prerolled: the pipeline is paused on the first frame.
    GstBus *bus = gst_element_get_bus(pipeline_);
    QElapsedTimer waited;
    waited.start();
    bool ok = false;
    while (!cancelled() && waited.elapsed() < open_timeout_ms) {
        // Without video the appsink never gets a frame and ASYNC_DONE would not come, so this
        // saves waiting out the whole timeout.
        if (all_pads_ && !has_video_)
            break; // audio only
        GstMessage *message = gst_bus_timed_pop_filtered(
            bus, poll_interval, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE));
        if (!message)
            continue;
        const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        gst_message_unref(message);
        // Cancellation and timeout leave ok false as well, and each failure ends in close() below.
        ok = !error && has_video_;
        break;
    }
    gst_object_unref(bus);
    if (!ok)
        close();
    return ok;
}

QImage GStreamerPreviewDecoder::decode(qint64 time_ms, qint64 *key_ms,
                                       const std::function<bool()> &cancelled) {
    // Errors left on the bus since the last call are noticed before a new seek is tried.
    if (!pipeline_ || !drain_bus())
        return QImage();
    const auto flags =
        GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE);
    // A negative time is raised to 0, because GstClockTime is unsigned and would wrap to a huge
    // value. 1500 ms becomes 1,500,000,000 ns. The flush also discards the previous preroll frame,
    // so the pull below waits for the new one.
    if (!gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, flags,
                                 GstClockTime(qMax<qint64>(0, time_ms)) * GST_MSECOND))
        return QImage();
    QElapsedTimer waited;
    waited.start();
    GstSample *sample = nullptr;
    while (!sample && !cancelled() && waited.elapsed() < decode_timeout_ms) {
        sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink_), poll_interval);
        // An error ends the wait at once instead of letting it run to the timeout.
        if (!sample && !drain_bus())
            break;
    }
    if (!sample)
        return QImage();

    QImage image;
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // The view only wraps the mapped buffer, so it must be copied before the unmap. The stride
        // is passed because rows are padded to four bytes: 161 RGB pixels take 483 bytes in a row
        // of 484.
        const QImage view(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                          GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_RGB888);
        image = view.copy();
        gst_buffer_unmap(buffer, &map);
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        const GstSegment *segment = gst_sample_get_segment(sample);
        // key_ms receives the time of the frame really shown, which can lie well before time_ms.
        // It is left untouched when the buffer has no timestamp or no picture came.
        if (GST_CLOCK_TIME_IS_VALID(pts)) {
            const guint64 stream_time =
                segment ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts) : pts;
            *key_ms = GST_CLOCK_TIME_IS_VALID(stream_time) ? qint64(stream_time / GST_MSECOND)
                                                           : qint64(pts / GST_MSECOND);
        }
    }
    gst_sample_unref(sample);
    return image;
}

void GStreamerPreviewDecoder::close() {
    if (!pipeline_)
        return;
    // Going to NULL stops the streaming threads, so no pad callback can use this object
    // afterwards. It must come before the unref, which also frees the elements inside the
    // pipeline.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
    pipeline_ = convert_ = sink_ = nullptr;
}

} // namespace

// The decoder starts without a pipeline; until open() succeeds, decode() returns a null image.
std::unique_ptr<PreviewDecoder> create_preview_decoder() {
    return std::make_unique<GStreamerPreviewDecoder>();
}

} // namespace nuvra
