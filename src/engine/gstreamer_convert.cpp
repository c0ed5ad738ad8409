/*
 * Turns what GStreamer delivers into what the player uses: samples become video frames or images,
 * caps and tags become codec names, stream details, variants and cover bytes, and errors become an
 * error kind and a text. The functions are independent of the caller's pipeline and keep nothing
 * between calls but constant tables and patterns. A frame passes through the pixel format table
 * and the colour settings before its planes are copied. The stream descriptions share the codec
 * naming and the tag reading, and both error functions take the HTTP status from the same debug
 * text.
 */
#include "engine/gstreamer_convert.h"

#include <QHash>
#include <QRegularExpression>

#include <gst/tag/tag.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nuvra::gst {

// The planes are later copied without conversion, so a pair belongs here only if both libraries
// lay out the bytes alike. Format_Invalid makes to_video_frame return an empty frame.
QVideoFrameFormat::PixelFormat qt_pixel_format(GstVideoFormat format) {
    switch (format) {
    case GST_VIDEO_FORMAT_I420:
        return QVideoFrameFormat::Format_YUV420P;
    case GST_VIDEO_FORMAT_YV12:
        return QVideoFrameFormat::Format_YV12;
    case GST_VIDEO_FORMAT_NV12:
        return QVideoFrameFormat::Format_NV12;
    case GST_VIDEO_FORMAT_NV21:
        return QVideoFrameFormat::Format_NV21;
    case GST_VIDEO_FORMAT_Y42B:
        return QVideoFrameFormat::Format_YUV422P;
    case GST_VIDEO_FORMAT_I420_10LE:
        return QVideoFrameFormat::Format_YUV420P10;
    case GST_VIDEO_FORMAT_P010_10LE:
        return QVideoFrameFormat::Format_P010;
    case GST_VIDEO_FORMAT_UYVY:
        return QVideoFrameFormat::Format_UYVY;
    case GST_VIDEO_FORMAT_YUY2:
        return QVideoFrameFormat::Format_YUYV;
    case GST_VIDEO_FORMAT_GRAY8:
        return QVideoFrameFormat::Format_Y8;
    case GST_VIDEO_FORMAT_BGRx:
        return QVideoFrameFormat::Format_BGRX8888;
    case GST_VIDEO_FORMAT_RGBx:
        return QVideoFrameFormat::Format_RGBX8888;
    case GST_VIDEO_FORMAT_BGRA:
        return QVideoFrameFormat::Format_BGRA8888;
    case GST_VIDEO_FORMAT_RGBA:
        return QVideoFrameFormat::Format_RGBA8888;
    case GST_VIDEO_FORMAT_xRGB:
        return QVideoFrameFormat::Format_XRGB8888;
    case GST_VIDEO_FORMAT_ARGB:
        return QVideoFrameFormat::Format_ARGB8888;
    case GST_VIDEO_FORMAT_xBGR:
        return QVideoFrameFormat::Format_XBGR8888;
    case GST_VIDEO_FORMAT_ABGR:
        return QVideoFrameFormat::Format_ABGR8888;
    default:
        return QVideoFrameFormat::Format_Invalid;
    }
}

void set_colorimetry(QVideoFrameFormat &format, const GstVideoInfo &info) {
    const GstVideoColorimetry &colorimetry = info.colorimetry;
    switch (colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709:
        format.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
        break;
    case GST_VIDEO_COLOR_MATRIX_BT601:
        format.setColorSpace(QVideoFrameFormat::ColorSpace_BT601);
        break;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        format.setColorSpace(QVideoFrameFormat::ColorSpace_BT2020);
        break;
    // A matrix without a case leaves the frame format's colour space as it was, and an unknown
    // range does the same below.
    default:
        break;
    }
    if (colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255)
        format.setColorRange(QVideoFrameFormat::ColorRange_Full);
    else if (colorimetry.range == GST_VIDEO_COLOR_RANGE_16_235)
        format.setColorRange(QVideoFrameFormat::ColorRange_Video);
}

// Looks at the caps' own text and not at info, because gst_video_info_from_caps fills in defaults
// by itself and info cannot show whether a value was told or assumed. Matrix and range are judged
// apart, so a told matrix stays when just the range is missing. The result is true once a value
// was filled in, even if info held the same one before; RGB formats and missing caps are left
// alone.
bool complete_colorimetry(GstVideoInfo &info, const GstCaps *caps) {
    if (!GST_VIDEO_INFO_IS_YUV(&info) || !caps || gst_caps_get_size(caps) == 0)
        return false;
    GstVideoColorimetry told{};
    const char *text = gst_structure_get_string(gst_caps_get_structure(caps, 0), "colorimetry");
    // A missing or unreadable text is cleared back to unknown, so that both tests below fill in
    // their value.
    if (!text || !gst_video_colorimetry_from_string(&told, text))
        told = GstVideoColorimetry{};
    GstVideoColorimetry &colorimetry = info.colorimetry;
    bool changed = false;
    if (told.matrix == GST_VIDEO_COLOR_MATRIX_UNKNOWN) {
        // Either side is enough: 1280x536 counts as HD by its width, while 720x576 does not, since
        // the height must exceed 576.
        const bool hd = GST_VIDEO_INFO_WIDTH(&info) >= 1280 || GST_VIDEO_INFO_HEIGHT(&info) > 576;
        colorimetry.matrix = hd ? GST_VIDEO_COLOR_MATRIX_BT709 : GST_VIDEO_COLOR_MATRIX_BT601;
        changed = true;
    }
    if (told.range == GST_VIDEO_COLOR_RANGE_UNKNOWN) {
        colorimetry.range = GST_VIDEO_COLOR_RANGE_16_235;
        changed = true;
    }
    return changed;
}

// Of the YUV formats this accepts the BT.601 matrix alone, and only when the range is not marked
// full; an unknown range passes. A 1920x1080 picture completed to BT.709 above therefore gives
// false.
bool qt_converts_colours_right(const GstVideoInfo &info) {
    if (!GST_VIDEO_INFO_IS_YUV(&info))
        return true;
    return info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT601 &&
           info.colorimetry.range != GST_VIDEO_COLOR_RANGE_0_255;
}

// A GStreamer sample as a frame the video widget draws: one copy, plane by plane, honouring
// both sides' strides (Qt 6.4 has no public way to wrap the buffer).
QVideoFrame to_video_frame(GstSample *sample) {
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return {};
    const QVideoFrameFormat::PixelFormat pixel_format =
        qt_pixel_format(GST_VIDEO_INFO_FORMAT(&info));
    if (pixel_format == QVideoFrameFormat::Format_Invalid)
        return {};
    GstVideoFrame source;
    if (!gst_video_frame_map(&source, &info, buffer, GST_MAP_READ))
        return {};
    QVideoFrameFormat format(QSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)),
                             pixel_format);
    set_colorimetry(format, info);
    QVideoFrame frame(format);
    if (frame.map(QVideoFrame::WriteOnly)) {
        const GstVideoFormatInfo *format_info = info.finfo;
        // The smaller count guards both sides, should the two libraries split a format into
        // different numbers of planes.
        const int planes = std::min<int>(frame.planeCount(), GST_VIDEO_FRAME_N_PLANES(&source));
        for (int plane = 0; plane < planes; ++plane) {
            // The height of a plane is that of its first component.
            int component = 0;
            for (guint c = 0; c < GST_VIDEO_FORMAT_INFO_N_COMPONENTS(format_info); ++c) {
                if (GST_VIDEO_FORMAT_INFO_PLANE(format_info, c) == guint(plane)) {
                    component = int(c);
                    break;
                }
            }
            // In NV12 at 1920x1080, plane 0 starts with component 0 and has 1080 rows; plane 1
            // holds components 1 and 2, so component 1 gives its 540 rows.
            const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&source, component);
            const int source_stride = GST_VIDEO_FRAME_PLANE_STRIDE(&source, plane);
            const int target_stride = frame.bytesPerLine(plane);
            const auto *from =
                static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&source, plane));
            uchar *to = frame.bits(plane);
            // Strides include padding and may differ: from 1920 to 2048 bytes, 1920 are copied per
            // row and each row starts at its own side's stride.
            const int row_bytes = std::min(source_stride, target_stride);
            // The rows that fit in the mapped target, which keeps the copy from running past its
            // end; a stride of 0 gives none.
            const int max_rows = target_stride > 0 ? frame.mappedBytes(plane) / target_stride : 0;
            // With equal strides the plane goes over in one block, padding included. If the target
            // has too few rows, the loop below copies those that fit.
            if (source_stride == target_stride && rows <= max_rows) {
                std::memcpy(to, from, size_t(source_stride) * size_t(rows));
            } else {
                for (int row = 0; row < std::min(rows, max_rows); ++row)
                    std::memcpy(to + row * target_stride, from + row * source_stride,
                                size_t(row_bytes));
            }
        }
        frame.unmap();
    }
    gst_video_frame_unmap(&source);
    if (GST_BUFFER_PTS_IS_VALID(buffer)) {
        // GStreamer counts in nanoseconds and Qt in microseconds, so a PTS of 40000000 becomes
        // 40000. The end is summed before the division, so that rounding happens once; without a
        // duration just the start is set.
        frame.setStartTime(qint64(GST_BUFFER_PTS(buffer) / GST_USECOND));
        if (GST_BUFFER_DURATION_IS_VALID(buffer))
            frame.setEndTime(
                qint64((GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer)) / GST_USECOND));
    }
    return frame;
}

// The largest size of the video's shape that fits in box. The pixel aspect ratio is applied to the
// width first: 720x576 with 16:15 pixels counts as 768x576, and in a 1920x1080 box the scale is
// min(2.5, 1.875), which gives 1440x1080. With an empty box or a video without a size, box comes
// back unchanged.
QSize fitted_size(const GstVideoInfo &info, const QSize &box) {
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    double width = GST_VIDEO_INFO_WIDTH(&info);
    if (GST_VIDEO_INFO_PAR_N(&info) > 0 && GST_VIDEO_INFO_PAR_D(&info) > 0)
        width = width * GST_VIDEO_INFO_PAR_N(&info) / GST_VIDEO_INFO_PAR_D(&info);
    if (box.isEmpty() || width <= 0 || height <= 0)
        return box;
    const double scale = std::min(box.width() / width, double(box.height()) / height);
    const QSize fitted(std::max(1, int(std::lround(width * scale))),
                       std::max(1, int(std::lround(height * scale))));
    // A pixel lost to rounding should not leave a thin border: 1920x1080 in a 1366x768 box comes
    // to 1365x768, so the whole box is used.
    if (std::abs(fitted.width() - box.width()) <= 1 &&
        std::abs(fitted.height() - box.height()) <= 1)
        return box;
    return fitted;
}

// The picture is converted to square pixels by changing its width and keeping its height, so 720
// wide with 16:15 pixels becomes 768. The sample stays the caller's; the converted one is released
// here. A null sample or a failed step gives a null image.
QImage upright_image(GstSample *sample) {
    GstCaps *caps = sample ? gst_sample_get_caps(sample) : nullptr;
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps))
        return {};
    int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    if (GST_VIDEO_INFO_PAR_N(&info) > 0 && GST_VIDEO_INFO_PAR_D(&info) > 0)
        width = int(gst_util_uint64_scale_int_round(guint64(width), GST_VIDEO_INFO_PAR_N(&info),
                                                    GST_VIDEO_INFO_PAR_D(&info)));
    // BGRx has the byte order that QImage's Format_RGB32 has on a little-endian machine, so the
    // result can be wrapped below without swapping channels.
    GstCaps *target = gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, std::max(1, width),
        "height", G_TYPE_INT, height, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    GError *error = nullptr;
    // Blocks until the conversion is done, with no time limit. The outcome is judged by the sample
    // returned, and the error is freed unread.
    GstSample *converted = gst_video_convert_sample(sample, target, GST_CLOCK_TIME_NONE, &error);
    gst_caps_unref(target);
    if (error)
        g_error_free(error);
    if (!converted)
        return {};
    QImage image;
    GstVideoInfo out;
    GstVideoFrame frame;
    if (gst_video_info_from_caps(&out, gst_sample_get_caps(converted)) &&
        gst_video_frame_map(&frame, &out, gst_sample_get_buffer(converted), GST_MAP_READ)) {
        // QImage merely wraps the mapped memory here; copy() gives it pixels of its own, which
        // must happen before the unmap and unref below.
        image = QImage(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                       GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                       GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
                    .copy();
        gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(converted);
    return image;
}

// Pango markup as the simple tags the subtitle band understands: <b>, <i>, <u> and <s> stay,
// every other tag goes with its text kept; character references stay for the band to decode.
QString simple_markup(const QString &markup) {
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z]+)[^>]*>"));
    QString out;
    out.reserve(markup.size());
    // The end of the last tag handled: the text from here to the next tag is copied as it stands.
    // A less-than sign followed by a space, as in a sum, does not match the pattern and so stays
    // in the text.
    qsizetype from = 0;
    auto it = tag.globalMatch(markup);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += markup.mid(from, match.capturedStart() - from);
        const QString name = match.captured(2).toLower();
        // The tag is rebuilt from its slash and lower-case name, so attributes are lost and a
        // capital B comes out as b.
        if (name == QLatin1String("b") || name == QLatin1String("i") ||
            name == QLatin1String("u") || name == QLatin1String("s"))
            out += QLatin1Char('<') + match.captured(1) + name + QLatin1Char('>');
        from = match.capturedEnd();
    }
    out += markup.mid(from);
    return out;
}

// GStreamer hands out a copy of the string, which has to be freed here. A missing list or tag
// gives an empty string.
QString tag_string(const GstTagList *tags, const char *name) {
    gchar *value = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, name, &value))
        return {};
    QString text = QString::fromUtf8(value).trimmed();
    g_free(value);
    return text;
}

// Tests the exact types first and leaves the rest to GStreamer's own text form at the end. An
// invalid variant means that there is nothing to show as text.
QVariant to_variant(const GValue *value) {
    if (G_VALUE_HOLDS_STRING(value))
        return QString::fromUtf8(g_value_get_string(value));
    if (G_VALUE_HOLDS_UINT(value))
        return g_value_get_uint(value);
    if (G_VALUE_HOLDS_INT(value))
        return g_value_get_int(value);
    // The cast picks the QVariant constructor: guint64 can be unsigned long, for which there is no
    // exact match.
    if (G_VALUE_HOLDS_UINT64(value))
        return quint64(g_value_get_uint64(value));
    if (G_VALUE_HOLDS_DOUBLE(value))
        return g_value_get_double(value);
    // gboolean is an int, so without the cast the variant would hold a number.
    if (G_VALUE_HOLDS_BOOLEAN(value))
        return bool(g_value_get_boolean(value));
    if (G_VALUE_HOLDS(value, GST_TYPE_DATE_TIME)) {
        // A null date-time gives an empty string and not an invalid variant: fromUtf8 accepts null
        // and g_free ignores it.
        auto *date = static_cast<GstDateTime *>(g_value_get_boxed(value));
        gchar *text = date ? gst_date_time_to_iso8601_string(date) : nullptr;
        QVariant result = QString::fromUtf8(text);
        g_free(text);
        return result;
    }
    if (G_VALUE_HOLDS(value, G_TYPE_DATE)) {
        auto *date = static_cast<GDate *>(g_value_get_boxed(value));
        // Zero-padded to the ISO form, such as 1999-03-07; an unset or invalid date gives no
        // value.
        if (date && g_date_valid(date))
            return QString::asprintf("%04d-%02d-%02d", g_date_get_year(date),
                                     g_date_get_month(date), g_date_get_day(date));
        return {};
    }
    if (G_VALUE_HOLDS(value, GST_TYPE_SAMPLE)) // cover pictures: not a text
        return {};
    gchar *text = gst_value_serialize(value);
    QVariant result = text ? QVariant(QString::fromUtf8(text)) : QVariant();
    g_free(text);
    return result;
}

// A short codec name for the media information: the caps' media type without its prefix.
QString codec_name(GstCaps *caps, const GstTagList *tags) {
    // Empty and ANY caps have no structure to take a media type from, so they fall through to the
    // tags at the end.
    if (caps && !gst_caps_is_empty(caps) && !gst_caps_is_any(caps)) {
        const QString type =
            QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
        static const QHash<QString, QString> names{
            {QStringLiteral("audio/x-opus"), QStringLiteral("opus")},
            {QStringLiteral("audio/x-vorbis"), QStringLiteral("vorbis")},
            {QStringLiteral("audio/x-flac"), QStringLiteral("flac")},
            {QStringLiteral("audio/x-ac3"), QStringLiteral("ac3")},
            {QStringLiteral("audio/x-eac3"), QStringLiteral("eac3")},
            {QStringLiteral("audio/x-dts"), QStringLiteral("dts")},
            {QStringLiteral("audio/x-raw"), QStringLiteral("pcm")},
            {QStringLiteral("application/x-subtitle"), QStringLiteral("subrip")},
            {QStringLiteral("application/x-subtitle-vtt"), QStringLiteral("webvtt")},
            {QStringLiteral("application/x-ssa"), QStringLiteral("ssa")},
            {QStringLiteral("application/x-ass"), QStringLiteral("ass")},
            {QStringLiteral("text/x-raw"), QStringLiteral("text")},
            {QStringLiteral("subpicture/x-pgs"), QStringLiteral("pgs")},
            {QStringLiteral("subpicture/x-dvd"), QStringLiteral("vobsub")},
            {QStringLiteral("subpicture/x-dvb"), QStringLiteral("dvb")},
        };
        const auto it = names.constFind(type);
        // Tested before the table's answer is used, since the table would call each such track
        // just text. A tag with UTF-8 in it counts as subrip and one with timed text as mov_text;
        // another tag is returned in lower case, and without a tag the table's entry applies.
        if (type == QLatin1String("text/x-raw")) {
            // Demuxers hand text tracks over decoded: the tag tells what the file holds.
            const QString tag = tag_string(tags, GST_TAG_SUBTITLE_CODEC).toLower();
            if (tag.contains(QLatin1String("subrip")) || tag.contains(QLatin1String("utf-8")))
                return QStringLiteral("subrip");
            if (tag.contains(QLatin1String("timed text")) || tag.contains(QLatin1String("tx3g")))
                return QStringLiteral("mov_text");
            if (!tag.isEmpty())
                return tag;
        }
        if (it != names.constEnd())
            return it.value();
        if (type == QLatin1String("text/x-raw"))
            return QStringLiteral("text");
        // AAC and MP3 share this media type and the version field separates them: 4 is aac, and
        // another value, or a missing field that leaves 0, is mp3.
        if (type == QLatin1String("audio/mpeg")) {
            gint version = 0;
            gst_structure_get_int(gst_caps_get_structure(caps, 0), "mpegversion", &version);
            return version == 4 ? QStringLiteral("aac") : QStringLiteral("mp3");
        }
        // Types outside the table lose what stands before the slash and a leading x-, so
        // video/x-h264 becomes h264 and video/mpeg becomes mpeg.
        const qsizetype slash = type.indexOf(QLatin1Char('/'));
        QString name = slash >= 0 ? type.mid(slash + 1) : type;
        if (name.startsWith(QLatin1String("x-")))
            name = name.mid(2);
        return name;
    }
    const QString codec = tag_string(tags, GST_TAG_SUBTITLE_CODEC);
    if (!codec.isEmpty())
        return codec;
    return tag_string(tags, GST_TAG_AUDIO_CODEC);
}

// Goes through the image tag twice, first for a picture marked as front cover and then for the
// first picture of whatever type, before it turns to the preview tag. A back cover in the image
// tag thus wins over a front cover among the previews. The result is the picture's bytes as
// stored, not decoded, and is empty when there is none.
QByteArray cover_picture(const GstTagList *tags) {
    if (!tags)
        return {};
    // Borrowed from the tag list and not referenced, so it must not be released here; the bytes
    // are copied out before returning.
    GstSample *chosen = nullptr;
    for (const char *name : {GST_TAG_IMAGE, GST_TAG_PREVIEW_IMAGE}) {
        const guint count = gst_tag_list_get_tag_size(tags, name);
        for (guint i = 0; i < count && !chosen; ++i) {
            const GValue *value = gst_tag_list_get_value_index(tags, name, i);
            if (!value || !G_VALUE_HOLDS(value, GST_TYPE_SAMPLE))
                continue;
            auto *sample = static_cast<GstSample *>(g_value_get_boxed(value));
            const GstStructure *info = sample ? gst_sample_get_info(sample) : nullptr;
            gint type = GST_TAG_IMAGE_TYPE_NONE;
            // A sample without this detail is not taken for a front cover, but the second pass can
            // still choose it.
            if (info &&
                gst_structure_get_enum(info, "image-type", GST_TYPE_TAG_IMAGE_TYPE, &type) &&
                type == GST_TAG_IMAGE_TYPE_FRONT_COVER)
                chosen = sample;
        }
        for (guint i = 0; i < count && !chosen; ++i) {
            const GValue *value = gst_tag_list_get_value_index(tags, name, i);
            if (value && G_VALUE_HOLDS(value, GST_TYPE_SAMPLE))
                chosen = static_cast<GstSample *>(g_value_get_boxed(value));
        }
        if (chosen)
            break;
    }
    GstBuffer *buffer = chosen ? gst_sample_get_buffer(chosen) : nullptr;
    if (!buffer)
        return {};
    QByteArray bytes(qsizetype(gst_buffer_get_size(buffer)), Qt::Uninitialized);
    gst_buffer_extract(buffer, 0, bytes.data(), gsize(bytes.size()));
    return bytes;
}

namespace {

// The actual rate goes before the nominal one; 0 stands for unknown.
qint64 bit_rate(const GstTagList *tags) {
    guint rate = 0;
    if (tags && (gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &rate) ||
                 gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &rate)))
        return qint64(rate);
    return 0;
}

// Guards gst_caps_get_structure, which needs caps that hold a structure. The pointer belongs to
// the caps and lasts no longer than they do.
const GstStructure *first_structure(GstCaps *caps) {
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return nullptr;
    return gst_caps_get_structure(caps, 0);
}

} // namespace

// Codec and bit rate are overwritten in any case, while a size missing from the caps leaves the
// values that info already had.
void describe_video_stream(GstCaps *caps, const GstTagList *tags, EngineStreamInfo &info) {
    info.video_codec = codec_name(caps, tags);
    info.video_bit_rate = bit_rate(tags);
    const GstStructure *structure = first_structure(caps);
    if (!structure)
        return;
    gst_structure_get_int(structure, "width", &info.width);
    gst_structure_get_int(structure, "height", &info.height);
    gint numerator = 0, denominator = 0;
    // GStreamer writes a variable frame rate as 0/1, which the test on the numerator leaves out.
    // 30000/1001 gives about 29.97.
    if (gst_structure_get_fraction(structure, "framerate", &numerator, &denominator) &&
        numerator > 0 && denominator > 0)
        info.frame_rate = double(numerator) / denominator;
}

// As with video, a rate or channel count that the caps do not give as a plain integer leaves
// info's value alone.
void describe_audio_stream(GstCaps *caps, const GstTagList *tags, EngineStreamInfo &info) {
    info.audio_codec = codec_name(caps, tags);
    info.audio_bit_rate = bit_rate(tags);
    if (const GstStructure *structure = first_structure(caps)) {
        gst_structure_get_int(structure, "rate", &info.sample_rate);
        gst_structure_get_int(structure, "channels", &info.channels);
    }
}

namespace {

// souphttpsrc's debug text: "Not Found (404), URL: http://..., Redirect to: (NULL)".
int http_status(const char *debug) {
    if (!debug)
        return 0;
    // The text after the bracket is part of the pattern, so that another number in brackets is not
    // taken for a status. Without a match the result is 0, which the callers read as no status.
    static const QRegularExpression status(QStringLiteral(R"(\(([1-5]\d\d)\), URL:)"));
    const QRegularExpressionMatch match = status.match(QString::fromUtf8(debug));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

// The origin is judged before the error itself: a fault of the sound output has one kind whatever
// the error says, even when it is null. For a stream source the HTTP status decides first, so 302
// gives TooManyRedirects and 503 gives ServerError. Without such a status, data_came separates a
// connection that broke from a server that was not reached.
MediaEngine::Error error_kind(const GError *error, const char *debug, ErrorOrigin origin,
                              bool data_came) {
    using Error = MediaEngine::Error;
    if (origin == ErrorOrigin::SoundOutput)
        return Error::SoundOutputLost;
    if (!error)
        return Error::Format;
    if (origin == ErrorOrigin::StreamSource) {
        // souphttpsrc follows redirects itself: the status it gives up on is the last one.
        const int status = http_status(debug);
        if (status >= 300 && status < 400)
            return Error::TooManyRedirects;
        if (status >= 400)
            return Error::ServerError;
        // Reached only without a status of 300 or more, so a 401 or 403 found in the debug text
        // has already become ServerError.
        if (error->domain == GST_RESOURCE_ERROR && error->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED)
            return Error::AccessDenied;
        // Refused, unresolved, timed out, or closed under it ("Internal data stream error",
        // "Server does not support seeking" when it cannot pick up where it broke).
        return data_came ? Error::ConnectionBroken : Error::ServerUnreachable;
    }
    if (error->domain == GST_STREAM_ERROR) {
        // Codes are numbered within their domain, so the domain has to be checked before a code
        // means anything.
        switch (error->code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND:
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
        case GST_STREAM_ERROR_WRONG_TYPE:
            return Error::UnknownFormat;
        case GST_STREAM_ERROR_DEMUX:
        case GST_STREAM_ERROR_DECODE:
        case GST_STREAM_ERROR_FORMAT:
            return Error::Damaged;
        default:
            return Error::Format;
        }
    }
    if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN)
        return Error::UnknownFormat;
    if (error->domain == GST_RESOURCE_ERROR)
        return error->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED ? Error::AccessDenied
                                                                : Error::Resource;
    return Error::Format;
}

// The status is added to the fallback text too: a null error with status 404 reads Unknown
// playback error (404).
QString error_text(const GError *error, const char *debug) {
    QString text =
        error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
    if (text.isEmpty())
        text = QStringLiteral("Unknown playback error");
    if (const int status = http_status(debug))
        text += QStringLiteral(" (%1)").arg(status);
    return text;
}

} // namespace nuvra::gst
