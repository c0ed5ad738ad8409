#pragma once

#include "subtitles/ass_worker.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QVideoFrame;
class QVideoSink;
class SubtitleOverlay;
class VideoView;

namespace nuvra {
class MediaEngine;
}

// ASS/SSA subtitles over the video: a script (a file, or an embedded track the engine hands over)
// drawn by an AssWorker on its own thread, on the engine's clock, into the overlay over the
// video, in the rectangle of the video surface that shows picture (VideoView::video_rect(): the
// film's own shape, or the one the Video menu forces, cropped or zoomed). A picture is asked for
// at every frame the video sink shows and every position the engine reports, so it follows play,
// pause, seeks, frame steps and the speed; the subtitle delay is taken off the time.
class StyledSubtitles : public QObject {
    Q_OBJECT

public:
    // `video` is the surface the video is shown on; the overlay is made over it.
    StyledSubtitles(nuvra::MediaEngine *engine, VideoView *video, std::function<qint64()> delay_ms,
                    QObject *parent = nullptr);
    ~StyledSubtitles() override;

    // Starts showing an .ass/.ssa file; replaces what showed before.
    void show_file(const QString &path);
    // Starts an embedded track from its header; its events and fonts come with add_event and
    // add_font.
    void show_track(const QByteArray &header);
    void add_event(const QByteArray &packet, qint64 start_ms, qint64 duration_ms);
    // A font the media carries: given to the track shown now and to every later one of the same
    // media.
    void add_font(const QString &name, const QByteArray &data);
    // A new media: its fonts go.
    void forget_fonts();
    // Pictures drawn elsewhere (the bitmaps of an image subtitle track) shown through the same
    // overlay on the same clock: `source` is asked for the picture of every moment as the libass
    // worker would be (the subtitle delay taken off), and sends it back through show_picture.
    // Replaces what showed before; stop() or another script ends it.
    using PictureSource = std::function<void(qint64 time_ms, QSize frame, QSize video, bool force)>;
    void show_pictures(PictureSource source);
    void show_picture(const nuvra::AssPicture &picture);

    // Nothing shows any more; the worker goes.
    void stop();
    bool active() const { return worker != nullptr || source_ != nullptr; }
    const QString &file() const { return file_; }

    // The user's show/hide switch: hidden pictures are not drawn at all.
    void set_shown(bool shown);
    bool shown() const { return shown_; }

    // A new picture for the current position at once (the delay changed, or a seek while paused).
    void refresh();

    // The user's size for the scripts' text, 1.0 as their authors made it (their places stay).
    void set_font_scale(double scale);

    // Other pictures over the video in the same rectangle (SubtitleOverlay::set_layer): the
    // overlay stays over the video while it holds a layer, styled subtitles or none.
    void set_layer(int layer, const nuvra::AssPicture &picture);
    void remove_layer(int layer);
    // The size in device pixels that pictures are drawn at for the video rectangle now.
    QSize frame_size() const;

    SubtitleOverlay *overlay() const { return overlay_; }
    // The upright picture's size as the file means it to be seen (libass's storage size), empty
    // without a picture.
    QSize video_size() const;
    // The worker's time for its last picture, in microseconds (for the benchmarks).
    qint64 last_render_us() const;

signals:
    // The video rectangle changed size: pictures drawn for the old one are to be drawn again.
    void frame_changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start_worker();
    void show_overlay();
    void follow_native_video();
    void frame_shown();
    void place_overlay();
    // The overlay shows over a shown video while it has something to draw.
    void update_visibility();
    void request(qint64 position_ms, bool force);

    nuvra::MediaEngine *engine;
    QPointer<QVideoSink> sink;
    VideoView *video;
    std::function<qint64()> delay_ms;
    SubtitleOverlay *overlay_ = nullptr; // owned by `video`
    std::unique_ptr<nuvra::AssWorker> worker;
    PictureSource source_;
    QString file_;
    QList<QPair<QString, QByteArray>> fonts; // of the current media
    bool shown_ = true;
    double font_scale_ = 1.0;
};
