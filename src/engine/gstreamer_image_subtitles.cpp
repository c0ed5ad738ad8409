// Image subtitle tracks (PGS, VobSub) on the GStreamer engine: their packets taken undecoded from
// the demuxer and handed to the window, which decodes and draws them.

#include "engine/gstreamer_pipeline.h"

#include "subtitles/image_subtitle_decoder.h"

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

QString image_codec(const GstCaps *caps) {
    if (!caps || gst_caps_is_empty(caps))
        return QString();
    return image_subtitle_codec(
        QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0))));
}

QByteArray pad_stream_id(GstPad *pad) {
    gchar *id = gst_pad_get_stream_id(pad);
    const QByteArray stream_id(id ? id : "");
    g_free(id);
    return stream_id;
}

} // namespace

GStreamerEngine::Pipeline::ImageStream
GStreamerEngine::Pipeline::set_image_stream(const QByteArray &stream_id) {
    QMutexLocker lock(&image_mutex);
    image_stream_id = stream_id;
    return stream_id.isEmpty() ? ImageStream() : image_streams.value(stream_id);
}

void GStreamerEngine::Pipeline::take_image_caps(GstPad *pad, GstCaps *caps) {
    const QString codec = image_codec(caps);
    if (codec.isEmpty())
        return;
    QByteArray codec_data;
    const GValue *value = gst_structure_get_value(gst_caps_get_structure(caps, 0), "codec_data");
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
        post([stream_id, codec, codec_data](GStreamerEngine *owner) {
            owner->start_image_track(stream_id, codec, codec_data);
        });
    }
}

void GStreamerEngine::Pipeline::take_image_buffer(GstPad *pad, GstBuffer *buffer) {
    if (!GST_BUFFER_PTS_IS_VALID(buffer))
        return;
    const GstClockTime start = to_stream_time(pad, GST_BUFFER_PTS(buffer));
    qint64 demuxed = demuxed_ns.load();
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

void GStreamerEngine::Pipeline::break_image_stream(GstPad *pad) {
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
    const qint64 known_until_ms =
        std::max<qint64>(demuxed_ns.load() / qint64(GST_MSECOND) - interleave_slack_ms, 0);
    post([stream_id, known_until_ms](GStreamerEngine *owner) {
        owner->break_image_packets(stream_id, known_until_ms);
    });
}

bool GStreamerEngine::image_track_chosen() const {
    const int index = subtitles_wanted_ ? wanted_subtitle_ : -1;
    return index >= 0 && index < subtitle_streams_.size() &&
           subtitle_streams_.at(index).track.image;
}

void GStreamerEngine::start_chosen_image_track() {
    image_stream_started_.clear();
    const bool image = image_track_chosen();
    const QByteArray id = image ? subtitle_streams_.at(wanted_subtitle_).id.toUtf8() : QByteArray();
    const Pipeline::ImageStream kept = pipeline_->set_image_stream(id);
    if (!image || kept.codec.isEmpty())
        return;
    start_image_track(id, kept.codec, kept.codec_data);
    for (const Pipeline::ImagePacket &packet : kept.recent)
        emit image_packet(packet.packet, packet.start_ms, packet.duration_ms);
}

void GStreamerEngine::start_image_track(const QByteArray &stream_id, const QString &codec,
                                        const QByteArray &codec_data) {
    if (!image_track_chosen())
        return;
    image_stream_started_ = stream_id;
    emit image_track_started(codec, codec_data);
}

void GStreamerEngine::take_image_packet(const QByteArray &stream_id, const QByteArray &packet,
                                        qint64 start_ms, qint64 duration_ms) {
    if (image_track_chosen() && stream_id == image_stream_started_)
        emit image_packet(packet, start_ms, duration_ms);
}

void GStreamerEngine::break_image_packets(const QByteArray &stream_id, qint64 known_until_ms) {
    if (image_track_chosen() && stream_id == image_stream_started_)
        emit image_packets_broken(known_until_ms);
}

} // namespace nuvra
