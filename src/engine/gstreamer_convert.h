#pragma once

#include "engine/media_engine.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gst/gst.h>
#include <gst/video/video.h>

// Conversions between GStreamer's values and the player's: pure functions, no pipeline state.
namespace nuvra::gst {

// The Qt pixel format for a GStreamer raw video format, Format_Invalid when Qt has none.
QVideoFrameFormat::PixelFormat qt_pixel_format(GstVideoFormat format);
// The stream's matrix and range on a Qt frame format.
void set_colorimetry(QVideoFrameFormat &format, const GstVideoInfo &info);
// The matrix and range a stream that does not say is taken to have, as the peers take it: BT.709
// for HD (at least 1280 pixels wide, or more than 576 lines: a 1280x544 crop of a 720p film is
// HD), BT.601 for SD, limited range. `info` is read from `caps`, where GStreamer already filled
// in a matrix of its own choice (by the height alone): only what the caps leave out is
// replaced. True when something was.
bool complete_colorimetry(GstVideoInfo &info, const GstCaps *caps);
// True when Qt 6.4's video shaders convert the stream to RGB with the right matrix: BT.601 at
// limited range only (its BT.709 matrix has the green row's Cb and Cr weights swapped, which
// turns red orange, and its full-range matrices are off as well); RGB needs no matrix.
bool qt_converts_colours_right(const GstVideoInfo &info);
// A GStreamer sample as a frame the video widget draws; invalid when the sample is not one.
QVideoFrame to_video_frame(GstSample *sample);
// The size a frame of `info` is scaled to inside `box` (device pixels), its display shape kept
// (the pixels made square); `box` itself when it has that shape to a pixel already.
QSize fitted_size(const GstVideoInfo &info, const QSize &box);
// A decoded frame as a 32-bit RGB image at its display size (the pixels' shape made square by
// widening or narrowing it, the height kept), converted with the stream's matrix and range;
// null when it cannot be converted.
QImage upright_image(GstSample *sample);
// Pango markup as the simple tags the subtitle band understands.
QString simple_markup(const QString &markup);
// A tag's text, trimmed; empty when the list has none.
QString tag_string(const GstTagList *tags, const char *name);
// A tag value as a QVariant (texts, numbers, dates); null for pictures and what has no text.
QVariant to_variant(const GValue *value);
// A short codec name for the media information.
QString codec_name(GstCaps *caps, const GstTagList *tags);
// The encoded bytes of the cover among the tags' pictures: the front cover, else the first
// picture, else the preview picture; empty when there is none.
QByteArray cover_picture(const GstTagList *tags);
// Fills the video or the audio half of `info` from a stream's caps and tags (the bit rate from
// the "bitrate" tag, else the "nominal-bitrate" one).
void describe_video_stream(GstCaps *caps, const GstTagList *tags, EngineStreamInfo &info);
void describe_audio_stream(GstCaps *caps, const GstTagList *tags, EngineStreamInfo &info);

// Where a GStreamer error came from, as far as its class depends on it.
enum class ErrorOrigin {
    Other,
    StreamSource, // the network source of a stream
    SoundOutput   // the audio sink
};
// The engine's class of a GStreamer error, from its domain and code, the HTTP status in its debug
// text, where it came from and whether the stream's source had delivered data before.
MediaEngine::Error error_kind(const GError *error, const char *debug, ErrorOrigin origin,
                              bool data_came);
// The error's own text for the user's details: its message, and the HTTP status its debug text
// gives, as " (404)".
QString error_text(const GError *error, const char *debug);

} // namespace nuvra::gst
