// The pipeline's taps on the demuxer: ASS/SSA and secondary text packets taken raw, and the fonts
// the media carries.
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

// What is kept of one ASS/SSA track for its choice later.
constexpr qint64 max_kept_ass_bytes = 32 * 1024 * 1024;

// A text stream as Matroska gives SubRip and plain text: UTF-8, with or without markup.
bool is_plain_text_caps(const GstCaps *caps) {
    // Structure 0 exists only in caps that have at least one, so null and empty caps are refused
    // before it is read.
    return caps && !gst_caps_is_empty(caps) &&
           gst_structure_has_name(gst_caps_get_structure(caps, 0), "text/x-raw");
}

bool is_ass_caps(const GstCaps *caps) {
    if (!caps || gst_caps_is_empty(caps))
        return false;
    const char *name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    return std::strcmp(name, "application/x-ass") == 0 ||
           std::strcmp(name, "application/x-ssa") == 0;
}

} // namespace

// Gives each source pad of the demuxer one probe through which its packets, tags, caps and flushes
// are seen. The probe holds a bare pointer to the pipeline and has no destroy notify, so the
// Pipeline must live as long as data can flow through the pad.
void GStreamerEngine::Pipeline::on_demuxer_pad(GstElement *, GstPad *pad, gpointer data) {
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    // The demuxer gives a stream its caps before it adds the pad.
    if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
        static_cast<Pipeline *>(data)->take_image_caps(pad, caps);
        gst_caps_unref(caps);
    }
    // Flush events have to be asked for by their own flag: the downstream event type does not
    // include them, and without it the two flush branches of on_demuxer_data would not run.
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER |
                                      GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                      GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &Pipeline::on_demuxer_data, data, nullptr);
}

// Looks at what passes and returns OK on every path, so the demuxer's data goes on downstream
// unchanged whatever is made of it here.
GstPadProbeReturn GStreamerEngine::Pipeline::on_demuxer_data(GstPad *pad, GstPadProbeInfo *info,
                                                             gpointer data) {
    auto *self = static_cast<Pipeline *>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        self->take_ass_buffer(pad, buffer);
        self->take_image_buffer(pad, buffer);
        return GST_PAD_PROBE_OK;
    }
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event)
        return GST_PAD_PROBE_OK;
    if (GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
        GstTagList *tags = nullptr;
        // The tag list, like the caps parsed further down, still belongs to the event: it is read
        // here and not released.
        gst_event_parse_tag(event, &tags);
        if (tags)
            self->take_fonts(tags);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps *caps = nullptr;
        gst_event_parse_caps(event, &caps);
        self->take_image_caps(pad, caps);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_START) {
        // GStreamer gives the events that stem from one seek the same sequence number, so it goes
        // along to tell one flush from another.
        self->break_image_stream(pad, gst_event_get_seqnum(event));
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        // Every stream is told to flush before any is told to start again.
        self->demuxed_ns = 0;
    }
    return GST_PAD_PROBE_OK;
}

// Turns a buffer's timestamp into media time by the segment now on the pad. With a segment that
// starts at 10 s and has stream time 0, a timestamp of 12 s gives 2 s. The time comes back as it
// was given when the pad has no segment, when the segment is not in time format, or when the
// timestamp lies outside it.
GstClockTime GStreamerEngine::Pipeline::to_stream_time(GstPad *pad, GstClockTime time) {
    GstEvent *event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!event)
        return time;
    const GstSegment *segment = nullptr;
    gst_event_parse_segment(event, &segment);
    if (segment && segment->format == GST_FORMAT_TIME) {
        const GstClockTime stream = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, time);
        if (GST_CLOCK_TIME_IS_VALID(stream))
            time = stream;
    }
    // The segment pointer reaches into the event, so the event is released only after the
    // conversion.
    gst_event_unref(event);
    return time;
}

// Changes the chosen track and copies what was kept of it under one lock, the same lock
// take_ass_buffer holds to keep a packet and compare ids. A packet kept before the change is in
// the returned copy; one taken after it is judged against the new id. An unknown id gives an empty
// AssStream.
GStreamerEngine::Pipeline::AssStream
GStreamerEngine::Pipeline::set_ass_stream(const QByteArray &stream_id) {
    QMutexLocker lock(&ass_mutex);
    ass_stream_id = stream_id;
    return stream_id.isEmpty() ? AssStream() : ass_streams.value(stream_id);
}

// The same exchange for the second track. It has its own id beside ass_stream_id, so either choice
// can change without touching the other.
GStreamerEngine::Pipeline::AssStream
GStreamerEngine::Pipeline::set_secondary_stream(const QByteArray &stream_id) {
    QMutexLocker lock(&ass_mutex);
    secondary_stream_id = stream_id;
    return stream_id.isEmpty() ? AssStream() : ass_streams.value(stream_id);
}

// Keeps the packets of every text stream, chosen or not, so that a track chosen later can be given
// what has already gone by. Only packets of a chosen track are posted to the engine as well.
// Packets without a timestamp are dropped, as they could not be placed in time.
void GStreamerEngine::Pipeline::take_ass_buffer(GstPad *pad, GstBuffer *buffer) {
    GstCaps *caps = gst_pad_get_current_caps(pad);
    const bool ass = is_ass_caps(caps);
    if (!(ass || is_plain_text_caps(caps)) || !GST_BUFFER_PTS_IS_VALID(buffer)) {
        if (caps)
            gst_caps_unref(caps);
        return;
    }
    QByteArray header;
    // An ASS/SSA track carries its script header as codec data in the caps. The buffer belongs to
    // the caps, so its bytes are copied before the caps are released.
    const GValue *value = gst_structure_get_value(gst_caps_get_structure(caps, 0), "codec_data");
    GstBuffer *codec_data =
        value && GST_VALUE_HOLDS_BUFFER(value) ? gst_value_get_buffer(value) : nullptr;
    GstMapInfo map;
    if (codec_data && gst_buffer_map(codec_data, &map, GST_MAP_READ)) {
        header = QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
        gst_buffer_unmap(codec_data, &map);
    }
    gst_caps_unref(caps);

    const GstClockTime start = to_stream_time(pad, GST_BUFFER_PTS(buffer));
    AssEvent event;
    // Whole milliseconds, rounded down: 1 234 567 890 ns becomes 1234 ms. A packet that gives no
    // duration is kept with 0.
    event.start_ms = qint64(start / GST_MSECOND);
    event.duration_ms = GST_BUFFER_DURATION_IS_VALID(buffer)
                            ? qint64(GST_BUFFER_DURATION(buffer) / GST_MSECOND)
                            : 0;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    event.packet = QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
    gst_buffer_unmap(buffer, &map);

    gchar *id = gst_pad_get_stream_id(pad);
    const QByteArray stream_id(id ? id : "");
    g_free(id);
    bool wanted = false;
    bool new_header = false;
    bool secondary = false;
    {
        QMutexLocker lock(&ass_mutex);
        // The first packet of a stream makes its entry, with an empty header. A header that
        // differs from the kept one is therefore noticed on the first packet as well as when the
        // caps change later.
        AssStream &stream = ass_streams[stream_id];
        new_header = stream.header != header;
        stream.header = header;
        stream.ass = ass;
        // A track of dozens of MiB is no subtitle track: the rest of it is not kept.
        if (stream.bytes < max_kept_ass_bytes) {
            // The limit is tested before the packet is added, so the last one kept may go past it:
            // at 33 554 431 bytes one more is still taken. Packets beyond the limit are still
            // posted when their track is chosen.
            stream.bytes += event.packet.size();
            stream.events.append(event);
        }
        // The main choice posts ASS/SSA packets only; the secondary one takes plain text too, and
        // tells the two apart by the flag posted with the packet.
        wanted = ass && !ass_stream_id.isEmpty() && ass_stream_id == stream_id;
        secondary = !secondary_stream_id.isEmpty() && secondary_stream_id == stream_id;
    }
    if (secondary) {
        // Posted after the lock is released, with the event captured by value, since the mapped
        // buffer is no longer there when the engine handles it.
        post([event, ass](GStreamerEngine *owner) {
            owner->take_secondary_event(event.packet, event.start_ms, event.duration_ms, ass);
        });
    }
    if (!wanted)
        return;
    // Posted ahead of the event, which belongs to the track this header starts. When the track was
    // chosen after its header had been kept, the header was in the copy set_ass_stream returned.
    if (new_header)
        post([header](GStreamerEngine *owner) { owner->start_ass_track(header); });
    post([event](GStreamerEngine *owner) {
        owner->take_ass_event(event.packet, event.start_ms, event.duration_ms);
    });
}

void GStreamerEngine::Pipeline::take_fonts(const GstTagList *tags) {
    const guint count = gst_tag_list_get_tag_size(tags, GST_TAG_ATTACHMENT);
    for (guint i = 0; i < count; ++i) {
        // The sample comes with a reference of its own, released at the end of the round. Its
        // caps, buffer and info are only borrowed from it.
        GstSample *attachment = nullptr;
        if (!gst_tag_list_get_sample_index(tags, GST_TAG_ATTACHMENT, i, &attachment))
            continue;
        GstCaps *caps = gst_sample_get_caps(attachment);
        const char *type = caps && !gst_caps_is_empty(caps)
                               ? gst_structure_get_name(gst_caps_get_structure(caps, 0))
                               : "";
        // Matroska names fonts by several types; libass tells a font by its content anyway.
        const bool font = std::strstr(type, "font") != nullptr ||
                          std::strcmp(type, "application/vnd.ms-opentype") == 0;
        GstBuffer *buffer = gst_sample_get_buffer(attachment);
        GstMapInfo map;
        if (font && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // A deep copy, because the mapping ends on the next line and the engine takes the font
            // later.
            const QByteArray bytes(reinterpret_cast<const char *>(map.data), qsizetype(map.size));
            gst_buffer_unmap(buffer, &map);
            QString name;
            if (const GstStructure *info = gst_sample_get_info(attachment))
                name = QString::fromUtf8(gst_structure_get_string(info, "filename"));
            post([name, bytes](GStreamerEngine *owner) { owner->take_ass_font(name, bytes); });
        }
        gst_sample_unref(attachment);
    }
}

} // namespace nuvra
