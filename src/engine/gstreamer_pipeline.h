#pragma once

#include "engine/gstreamer_engine.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QVideoFrame>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace nuvra {

// One media's playbin3 with its sinks, and the hand-over of what GStreamer's threads report to the
// engine on the GUI thread.
struct GStreamerEngine::Pipeline {
    // The engine the threads report to, null once the engine let the pipeline go: what they hand
    // over is posted under the lock, so the engine never gets a call after letting go.
    QMutex owner_mutex;
    GStreamerEngine *engine = nullptr;
    GstElement *playbin = nullptr;
    // The video sink is a bin: the converter and scaler, the caps it must give, the appsink.
    GstElement *video_sink = nullptr;
    GstElement *video_scaler = nullptr;
    GstElement *video_caps_filter = nullptr;
    GstElement *video_appsink = nullptr;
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
    // The deinterlacer in the picture's filter; null when GStreamer has none.
    GstElement *deinterlacer = nullptr;
    void set_deinterlace(MediaEngine::Deinterlace mode) const;
    // Until the engine sends a selection of its own, decodebin3 asks which streams to play; the
    // answer is the player's rule (the video, the default-flagged audio track or the first, no
    // subtitles: the window starts those), never decodebin3's own first stream of each kind.
    std::atomic<bool> selection_sent{false};
    static void connect_selection(GstElement *decodebin, gpointer pipeline);
    static gint on_select_stream(GstElement *, GstStreamCollection *collection, GstStream *stream,
                                 gpointer data);
    // The sound's and the picture's own effects, inside playbin3's audio and video filters; each
    // is null when its GStreamer element is not installed.
    GstElement *preamp = nullptr;
    GstElement *equalizer = nullptr;
    GstElement *replay_gain = nullptr;
    // Takes the ReplayGain correction back out while levelling is off.
    GstElement *replay_gain_undo = nullptr;
    GstElement *limiter = nullptr;
    GstElement *balance = nullptr;
    std::atomic<bool> levelling{false};
    void set_equalizer(const Equalizer &settings) const;
    void set_levelling(bool on);
    // rgvolume forgets the media's gain at the end of the media: played again (repeat), the
    // gain comes from here.
    void set_replay_gain(double track_gain_db) const;
    void set_picture(const PictureAdjustments &adjustments) const;
    std::atomic<qint64> frame_duration_ns{0};
    // A stream's source has passed data on: a failure from then on is a broken connection, not an
    // unreachable server.
    std::atomic<bool> source_delivered{false};
    // A decoder or reader the media needs is not installed (GStreamer's own error then is a bare
    // "Internal data stream error").
    std::atomic<bool> plugin_missing{false};
    // A local file played from a byte offset on through "appsrc://" (set before it starts).
    QString feed_path;
    qint64 feed_start = -1;

    // The latest frame not yet shown: a newer one replaces it, so frames never queue up.
    QMutex frame_mutex;
    QVideoFrame pending_frame;
    bool frame_call_pending = false;
    // The latest decoded frame before it is scaled (under frame_mutex), for screenshots.
    GstSample *decoded_sample = nullptr;
    GstSample *ref_decoded_sample();

    // Under caps_mutex: the size frames are scaled to (device pixels, empty for the decoded size)
    // and the caps of the decoded stream, whose colours decide what Qt can be given.
    QMutex caps_mutex;
    QSize output_size;
    std::atomic<bool> output_size_changed{false};
    GstCaps *decoded_caps = nullptr;
    // Sets the caps the scaler must give: 32-bit RGB at `output_size`, or at the decoded size
    // when the stream's colours are ones Qt's shaders get wrong, else the decoded frame as it is.
    void update_output_caps();
    void set_output_size(const QSize &size);

    explicit Pipeline(GStreamerEngine *owner, const QSize &output_size);
    void make_video_sink();
    // playbin3's "audio-filter" and "video-filter": one bin each, which the sound and the picture
    // go through on their way to the sinks.
    GstElement *make_audio_filter();
    GstElement *make_video_filter();
    // Joins the pipeline's thread: call it once the pipeline is gone (is_gone()), or it waits
    // for the stop.
    ~Pipeline();

    // Every call that may wait for the disk or the network runs on the pipeline's own thread, in
    // the order given: state changes (opening the file is one), seeks, events, queries that go up
    // to the source, the file's header. The engine's thread only hands them over, so that a slow
    // or hung mount never stops the window; a new media gets a new pipeline, whose thread does
    // not wait for the old one.
    // `what` names the call for the log.
    void run(const char *what, std::function<void()> job);
    void set_state(GstState state);
    // Runs `read` on a thread of the pipeline's own (once), joined when the pipeline stops.
    void read_header(std::function<void()> read);
    // Cuts the pipeline off from its engine, drops the calls not yet made and stops it on its own
    // thread, which frees GStreamer's side and ends; the caller never waits for GStreamer's
    // threads (they may be adding decoders, waiting for a preroll, draining a queue or reading a
    // hung file).
    void retire();
    bool is_gone() const { return gone.load(); }
    // For a pipeline that did not stop in time, when the program ends: its thread is let go and
    // the pipeline is never freed.
    void abandon() { worker.detach(); }
    // What the pipeline's thread is doing, for the log when it does not stop in time.
    QString doing() const;

    // Gapless playback (gstreamer_gapless.cpp): what follows the media playbin3 plays now.
    // Awaited while the player has not said it yet, or its format is being looked at: the
    // "about-to-finish" handler waits for it then (for a bounded time; a seek or the stop calls
    // the wait off).
    enum class Next { Unasked, Awaited, Ready, None };
    void offer_next(Next state, const QByteArray &uri = QByteArray());
    // Whether playbin3's source splits the media into its streams (for media of one sound
    // stream, which can be followed by the next one without a stop), set before it is made.
    std::atomic<bool> source_splits{false};
    // A seek is on its way: what the stream reads to its end now is read again (playbin3 1.22
    // would seek in the next media, and asks for none after a seek).
    std::atomic<bool> seek_pending{false};
    void call_off_next_wait();
    void close_next();
    static void on_about_to_finish(GstElement *playbin, gpointer data);

    // Hands a call over to the engine's thread unless the engine let the pipeline go.
    template <typename Call> void post(Call &&call);

    // Raised by everything that shows the pipeline is getting on: bytes read from the source, a
    // bus message, a buffer at a sink.
    std::atomic<quint64> activity{0};
    // A buffer reached a sink (a frame or sound came) since the media was opened.
    std::atomic<bool> data_came{false};
    // The number of the last seek the pipeline's thread has made (the engine numbers them): an
    // answer (async-done) posted before a later seek was made belongs to an earlier one.
    std::atomic<int> seeks_made{0};
    // The stream time of the last frame handed to the window, -1 when none since the last flush.
    std::atomic<qint64> shown_frame_ns{-1};

    void follow_replay_gain() const;
    static void on_replay_gain(GObject *, GParamSpec *, gpointer data);

    static GstBusSyncReply on_bus_message(GstBus *, GstMessage *message, gpointer data);
    // The source and the sinks, watched for the data that flows through them.
    static void on_sink_added(GstBin *, GstBin *, GstElement *element, gpointer data);
    static GstPadProbeReturn on_source_data(GstPad *, GstPadProbeInfo *, gpointer data);
    static GstPadProbeReturn on_sink_data(GstPad *, GstPadProbeInfo *, gpointer data);
    void data_reached_sink();
    static void on_element_added(GstBin *, GstBin *, GstElement *element, gpointer);
    // ASS/SSA is taken raw from the demuxer (decodebin3 gives the text sink only its plain text):
    // the events of the stream with `ass_stream_id` (empty: none), its header from the caps, and
    // the fonts the media carries from the tags (attachments).
    static void on_demuxer_pad(GstElement *, GstPad *pad, gpointer data);
    static GstPadProbeReturn on_demuxer_data(GstPad *pad, GstPadProbeInfo *info, gpointer data);
    void take_ass_buffer(GstPad *pad, GstBuffer *buffer);
    // A time of a buffer on `pad` as a time in the media.
    static GstClockTime to_stream_time(GstPad *pad, GstClockTime time);
    void take_fonts(const GstTagList *tags);
    // Every ASS/SSA stream's header and events are kept as the demuxer gives them (the demuxer
    // may pass a track's first events before the track is chosen, and never again): a chosen
    // stream is handed over whole at once, and its later events as they come.
    struct AssEvent {
        QByteArray packet;
        qint64 start_ms = 0;
        qint64 duration_ms = 0;
    };
    struct AssStream {
        QByteArray header;
        QList<AssEvent> events;
        qint64 bytes = 0;
        bool ass = true; // false: a plain text stream, kept for the secondary subtitle
    };
    // Chooses the stream to hand over (empty: none) and answers what it has so far.
    AssStream set_ass_stream(const QByteArray &stream_id);
    // The same for the secondary subtitle: any text stream, ASS/SSA or plain, handed over raw.
    AssStream set_secondary_stream(const QByteArray &stream_id);
    QMutex ass_mutex;
    QByteArray ass_stream_id;                 // under ass_mutex
    QByteArray secondary_stream_id;           // under ass_mutex
    QHash<QByteArray, AssStream> ass_streams; // under ass_mutex, plain text streams too
    // Image subtitles (PGS, VobSub) are taken undecoded from the demuxer too, ahead of their time,
    // so that they are decoded before they are due: the chosen stream's packets (and a break at
    // every seek) as they come, and every image stream's last packets since the last seek, so that
    // a stream chosen while it plays shows the picture on screen at once.
    struct ImageStream {
        QString codec;
        QByteArray codec_data;
        QList<ImagePacket> recent;
        qint64 bytes = 0;
    };
    // Chooses the stream to hand over (empty: none) and answers what it has so far.
    ImageStream set_image_stream(const QByteArray &stream_id);
    void take_image_caps(GstPad *pad, GstCaps *caps);
    void take_image_buffer(GstPad *pad, GstBuffer *buffer);
    void break_image_stream(GstPad *pad, guint32 seqnum);
    QMutex image_mutex;
    QByteArray image_stream_id;                   // under image_mutex
    QHash<QByteArray, ImageStream> image_streams; // under image_mutex
    // How far the demuxer has read since the last seek: the latest time of a packet on any of its
    // streams (stream time, nanoseconds).
    std::atomic<qint64> demuxed_ns{0};
    static void on_source_setup(GstElement *, GstElement *source, gpointer data);
    static GstFlowReturn on_video_preroll(GstAppSink *sink, gpointer data);
    static GstFlowReturn on_video_sample(GstAppSink *sink, gpointer data);
    static GstFlowReturn on_text_sample(GstAppSink *sink, gpointer data);
    static GstPadProbeReturn on_decoded(GstPad *pad, GstPadProbeInfo *info, gpointer data);
    void take_video_sample(GstSample *sample);

private:
    void work();
    void stop_and_free();
    std::thread worker;
    std::thread header_reader;
    mutable std::mutex jobs_mutex;
    std::condition_variable jobs_ready;
    std::deque<std::pair<const char *, std::function<void()>>> jobs;
    bool closing = false;
    const char *current_job = "waiting for a call";
    std::atomic<bool> gone{false};
    std::mutex next_mutex;
    std::condition_variable next_changed;
    Next next = Next::Unasked;       // under next_mutex
    QByteArray next_uri;             // under next_mutex
    quint64 next_wait_calls_off = 0; // under next_mutex
    bool next_closed = false;        // under next_mutex: the pipeline stops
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
