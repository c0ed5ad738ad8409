// Image subtitle tracks (PGS, VobSub) on the GStreamer engine: their packets taken undecoded from
// the demuxer and handed to the window, which decodes and draws them.

#include "engine/gstreamer_pipeline.h"

#include "subtitles/image_subtitle_decoder.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace nuvra {

namespace {

// Packets kept of each image stream since the last seek, for a stream chosen while it plays (a
// few pictures back: one of them is on screen now).
constexpr int max_recent_image_packets = 8;
constexpr qint64 max_recent_image_bytes = 4 * 1024 * 1024;
// How far behind the latest packet of any stream a subtitle packet may be stored in the file
// (streams are interleaved by time, not exactly).
constexpr qint64 interleave_slack_ms = 500;

// Looks at the first structure's name alone. Both pad callbacks below take an empty result as "not
// an image stream", and missing or empty caps give the same answer, so callers need no check of
// their own.
QString image_codec(const GstCaps *caps) {
    if (!caps || gst_caps_is_empty(caps))
        return QString();
    return image_subtitle_codec(
        QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0))));
}

// Empty when the pad has no stream id yet. GStreamer hands out a copy of the id, which is freed
// here once Qt has its own.
QByteArray pad_stream_id(GstPad *pad) {
    gchar *id = gst_pad_get_stream_id(pad);
    const QByteArray stream_id(id ? id : "");
    g_free(id);
    return stream_id;
}

// The demuxer's own part of a stream id (after the source's), the same in every pipeline that
// reads the file.
QByteArray demuxer_part(const QByteArray &stream_id) {
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole id. With one, "abc/003"
    // becomes "003".
    return stream_id.mid(stream_id.lastIndexOf('/') + 1);
}

// How far before a seek target the packets of an image track are read back, and for how long
// at most (the picture shows from the next packet on when the file is too slow).
constexpr qint64 read_back_ms = 6000;
// Counted from the building of the pipeline, so opening the file and reading its packets share
// these 1500 ms.
constexpr qint64 read_back_budget_ms = 1500;

// What read_image_packets shares with its pad-added callback. It lives on that method's stack, so
// the pipeline must be stopped before the method returns. `linked` is atomic because the callback
// sets it on a streaming thread while the reading thread polls it.
struct ReadBack {
    GstElement *pipeline = nullptr;
    GstElement *sink = nullptr;
    QByteArray stream;
    std::atomic<bool> linked{false};
};

// Sends the pad of the wanted stream to the appsink and gives each other pad a fakesink. The
// appsink has a single sink pad, so once it is linked a further pad with the same id part is
// treated as unwanted.
void on_read_back_pad(GstElement *, GstPad *pad, gpointer data) {
    auto *read = static_cast<ReadBack *>(data);
    // Every other stream runs into a sink of its own, so that the demuxer never stops on an
    // unlinked stream.
    const bool wanted = demuxer_part(pad_stream_id(pad)) == read->stream && !read->linked;
    GstElement *sink = wanted ? read->sink : gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return;
    if (!wanted) {
        // Without sync the data is discarded as fast as it comes, and without async the pipeline's
        // change of state does not wait for a first buffer here, which a sparse stream might
        // deliver very late.
        g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(read->pipeline), sink);
        // The pipeline is already changing state when pads appear. An element added then stays in
        // the NULL state, and takes no data, until it is brought to its parent's.
        gst_element_sync_state_with_parent(sink);
    }
    GstPad *sink_pad = gst_element_get_static_pad(sink, "sink");
    if (gst_pad_link(pad, sink_pad) == GST_PAD_LINK_OK && wanted)
        read->linked = true;
    gst_object_unref(sink_pad);
}

} // namespace

// Reads a stretch of one stream through a short-lived pipeline of its own, leaving playback alone.
// It blocks for up to about the budget, so it is run on the scan pool. On an error, a missing
// element or a spent budget it returns what it has so far, possibly nothing.
QList<GStreamerEngine::ImagePacket> GStreamerEngine::read_image_packets(const QString &path,
                                                                        const QByteArray &stream_id,
                                                                        qint64 from_ms,
                                                                        qint64 to_ms) {
    QList<ImagePacket> packets;
    QElapsedTimer spent;
    spent.start();
    ReadBack read;
    read.stream = demuxer_part(stream_id);
    read.pipeline = gst_pipeline_new("nuvra-image-read-back");
    GstElement *source = gst_element_factory_make("filesrc", nullptr);
    GstElement *parser = gst_element_factory_make("parsebin", nullptr);
    read.sink = gst_element_factory_make("appsink", nullptr);
    if (!source || !parser || !read.sink) {
        // The elements belong to the bin only after gst_bin_add_many, so on this early way out
        // they are released one by one.
        for (GstElement *element : {source, parser, read.sink})
            if (element)
                gst_object_unref(element);
        gst_object_unref(read.pipeline);
        return packets;
    }
    g_object_set(source, "location", path.toLocal8Bit().constData(), nullptr);
    // Subtitle packets are sparse, so the sink must neither wait for the clock nor hold up the
    // state change until a packet arrives. At 64 queued buffers it blocks the demuxer, which
    // bounds the memory used.
    g_object_set(read.sink, "sync", FALSE, "async", FALSE, "max-buffers", 64, nullptr);
    gst_bin_add_many(GST_BIN(read.pipeline), source, parser, read.sink, nullptr);
    gst_element_link(source, parser);
    g_signal_connect(parser, "pad-added", G_CALLBACK(&on_read_back_pad), &read);
    const auto left = [&] { return std::max<qint64>(read_back_budget_ms - spent.elapsed(), 0); };
    GstBus *bus = gst_element_get_bus(read.pipeline);
    gst_element_set_state(read.pipeline, GST_STATE_PAUSED);
    // The streams are there once the demuxer has read the file's header.
    while (!read.linked && left() > 0) {
        // The wait is cut into 20 ms slices so that `linked` and the budget are looked at again in
        // between. An error or an end of stream ends it early, since no further pad is to be
        // expected.
        GstMessage *message = gst_bus_timed_pop_filtered(
            bus, 20 * GST_MSECOND, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
        if (message) {
            gst_message_unref(message);
            break;
        }
    }
    // The seek waits for the link so that it reaches the demuxer through the appsink. Its flush
    // also discards what the sink queued from the file's start. A target of 4000 ms asks for -2000
    // ms, which is raised to 0.
    if (read.linked &&
        gst_element_seek_simple(read.pipeline, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                std::max<qint64>(from_ms, 0) * GST_MSECOND)) {
        gst_element_set_state(read.pipeline, GST_STATE_PLAYING);
        while (left() > 0) {
            GstSample *sample =
                gst_app_sink_try_pull_sample(GST_APP_SINK(read.sink), 20 * GST_MSECOND);
            if (!sample) {
                // A null sample means either that 20 ms passed without a packet or that the stream
                // has ended; only the latter ends the loop.
                if (gst_app_sink_is_eos(GST_APP_SINK(read.sink)))
                    break;
                continue;
            }
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            const GstSegment *segment = gst_sample_get_segment(sample);
            GstMapInfo map;
            if (buffer && GST_BUFFER_PTS_IS_VALID(buffer) &&
                gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                // The packet's time is turned into stream time, the scale on which from_ms and
                // to_ms are given; the raw timestamp stays if the segment cannot convert it.
                GstClockTime start = GST_BUFFER_PTS(buffer);
                if (segment && segment->format == GST_FORMAT_TIME) {
                    const GstClockTime stream =
                        gst_segment_to_stream_time(segment, GST_FORMAT_TIME, start);
                    if (GST_CLOCK_TIME_IS_VALID(stream))
                        start = stream;
                }
                ImagePacket packet;
                packet.start_ms = qint64(start / GST_MSECOND);
                if (GST_BUFFER_DURATION_IS_VALID(buffer))
                    packet.duration_ms = qint64(GST_BUFFER_DURATION(buffer) / GST_MSECOND);
                packet.packet =
                    QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
                gst_buffer_unmap(buffer, &map);
                // The end is exclusive: with to_ms at 60000, a packet at 59999 is kept and one at
                // 60000 ends the reading. The sample is released before the break either way.
                const bool past = packet.start_ms >= to_ms;
                if (!past)
                    packets.append(std::move(packet));
                gst_sample_unref(sample);
                if (past)
                    break;
                continue;
            }
            gst_sample_unref(sample);
        }
    }
    // Stopping comes first: it ends the streaming threads, which may still call on_read_back_pad
    // with the address of the local `read`, and elements have to be in the NULL state before they
    // are freed.
    gst_element_set_state(read.pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(read.pipeline);
    return packets;
}

GStreamerEngine::Pipeline::ImageStream
GStreamerEngine::Pipeline::set_image_stream(const QByteArray &stream_id) {
    // Choosing the stream and copying its kept packets happen under one lock. A packet of a newly
    // chosen stream is therefore either in the returned copy or posted by take_image_buffer
    // afterwards, not lost between the two. An empty id unchooses the stream.
    QMutexLocker lock(&image_mutex);
    image_stream_id = stream_id;
    return stream_id.isEmpty() ? ImageStream() : image_streams.value(stream_id);
}

// Remembers the codec and its setup data of each image stream, chosen or not, so that a later
// choice can start at once. When the stream is already the chosen one, the engine is told now,
// because start_chosen_image_track found no codec to start with.
void GStreamerEngine::Pipeline::take_image_caps(GstPad *pad, GstCaps *caps) {
    const QString codec = image_codec(caps);
    if (codec.isEmpty())
        return;
    QByteArray codec_data;
    const GValue *value = gst_structure_get_value(gst_caps_get_structure(caps, 0), "codec_data");
    // Streams without codec_data are normal; their setup data stays empty.
    GstBuffer *buffer =
        value && GST_VALUE_HOLDS_BUFFER(value) ? gst_value_get_buffer(value) : nullptr;
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        codec_data = QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
        gst_buffer_unmap(buffer, &map);
    }
    const QByteArray stream_id = pad_stream_id(pad);
    bool wanted = false;
    {
        QMutexLocker lock(&image_mutex);
        ImageStream &stream = image_streams[stream_id];
        stream.codec = codec;
        stream.codec_data = codec_data;
        wanted = image_stream_id == stream_id;
    }
    if (wanted) {
        // Posted after the lock is released, with copies, so that the engine's side never depends
        // on the pad or the mutex.
        post([stream_id, codec, codec_data](GStreamerEngine *owner) {
            owner->start_image_track(stream_id, codec, codec_data);
        });
    }
}

// Keeps a copy of each image packet and posts it as well when its stream is the chosen one. A
// buffer without a timestamp is left out, as it could be placed nowhere.
void GStreamerEngine::Pipeline::take_image_buffer(GstPad *pad, GstBuffer *buffer) {
    if (!GST_BUFFER_PTS_IS_VALID(buffer))
        return;
    const GstClockTime start = to_stream_time(pad, GST_BUFFER_PTS(buffer));
    qint64 demuxed = demuxed_ns.load();
    // Raises demuxed_ns to the largest start seen, without a lock. A failed exchange reloads
    // `demuxed`, so with 5 s stored and two threads bringing 7 s and 8 s the result is 8 s in
    // either order. It comes before the image test so that other streams' buffers count too.
    while (qint64(start) > demuxed && !demuxed_ns.compare_exchange_weak(demuxed, qint64(start))) {
    }
    GstCaps *caps = gst_pad_get_current_caps(pad);
    const bool image = !image_codec(caps).isEmpty();
    if (caps)
        gst_caps_unref(caps);
    if (!image)
        return;
    ImagePacket packet;
    packet.start_ms = qint64(start / GST_MSECOND);
    if (GST_BUFFER_DURATION_IS_VALID(buffer))
        packet.duration_ms = qint64(GST_BUFFER_DURATION(buffer) / GST_MSECOND);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    packet.packet = QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
    gst_buffer_unmap(buffer, &map);

    const QByteArray stream_id = pad_stream_id(pad);
    bool wanted = false;
    {
        QMutexLocker lock(&image_mutex);
        ImageStream &stream = image_streams[stream_id];
        stream.recent.append(packet);
        stream.bytes += packet.packet.size();
        // The oldest packets go first. A ninth packet pushes out one; packets of 3 MiB and 2 MiB
        // exceed the byte limit, so the first goes. The newest stays even if it alone is over the
        // limit.
        while (stream.recent.size() > max_recent_image_packets ||
               (stream.bytes > max_recent_image_bytes && stream.recent.size() > 1)) {
            stream.bytes -= stream.recent.constFirst().packet.size();
            stream.recent.removeFirst();
        }
        wanted = image_stream_id == stream_id;
    }
    if (wanted) {
        post([stream_id, packet](GStreamerEngine *owner) {
            owner->take_image_packet(stream_id, packet.packet, packet.start_ms, packet.duration_ms);
        });
    }
}

// Forgets the packets kept before a break in the stream but keeps its codec and setup data, which
// still hold. find is used so that a pad not known as an image stream gains no entry.
void GStreamerEngine::Pipeline::break_image_stream(GstPad *pad, quint32 seqnum) {
    const QByteArray stream_id = pad_stream_id(pad);
    bool wanted = false;
    {
        QMutexLocker lock(&image_mutex);
        auto stream = image_streams.find(stream_id);
        if (stream == image_streams.end())
            return;
        stream->recent.clear();
        stream->bytes = 0;
        wanted = image_stream_id == stream_id;
    }
    if (!wanted)
        return;
    // With 12300 ms demuxed, packets are taken as completely known up to 11800 ms; near the start
    // the result stops at 0.
    const qint64 known_until_ms =
        std::max<qint64>(demuxed_ns.load() / qint64(GST_MSECOND) - interleave_slack_ms, 0);
    post([stream_id, known_until_ms, seqnum](GStreamerEngine *owner) {
        owner->break_image_packets(stream_id, known_until_ms, seqnum);
    });
}

// The index may be -1 or lie beyond a list that has since become shorter, so both ends are checked
// before the lookup.
bool GStreamerEngine::image_track_chosen() const {
    const int index = subtitles_wanted_ ? wanted_subtitle_ : -1;
    return index >= 0 && index < subtitle_streams_.size() &&
           subtitle_streams_.at(index).track.image;
}

void GStreamerEngine::start_chosen_image_track() {
    // Clearing this first makes take_image_packet drop packets of the former track that were
    // posted but not yet handled.
    image_stream_started_.clear();
    drop_image_seek();
    const bool image = image_track_chosen();
    const QByteArray id = image ? subtitle_streams_.at(wanted_subtitle_).id.toUtf8() : QByteArray();
    const Pipeline::ImageStream kept = pipeline_->set_image_stream(id);
    // With an image track chosen but no caps seen yet, the id is already set in the pipeline, so
    // take_image_caps starts the track when they come.
    if (!image || kept.codec.isEmpty())
        return;
    start_image_track(id, kept.codec, kept.codec_data);
    // The track has to be announced before its packets, which then follow in the order they were
    // demuxed.
    for (const ImagePacket &packet : kept.recent)
        emit image_packet(packet.packet, packet.start_ms, packet.duration_ms);
}

void GStreamerEngine::start_image_track(const QByteArray &stream_id, const QString &codec,
                                        const QByteArray &codec_data) {
    // A start posted by take_image_caps may arrive after subtitles were turned off or a text track
    // was chosen; nothing is started then.
    if (!image_track_chosen())
        return;
    image_stream_started_ = stream_id;
    emit image_track_started(codec, codec_data);
}

void GStreamerEngine::take_image_packet(const QByteArray &stream_id, const QByteArray &packet,
                                        qint64 start_ms, qint64 duration_ms) {
    if (!image_track_chosen() || stream_id != image_stream_started_)
        return;
    // Between a seek and its flush the packets are those of where the media was, dropped at the
    // flush (read again when it is played there); after it they wait for those read back.
    if (image_seek_.flush_awaited)
        image_seek_.before_flush.append(ImagePacket{packet, start_ms, duration_ms});
    else if (image_seek_.holding)
        image_seek_.held.append(ImagePacket{packet, start_ms, duration_ms});
    else
        emit image_packet(packet, start_ms, duration_ms);
}

// Handles a flush reported by the pipeline. Outside a seek it is passed on to the window. During
// one, just the flush carrying the seek's own sequence number counts, so a late flush of an
// earlier seek does not end the wait.
void GStreamerEngine::break_image_packets(const QByteArray &stream_id, qint64 known_until_ms,
                                          quint32 seqnum) {
    if (!image_track_chosen() || stream_id != image_stream_started_)
        return;
    if (!image_seek_.flush_awaited && !image_seek_.holding) {
        emit image_packets_broken(known_until_ms);
        return;
    }
    // The seek's break went out when it was asked for.
    if (seqnum != image_seek_.seqnum)
        return;
    image_seek_.flush_awaited = false;
    image_seek_.before_flush.clear();
    // Does nothing while the read back is still running; its result then triggers the release. For
    // a source that is not read back, `holding` is false and later packets go straight to the
    // window.
    release_image_packets();
}

// Begins a seek's handling: breaks the window's packets, then gathers new ones until both the
// flush and the read back are done. Whichever finishes last releases them, and a timer ends the
// wait if either fails to come.
void GStreamerEngine::break_image_packets_for_seek(qint64 target_ms, quint32 seqnum) {
    // Each seek has a number, which the read's result and the timer compare with the current one,
    // so those of an overtaken seek do nothing.
    const quint64 seek = ++image_seek_.count;
    image_seek_.flush_awaited = false;
    image_seek_.holding = false;
    image_seek_.read.clear();
    image_seek_.held.clear();
    if (!image_track_chosen() || image_stream_started_.isEmpty())
        return;
    // At once: the window asks for the target's picture before the pipeline has flushed. What
    // had been read lies behind what the demuxer has reached.
    const qint64 demuxed_ms = pipeline_->demuxed_ns.load() / qint64(GST_MSECOND);
    emit image_packets_broken(std::max<qint64>(demuxed_ms - interleave_slack_ms, 0));
    image_seek_.flush_awaited = true;
    image_seek_.seqnum = seqnum;
    image_seek_.target_ms = target_ms;
    // Read back from a local file only: a stream would be read from the network twice.
    image_seek_.holding = source_.isLocalFile() && pipeline_->feed_path.isEmpty() && target_ms > 0;
    if (image_seek_.holding) {
        image_seek_.read_done = false;
        const auto done = [this, seek](const QList<ImagePacket> &packets) {
            // The timer may have released the packets already; a result that comes after that is
            // dropped, since older pictures would follow newer ones.
            if (seek != image_seek_.count || !image_seek_.holding)
                return;
            image_seek_.read = packets;
            image_seek_.read_done = true;
            release_image_packets();
        };
        // The path and stream are copied before the job starts, and its result returns through a
        // queued call, so the pool thread does not touch image_seek_.
        scan_pool_.start(
            [this, done, path = source_.toLocalFile(), stream = image_stream_started_, target_ms] {
                const QList<ImagePacket> packets =
                    read_image_packets(path, stream, target_ms - read_back_ms, target_ms);
                QMetaObject::invokeMethod(
                    this, [done, packets] { done(packets); }, Qt::QueuedConnection);
            });
    }
    // A seek that flushes nothing or a read that never ends holds nothing for long: what came
    // meanwhile goes on as it came.
    QTimer::singleShot(read_back_budget_ms + 500, this, [this, seek] {
        if (seek != image_seek_.count)
            return;
        if (image_seek_.flush_awaited) {
            image_seek_.flush_awaited = false;
            // Packets from before the missing flush came first, so they go in front. `holding` is
            // then set even for a source that was not read back, because release_image_packets
            // lets nothing out without it.
            image_seek_.held = image_seek_.before_flush + image_seek_.held;
            image_seek_.before_flush.clear();
            image_seek_.holding = true;
        }
        image_seek_.read_done = true;
        release_image_packets();
    });
}

void GStreamerEngine::drop_image_seek() {
    // The number goes on across the reset. If it fell from 3 to 0, the third seek after it would
    // be number 3 again, and a late result or timer of the old one would pass for its own.
    const quint64 count = image_seek_.count + 1;
    image_seek_ = ImageSeek();
    image_seek_.count = count;
}

// Sends the packets read back and then those held, once the flush has come and the read is done.
// Both paths and the timer call it freely, as it returns at once unless all conditions are met.
void GStreamerEngine::release_image_packets() {
    if (!image_seek_.holding || image_seek_.flush_awaited || !image_seek_.read_done)
        return;
    image_seek_.holding = false;
    // What the seek's own run gives again is taken from it.
    qint64 first_after = image_seek_.target_ms;
    // With a target of 60000 ms and the first held packet at 57500, packets read at 55000, 57500
    // and 59000 are cut to the one at 55000, as the rest come again from the held ones. If nothing
    // is held, or it starts after the target, everything read before 60000 is sent.
    if (!image_seek_.held.isEmpty())
        first_after = std::min(first_after, image_seek_.held.constFirst().start_ms);
    for (const ImagePacket &packet : std::as_const(image_seek_.read)) {
        if (packet.start_ms < first_after)
            emit image_packet(packet.packet, packet.start_ms, packet.duration_ms);
    }
    for (const ImagePacket &packet : std::as_const(image_seek_.held))
        emit image_packet(packet.packet, packet.start_ms, packet.duration_ms);
    image_seek_.read.clear();
    image_seek_.held.clear();
}

} // namespace nuvra
