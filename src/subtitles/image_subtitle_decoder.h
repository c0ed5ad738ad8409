#pragma once

#include "subtitles/image_subtitle.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct AVCodecContext;
struct AVPacket;

namespace nuvra {

// Decodes the packets of an image subtitle track with libavcodec's own decoders (the ones mpv and
// VLC use): PGS (Blu-ray) display sets and VobSub (DVD) subpictures, each packet as the container
// stores it. Decoding keeps state from packet to packet (PGS objects and palettes), so packets go
// in in the order the media gives them. Not thread-safe: one thread uses it.
class ImageSubtitleDecoder {
public:
    // `codec` is "pgs" or "dvd"; `codec_data` is the track's codec private data (for VobSub the
    // .idx text: the canvas size and the 16-colour palette).
    ImageSubtitleDecoder(const QString &codec, const QByteArray &codec_data);
    ~ImageSubtitleDecoder();
    ImageSubtitleDecoder(const ImageSubtitleDecoder &) = delete;
    ImageSubtitleDecoder &operator=(const ImageSubtitleDecoder &) = delete;

    // False when libavcodec has no decoder for the codec.
    bool is_valid() const { return context != nullptr; }

    // The pictures a packet starting at `start_ms` (media time) makes: none while a display set
    // is incomplete, a clear when it empties the screen. `duration_ms` is the container's (-1 when
    // it gives none); the picture's own end time comes first.
    QList<ImageSubtitle> decode(const QByteArray &packet, qint64 start_ms, qint64 duration_ms);
    // The packets that follow come from elsewhere in the media.
    void flush();

private:
    AVCodecContext *context = nullptr;
    AVPacket *av_packet = nullptr;
};

// The short codec name of an image subtitle stream by its caps or codec id ("pgs", "dvd"), empty
// for any other.
QString image_subtitle_codec(const QString &name);

} // namespace nuvra
