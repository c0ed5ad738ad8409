/*
 * Puts one probe on a WAV reader's source pad and multiplies the times that cross it by a factor
 * kept for that pad. The factor compares the length that the caps' ADPCM layout and block size
 * imply with the reader's own byte-to-time conversion. It is worked out when a caps event passes,
 * or else at the first buffer. Segments, buffers and query answers are then multiplied by it, and
 * seeks coming from downstream are divided by it. A factor of exactly 1.0 stands for no
 * correction.
 */
#include "engine/gstreamer_wav_times.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace nuvra::gst {

namespace {

// How much longer the reader's times must be; 1 until its caps are known, and for what it gets
// right.
struct WavTimes {
    // Atomic because seeks and queries can come from other threads while the streaming thread sets
    // it.
    std::atomic<double> factor{1.0};
    // On the streaming thread: the caps were looked at; a corrected segment of our own is on its
    // way.
    bool checked = false;
    bool pushing = false;
};

// An unset time is the largest 64-bit value and must stay so: scaled, it would pass for a real
// time.
GstClockTime scaled(GstClockTime time, double factor) {
    return GST_CLOCK_TIME_IS_VALID(time) ? GstClockTime(std::llround(double(time) * factor)) : time;
}

// The signed overload, for seeks and query answers, where a negative value such as -1 means
// unknown or unset and is kept.
gint64 scaled(gint64 time, double factor) {
    return time >= 0 ? gint64(std::llround(double(time) * factor)) : time;
}

// The true length of its blocks against the one the reader gives them.
double factor_for(GstPad *pad, GstCaps *caps) {
    // Each thing missing or unreadable below ends in 1.0, which leaves the reader's times as they
    // are.
    const GstStructure *structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    if (!structure || !gst_structure_has_name(structure, "audio/x-adpcm"))
        return 1.0;
    int rate = 0, channels = 0, block_align = 0;
    if (!gst_structure_get_int(structure, "rate", &rate) ||
        !gst_structure_get_int(structure, "channels", &channels) ||
        !gst_structure_get_int(structure, "block_align", &block_align) || rate <= 0)
        return 1.0;
    const int samples = adpcm_samples_per_block(gst_structure_get_string(structure, "layout"),
                                                block_align, channels);
    if (samples <= 0)
        return 1.0;
    // A thousand blocks, so that the reader's rounding does not count.
    constexpr gint64 blocks = 1000;
    gint64 reader_time = 0;
    if (!gst_pad_query_convert(pad, GST_FORMAT_BYTES, blocks * block_align, GST_FORMAT_TIME,
                               &reader_time) ||
        reader_time <= 0)
        return 1.0;
    // Mono "dvi" blocks of 512 bytes hold 1017 samples, so at 22050 Hz a thousand last 46.12 s. If
    // the reader answers 23.06 s, the factor is 2.
    const double true_time = double(blocks) * samples * GST_SECOND / rate;
    const double factor = true_time / double(reader_time);
    // Differences under a thousandth become exactly 1.0, which the comparisons with 1.0 elsewhere
    // rely on.
    return std::abs(factor - 1.0) < 0.001 ? 1.0 : factor;
}

// Returns a new event that the caller owns, or null for a segment not in time format; the event
// given is left to the caller. Start and stream time are scaled alike, so buffers scaled by the
// same factor still fall inside the segment.
GstEvent *scaled_segment(GstEvent *event, double factor) {
    GstSegment segment;
    gst_event_copy_segment(event, &segment);
    if (segment.format != GST_FORMAT_TIME)
        return nullptr;
    segment.start = scaled(segment.start, factor);
    segment.stop = scaled(segment.stop, factor);
    segment.time = scaled(segment.time, factor);
    segment.position = scaled(segment.position, factor);
    segment.duration = scaled(segment.duration, factor);
    GstEvent *corrected = gst_event_new_segment(&segment);
    // The number ties the segment to the seek that caused it, so the replacement carries it on.
    gst_event_set_seqnum(corrected, gst_event_get_seqnum(event));
    return corrected;
}

// The caps and the first segment can reach the peer before a probe sees them (they wait on the
// pad until it is linked): at the first buffer, the caps are read from the pad and the segment
// sent again, corrected.
void check_first_buffer(GstPad *pad, WavTimes *times) {
    // Set whatever comes of the check, so that it is made once and not for every buffer.
    times->checked = true;
    GstCaps *caps = gst_pad_get_current_caps(pad);
    times->factor = factor_for(pad, caps);
    if (caps)
        gst_caps_unref(caps);
    if (times->factor == 1.0)
        return;
    GstEvent *segment = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!segment)
        return;
    GstEvent *corrected = scaled_segment(segment, times->factor);
    gst_event_unref(segment);
    if (!corrected)
        return;
    // Pushing on this pad runs the probe again from within. Without the flag the segment would be
    // scaled twice: with factor 2, a start of 30 s would become 120 s instead of 60 s.
    times->pushing = true;
    gst_pad_push_event(pad, corrected);
    times->pushing = false;
}

// The probe itself. Downstream events are handled first, since a caps event sets the factor that
// the segment after it needs; the rest is skipped while the factor is 1.0. What it replaces goes
// back through the probe info, and the old event is released here.
GstPadProbeReturn correct(GstPad *pad, GstPadProbeInfo *info, gpointer data) {
    auto *times = static_cast<WavTimes *>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps *caps = nullptr;
            gst_event_parse_caps(event, &caps);
            times->factor = factor_for(pad, caps);
            times->checked = true;
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT && times->factor != 1.0 &&
                   !times->pushing) {
            if (GstEvent *corrected = scaled_segment(event, times->factor)) {
                gst_event_unref(event);
                GST_PAD_PROBE_INFO_DATA(info) = corrected;
            }
        }
        return GST_PAD_PROBE_OK;
    }
    if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) && !times->checked)
        check_first_buffer(pad, times);
    const double factor = times->factor;
    if (factor == 1.0)
        return GST_PAD_PROBE_OK;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        // Making the buffer writable may give a copy and uses up the old reference, so the result
        // has to be put back into the probe info.
        GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_BUFFER_PTS(buffer) = scaled(GST_BUFFER_PTS(buffer), factor);
        GST_BUFFER_DTS(buffer) = scaled(GST_BUFFER_DTS(buffer), factor);
        GST_BUFFER_DURATION(buffer) = scaled(GST_BUFFER_DURATION(buffer), factor);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    } else if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_UPSTREAM) {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) != GST_EVENT_SEEK)
            return GST_PAD_PROBE_OK;
        gdouble rate = 1.0;
        GstFormat format;
        GstSeekFlags flags;
        GstSeekType start_type, stop_type;
        gint64 start = 0, stop = 0;
        gst_event_parse_seek(event, &rate, &format, &flags, &start_type, &start, &stop_type, &stop);
        if (format != GST_FORMAT_TIME)
            return GST_PAD_PROBE_OK;
        // Seeks arrive in corrected time and are taken back to the reader's: with factor 2, a seek
        // to 60 s asks the reader for 30 s. An unset stop of -1 stays -1.
        GstEvent *corrected =
            gst_event_new_seek(rate, format, flags, start_type, scaled(start, 1.0 / factor),
                               stop_type, scaled(stop, 1.0 / factor));
        gst_event_set_seqnum(corrected, gst_event_get_seqnum(event));
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = corrected;
    } else if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_QUERY_UPSTREAM) &&
               (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_PULL)) {
        // The reader's answer, on its way back.
        GstQuery *query = GST_PAD_PROBE_INFO_QUERY(info);
        GstFormat format;
        gint64 value = 0;
        // A query crosses the probe on its way in and again with its answer. Only the answer is
        // scaled, so each is corrected once.
        switch (GST_QUERY_TYPE(query)) {
        case GST_QUERY_DURATION:
            gst_query_parse_duration(query, &format, &value);
            if (format == GST_FORMAT_TIME)
                gst_query_set_duration(query, format, scaled(value, factor));
            break;
        case GST_QUERY_POSITION:
            gst_query_parse_position(query, &format, &value);
            if (format == GST_FORMAT_TIME)
                gst_query_set_position(query, format, scaled(value, factor));
            break;
        case GST_QUERY_SEEKING: {
            gboolean seekable = FALSE;
            gint64 start = 0, end = 0;
            gst_query_parse_seeking(query, &format, &seekable, &start, &end);
            if (format == GST_FORMAT_TIME)
                gst_query_set_seeking(query, format, seekable, scaled(start, factor),
                                      scaled(end, factor));
            break;
        }
        // Conversion answers stay as the reader gives them: factor_for's own query runs through
        // this probe and needs the uncorrected figure.
        default:
            break;
        }
    }
    return GST_PAD_PROBE_OK;
}

void add_probe(GstPad *pad) {
    const auto types =
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                        GST_PAD_PROBE_TYPE_EVENT_UPSTREAM | GST_PAD_PROBE_TYPE_QUERY_UPSTREAM);
    // Each pad gets its own WavTimes, which belongs to the probe and is deleted with it.
    gst_pad_add_probe(pad, types, &correct, new WavTimes,
                      [](gpointer data) { delete static_cast<WavTimes *>(data); });
}

} // namespace

int adpcm_samples_per_block(const char *layout, int block_align, int channels) {
    if (!layout || channels <= 0 || block_align <= 0)
        return 0;
    // Each channel's block header holds its first sample (IMA), or its first two (MS), then
    // every byte two more samples of one channel.
    int header = 0, header_samples = 0;
    if (std::strcmp(layout, "dvi") == 0) {
        header = 4;
        header_samples = 1;
    } else if (std::strcmp(layout, "microsoft") == 0) {
        header = 7;
        header_samples = 2;
    } else {
        return 0;
    }
    // For mono "dvi", 512 bytes leave 508 after the header: 1016 samples and the one in the header
    // make 1017. For mono "microsoft", 256 bytes leave 249, which gives 498 and 2, so 500.
    const int data = block_align - header * channels;
    if (data <= 0)
        return 0;
    return data * 2 / channels + header_samples;
}

void correct_wav_times(GstElement *wavparse) {
    // The pad's reference is given back at once; the probe stays on the pad.
    if (GstPad *pad = gst_element_get_static_pad(wavparse, "src")) {
        add_probe(pad);
        gst_object_unref(pad);
    }
}

} // namespace nuvra::gst
