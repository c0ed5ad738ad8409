#pragma once

#include "engine/gstreamer_engine.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QVideoFrame>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <future>
#include <memory>

namespace nuvra {

// One media's playbin3 with its sinks, and the hand-over of what GStreamer's threads report to the
// engine on the GUI thread.
struct GStreamerEngine::Pipeline {
    // The engine the threads report to, null once the engine let the pipeline go: what they hand
    // over is posted under the lock, so the engine never gets a call after letting go.
    QMutex owner_mutex;
    GStreamerEngine *engine = nullptr;
    GstElement *playbin = nullptr;
    GstElement *video_sink = nullptr;
    GstElement *text_sink = nullptr;
    // Raised after every media change, so that what the threads of the previous media still
    // hand over is dropped.
    std::atomic<int> generation{0};
    std::atomic<bool> deliver_frames{false};
    // Set by a pause while playing: the sink prerolls on the frame after the one on screen, which
    // is held back (held_sample, under frame_mutex), so the picture stands where the user paused
    // it; a step forward shows it.
    std::atomic<bool> hold_preroll{false};
    GstSample *held_sample = nullptr;
    // The held frame, for the caller to unref; null when none is held.
    GstSample *take_held_sample();
    void release_hold();
    bool text_sink_attached = true;
    std::atomic<qint64> frame_duration_ns{0};
    // A stream's source has passed data on: a failure from then on is a broken connection, not an
    // unreachable server.
    std::atomic<bool> source_delivered{false};

    // The latest frame not yet shown: a newer one replaces it, so frames never queue up.
    QMutex frame_mutex;
    QVideoFrame pending_frame;
    bool frame_call_pending = false;

    explicit Pipeline(GStreamerEngine *owner);
    ~Pipeline();

    // Cuts the pipeline off from its engine and stops it on a thread of its own, so that the
    // caller never waits for GStreamer's threads to end (they may be adding decoders, waiting for
    // a preroll, or draining a queue); the pipeline is freed there once it is stopped.
    // The future is ready once the pipeline is gone.
    static std::future<void> retire(std::unique_ptr<Pipeline> pipeline);
    // Hands a call over to the engine's thread unless the engine let the pipeline go.
    template <typename Call> void post(Call &&call);

    void set_state(GstState state) const { gst_element_set_state(playbin, state); }

    static GstBusSyncReply on_bus_message(GstBus *, GstMessage *message, gpointer data);
    static void on_element_added(GstBin *, GstBin *, GstElement *element, gpointer);
    static void on_source_setup(GstElement *, GstElement *source, gpointer data);
    static GstFlowReturn on_video_preroll(GstAppSink *sink, gpointer data);
    static GstFlowReturn on_video_sample(GstAppSink *sink, gpointer data);
    static GstFlowReturn on_text_sample(GstAppSink *sink, gpointer data);
    void take_video_sample(GstSample *sample);
};

template <typename Call> void GStreamerEngine::Pipeline::post(Call &&call) {
    QMutexLocker lock(&owner_mutex);
    if (!engine)
        return;
    GStreamerEngine *owner = engine;
    const int current = generation.load();
    QMetaObject::invokeMethod(
        owner,
        [owner, current, call = std::forward<Call>(call)] {
            // Dropped when the media changed since, or the pipeline failed.
            if (owner->pipeline_ && owner->pipeline_->generation.load() == current)
                call(owner);
        },
        Qt::QueuedConnection);
}

} // namespace nuvra
