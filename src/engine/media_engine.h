#pragma once

#include "media/sound_effects.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QVideoSink;

// The media engine behind the window: one small interface, two implementations (GStreamer used
// directly, and Qt Multimedia's QMediaPlayer). The window, the desktop media controls and the
// tests talk to this interface only.
//
// No call blocks its caller for more than a few milliseconds: opening a file, changing state and
// seeking are asynchronous, and every change is reported by a signal on the thread that owns the
// engine (the GUI thread).
namespace nuvra {

// One audio or subtitle stream of the open media.
struct EngineTrack {
    enum Kind { Audio, Subtitle };
    Kind kind = Audio;
    QString language; // the code the file gives ("en", "fre", "pt-BR"); empty when not given
    QString title;    // empty when not given
    QString codec;    // a short name for the media information ("opus", "subrip", "pgs", ...)
    bool is_default = false;
    bool forced = false; // subtitles meant to show by themselves (foreign dialogue, signs)
    bool image = false;  // bitmap subtitles (PGS, VobSub, DVB), meant to be drawn over the picture

    bool operator==(const EngineTrack &other) const;
};

// A chapter of the open media, in the order of its start.
struct EngineChapter {
    QString title; // empty when the file gives none
    qint64 start_ms = 0;

    bool operator==(const EngineChapter &other) const;
};

// The picture and the sound of the open media as the media information tells them: the video
// stream and the audio stream that plays. Zero or empty wherever the engine does not know.
struct EngineStreamInfo {
    QString video_codec; // a short name ("h264", "vp8", ...)
    int width = 0;       // pixels, as coded
    int height = 0;
    double frame_rate = 0;     // frames a second
    qint64 video_bit_rate = 0; // bits a second
    QString audio_codec;
    int sample_rate = 0; // Hz
    int channels = 0;
    qint64 audio_bit_rate = 0; // bits a second
};

// The decoded picture's shape, upright (the engine turns what the file says to turn), before any
// scaling the engine does for set_video_output_size().
struct EngineVideoShape {
    QSize frame;              // in pixels; empty while there is no picture
    qreal pixel_aspect = 1.0; // width over height of one pixel (64/45 for a 16:9 PAL film)

    bool operator==(const EngineVideoShape &other) const {
        return frame == other.frame && qFuzzyCompare(pixel_aspect, other.pixel_aspect);
    }
    bool operator!=(const EngineVideoShape &other) const { return !(*this == other); }
};

// A text subtitle cue of an embedded track, in media time with the subtitle offset applied.
// `end_ms` is -1 when the engine does not know when the cue ends.
struct EngineCue {
    qint64 start_ms = 0;
    qint64 end_ms = -1;
    QString text; // lines separated by line feeds, markup as the track carries it
};

class MediaEngine : public QObject {
    Q_OBJECT

public:
    enum class State { Stopped, Playing, Paused };
    enum class Status {
        NoMedia,   // nothing opened
        Loading,   // opening the media
        Loaded,    // opened, ready to play
        Stalled,   // waiting for data while it should play
        Buffering, // filling its buffer, can go on playing
        Buffered,  // playing or ready with a full buffer
        EndOfMedia,
        Invalid // the media cannot be played (an error is reported as well)
    };
    // The general kinds first; an engine that can tell the cause reports one of the finer ones.
    enum class Error {
        None,
        Resource,
        Format,
        Network,
        AccessDenied,
        ServerUnreachable, // no connection to the server
        ServerError,       // the server answered with an error status, "(404)" in the text
        TooManyRedirects,
        ConnectionBroken, // the connection ended while the stream was coming
        UnknownFormat,    // no reader or decoder knows the data
        Damaged,          // the data is not what its format says
        SoundOutputLost   // the sound device or the sound server went away
    };
    // Whether the picture is deinterlaced: when the stream says it is interlaced (Auto), always
    // (On, for material flagged wrongly), or never (Off).
    enum class Deinterlace { Auto, On, Off };
    enum class SeekMode {
        Accurate, // to the exact position
        Fast      // to the key frame at or before it
    };

    using QObject::QObject;
    ~MediaEngine() override;

    // "gstreamer" or "qt".
    virtual QString name() const = 0;

    // Where video frames are delivered; nullptr delivers none. Kept across media.
    virtual void set_video_sink(QVideoSink *sink) = 0;

    // A non-empty size has the frames delivered as 32-bit RGB of that size, square pixels,
    // scaled and converted on the engine's own threads (for a raster presentation in device
    // pixels); an empty one, the default, delivers the decoded frames for the GPU to convert.
    // Kept across media; a change renegotiates the frames, the media plays on. Engines that
    // cannot scale deliver what they decode whatever the size (the default).
    virtual void set_video_output_size(const QSize &) {}
    // No picture by default (an engine without video).
    virtual EngineVideoShape video_shape() const { return {}; }
    // The frame now shown as an upright picture at its display size (a 720x576 PAL frame with
    // 64:45 pixels as 1024x576), with the stream's colours: the function does the work (tens of
    // milliseconds for a large frame) and may be run on any thread. Empty when there is no frame
    // (the default).
    virtual std::function<QImage()> frame_grabber() const { return {}; }

    // Replaces the current media with `url` (a local file or a stream); the engine starts loading
    // it and stays stopped until play(). An empty URL unloads the current media.
    virtual void open(const QUrl &url) = 0;
    virtual QUrl source() const = 0;

    // The media starts or pauses once it is loaded. pause() reports its state at once; play()
    // reports Playing once a frame or sound has come (at once on Qt Multimedia's engine, which
    // does not tell), so that a file that never gives one is never shown as playing.
    virtual void play() = 0;
    virtual void pause() = 0;
    // Back to the start of the media, which stays loaded.
    virtual void stop() = 0;

    virtual State state() const = 0;
    virtual Status status() const = 0;
    virtual qint64 duration() const = 0; // milliseconds; 0 when unknown or live
    virtual qint64 position() const = 0; // milliseconds
    virtual bool is_seekable() const = 0;
    virtual bool has_video() const = 0;
    virtual void seek(qint64 position_ms, SeekMode mode = SeekMode::Accurate) = 0;
    // While paused: shows the next (forward) or the previous frame. False when the engine or the
    // media cannot step frames.
    virtual bool step_frame(bool forward) = 0;

    virtual double rate() const = 0;
    virtual void set_rate(double rate) = 0;
    virtual float volume() const = 0; // 0.0 to 1.0
    virtual void set_volume(float volume) = 0;
    virtual bool is_muted() const = 0;
    virtual void set_muted(bool muted) = 0;

    virtual QList<EngineTrack> audio_tracks() const = 0;
    virtual QList<EngineTrack> subtitle_tracks() const = 0;
    virtual int active_audio_track() const = 0;    // index in audio_tracks(), -1 for none
    virtual int active_subtitle_track() const = 0; // index in subtitle_tracks(), -1 for off
    virtual void set_active_audio_track(int index) = 0;
    // -1 turns embedded subtitles off. Text tracks arrive through subtitle_cue_changed; image
    // tracks through image_track_started and image_packet on an engine that hands them over.
    virtual void set_active_subtitle_track(int index) = 0;

    // A second embedded text track at once, beside the active one (-1: none): its packets come
    // through secondary_subtitle_event, ahead of their time, for whoever shows them to time. False
    // when the engine cannot (the default) or the track is none it can give (an image track).
    virtual bool can_show_secondary_subtitles() const { return false; }
    virtual bool set_secondary_subtitle_track(int index);

    // Positive: the subtitles (or the sound) come later against the picture. False when the
    // engine cannot move them.
    virtual bool set_subtitle_offset(qint64 offset_ms) = 0;
    virtual bool set_audio_offset(qint64 offset_ms) = 0;

    // Kept across media. False when the engine cannot deinterlace.
    virtual bool set_deinterlace(Deinterlace mode) = 0;

    virtual QList<EngineChapter> chapters() const = 0;

    // Sound and picture effects, kept across media; each is false when the engine has none.
    // The 10-band equaliser with its preamp.
    virtual bool set_equalizer(const Equalizer &equalizer);
    // Evens out loud and quiet media by their ReplayGain tags, with a limiter against clipping.
    virtual bool set_volume_levelling(bool on);
    virtual bool set_picture_adjustments(const PictureAdjustments &adjustments);
    // The highest volume set_volume takes (1.0 is the media's own loudness).
    virtual float max_volume() const { return 1.0f; }

    // Gapless playback: the media to play when the open one ends, handed over ahead of time so
    // that its first sample follows the last one of the media before. Given again after every
    // change of media (open(), next_source_started) and whenever what comes next changes; an
    // empty URL says nothing follows. A player that gives a next source answers every
    // next_source_started with the one after (the engine waits briefly for it: a short media may
    // be read to its end before it is heard). Where the two media cannot follow each other
    // without a stop (another sample rate, a picture, a stream), the engine lets the open one
    // end as usual and the player opens the next one then. False when the engine has no
    // gapless playback.
    virtual bool set_next_source(const QUrl &url);

    // The media's own tags (title, artist, album, ...), keyed by lower-case names. "image" holds
    // the cover the media carries: its encoded bytes (QByteArray) or the picture (QImage).
    virtual QVariantMap tags() const = 0;
    // What the engine knows of the open media's streams now; read when the user asks.
    virtual EngineStreamInfo stream_info() const = 0;

signals:
    void state_changed(nuvra::MediaEngine::State state);
    void status_changed(nuvra::MediaEngine::Status status);
    void duration_changed(qint64 duration_ms);
    void position_changed(qint64 position_ms);
    void seekable_changed(bool seekable);
    void has_video_changed(bool has_video);
    void video_shape_changed(const nuvra::EngineVideoShape &shape);
    // `reason` is the engine's own description of the failure.
    void error_occurred(nuvra::MediaEngine::Error error, const QString &reason);
    // Buffering progress of a stream, 0 to 100.
    void buffer_progress_changed(int percent);
    void tracks_changed();
    void active_tracks_changed();
    void chapters_changed();
    void tags_changed();
    // The engine went on from the media that ended to the next source without a stop (no
    // EndOfMedia for the media before): source() is `url` now and the state stays; the position,
    // duration, tracks, chapters and tags of the new media follow, as for a media just opened.
    void next_source_started(const QUrl &url);
    // The embedded text subtitle now due: emitted when a cue starts (on the playback clock) and
    // with an empty text when it ends or the track is turned off.
    void subtitle_cue_changed(const nuvra::EngineCue &cue);
    // An engine that hands an ASS/SSA track over raw, to be drawn by libass (its plain text still
    // comes as cues):
    // the track's header (the script up to its events) when the track starts, then each event as
    // the media gives it ("ReadOrder, Layer, Style, ...", in media time without the subtitle
    // offset), and every font the media carries (before or after the header). Whoever draws the
    // track moves it by the subtitle offset itself.
    void ass_track_started(const QByteArray &header);
    void ass_event(const QByteArray &packet, qint64 start_ms, qint64 duration_ms);
    void ass_font(const QString &name, const QByteArray &data);
    // The secondary track's packets (set_secondary_subtitle_track), in media time without the
    // subtitle offset: its text, or for an ASS/SSA track its event as Matroska stores it (`ass`).
    // Those the media gave before the track was chosen come at once; a packet may come again
    // after a seek.
    void secondary_subtitle_event(const QByteArray &packet, qint64 start_ms, qint64 duration_ms,
                                  bool ass);
    // An engine that hands an image subtitle track (PGS, VobSub) over undecoded, to be decoded and
    // drawn over the picture: the track's codec ("pgs", "dvd") and codec data (a VobSub track's
    // .idx text, with its canvas size and palette) when the track starts, then each packet as the
    // media gives it (in media time without the subtitle offset; `duration_ms` -1 when the media
    // does not say), and a break when the packets that follow come from elsewhere in the media (a
    // seek): every packet up to `known_until_ms` had come before it. Whoever draws the track moves
    // it by the subtitle offset itself.
    void image_track_started(const QString &codec, const QByteArray &codec_data);
    void image_packet(const QByteArray &packet, qint64 start_ms, qint64 duration_ms);
    void image_packets_broken(qint64 known_until_ms);
};

// The engines this build has, the platform's default first ("gstreamer", "qt").
QStringList available_media_engines();
// The engine named by the NUVRA_ENGINE environment variable when this build has it, else the
// platform's default.
std::unique_ptr<MediaEngine> create_media_engine();
// A named engine; nullptr when this build does not have it.
std::unique_ptr<MediaEngine> create_media_engine(const QString &name);

} // namespace nuvra

Q_DECLARE_METATYPE(nuvra::EngineCue)
Q_DECLARE_METATYPE(nuvra::EngineVideoShape)
