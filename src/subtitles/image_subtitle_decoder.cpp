/*
 * Turns the packets of a PGS or VobSub track into ImageSubtitle pictures through libavcodec. The
 * constructor picks a decoder by the codec's name and sets context only once it has opened;
 * without one, decode returns an empty list. Each decoded subtitle has its times turned into media
 * milliseconds and its bitmaps copied into indexed images. The decoder carries state from packet
 * to packet, so flush belongs between packets that do not follow each other, as after a seek.
 */
#include "subtitles/image_subtitle_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <cstring>

namespace nuvra {

namespace {

// Copies pixels and palette, so the result outlives avsubtitle_free. A rectangle that is no
// bitmap, or lacks a size or a plane, gives a null image, which decode leaves out.
ImageSubtitleRect to_rect(const AVSubtitleRect &rect) {
    ImageSubtitleRect out;
    if (rect.type != SUBTITLE_BITMAP || rect.w <= 0 || rect.h <= 0 || !rect.data[0] ||
        !rect.data[1])
        return out;
    out.position = QPoint(rect.x, rect.y);
    QImage image(rect.w, rect.h, QImage::Format_Indexed8);
    if (image.isNull())
        return out;
    // Row by row, because the strides can differ: QImage aligns its rows to 4 bytes, so a width of
    // 5 takes 8.
    for (int y = 0; y < rect.h; ++y)
        std::memcpy(image.scanLine(y), rect.data[0] + qsizetype(y) * rect.linesize[0],
                    size_t(rect.w));
    // libavcodec's palette is 0xAARRGGBB in native order, as Qt's QRgb.
    const auto *palette = reinterpret_cast<const std::uint32_t *>(rect.data[1]);
    // All 256 entries exist, so every index byte has a colour; those past nb_colors stay
    // transparent.
    QList<QRgb> colours(256, 0);
    for (int i = 0; i < rect.nb_colors && i < 256; ++i)
        colours[i] = palette[i];
    image.setColorTable(colours);
    out.image = std::move(image);
    return out;
}

} // namespace

// Maps the names a track's codec may go by, in any case, to one short name; an empty result leaves
// the constructor without a decoder.
QString image_subtitle_codec(const QString &name) {
    const QString lower = name.toLower();
    if (lower == QLatin1String("subpicture/x-pgs") || lower == QLatin1String("s_hdmv/pgs") ||
        lower == QLatin1String("pgs"))
        return QStringLiteral("pgs");
    if (lower == QLatin1String("subpicture/x-dvd") || lower == QLatin1String("s_vobsub") ||
        lower == QLatin1String("dvd") || lower == QLatin1String("vobsub"))
        return QStringLiteral("dvd");
    return QString();
}

ImageSubtitleDecoder::ImageSubtitleDecoder(const QString &codec, const QByteArray &codec_data) {
    const QString kind = image_subtitle_codec(codec);
    const AVCodecID id = kind == QLatin1String("pgs")   ? AV_CODEC_ID_HDMV_PGS_SUBTITLE
                         : kind == QLatin1String("dvd") ? AV_CODEC_ID_DVD_SUBTITLE
                                                        : AV_CODEC_ID_NONE;
    const AVCodec *decoder = id != AV_CODEC_ID_NONE ? avcodec_find_decoder(id) : nullptr;
    if (!decoder)
        return;
    AVCodecContext *made = avcodec_alloc_context3(decoder);
    if (!made)
        return;
    made->pkt_timebase = AVRational{1, 1000};
    if (!codec_data.isEmpty()) {
        // The context owns this buffer and avcodec_free_context releases it, so it must come from
        // libavutil's allocator, with zeroed padding at the end.
        made->extradata = static_cast<uint8_t *>(
            av_mallocz(size_t(codec_data.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (made->extradata) {
            std::memcpy(made->extradata, codec_data.constData(), size_t(codec_data.size()));
            made->extradata_size = int(codec_data.size());
        }
    }
    av_packet = av_packet_alloc();
    // The time base and extradata are set before this call because decoders may read them while
    // opening.
    if (!av_packet || avcodec_open2(made, decoder, nullptr) < 0) {
        avcodec_free_context(&made);
        av_packet_free(&av_packet);
        return;
    }
    context = made;
}

ImageSubtitleDecoder::~ImageSubtitleDecoder() {
    avcodec_free_context(&context);
    av_packet_free(&av_packet);
}

QList<ImageSubtitle> ImageSubtitleDecoder::decode(const QByteArray &packet, qint64 start_ms,
                                                  qint64 duration_ms) {
    QList<ImageSubtitle> out;
    if (!context || packet.isEmpty())
        return out;
    av_packet_unref(av_packet);
    // av_new_packet leaves the zeroed padding the decoders read past the end.
    if (av_new_packet(av_packet, int(packet.size())) < 0)
        return out;
    std::memcpy(av_packet->data, packet.constData(), size_t(packet.size()));
    av_packet->pts = start_ms;
    av_packet->dts = start_ms;
    if (duration_ms > 0)
        av_packet->duration = duration_ms;
    AVSubtitle subtitle;
    std::memset(&subtitle, 0, sizeof(subtitle));
    int got = 0;
    const int used = avcodec_decode_subtitle2(context, &subtitle, &got, av_packet);
    av_packet_unref(av_packet);
    // A packet may complete no subtitle, which leaves got at 0 and is no error.
    if (used < 0 || !got)
        return out;
    ImageSubtitle picture;
    // Times in the subtitle are milliseconds from the packet's start; UINT32_MAX (PGS, a
    // subpicture without a stop command) for no end.
    picture.start_ms = start_ms + qint64(subtitle.start_display_time);
    // The subtitle's own end comes before the packet's duration. With a start of 10000, an end of
    // 2500 gives 12500; no end but a duration of 3000 gives 13000; with neither, end_ms stays -1.
    if (subtitle.end_display_time != UINT32_MAX &&
        subtitle.end_display_time > subtitle.start_display_time)
        picture.end_ms = start_ms + qint64(subtitle.end_display_time);
    else if (duration_ms > 0)
        picture.end_ms = start_ms + duration_ms;
    if (context->width > 0 && context->height > 0)
        picture.canvas = QSize(context->width, context->height);
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        ImageSubtitleRect rect = to_rect(*subtitle.rects[i]);
        if (!rect.image.isNull())
            picture.rects.append(std::move(rect));
    }
    avsubtitle_free(&subtitle);
    // Appended even without bitmaps: that is a clear, which ends the picture showing in
    // ImageSubtitleTimeline.
    out.append(std::move(picture));
    return out;
}

void ImageSubtitleDecoder::flush() {
    if (context)
        avcodec_flush_buffers(context);
}

} // namespace nuvra
