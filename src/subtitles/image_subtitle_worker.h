#pragma once

#include "subtitles/ass_renderer.h"
#include "subtitles/image_subtitle.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace nuvra {

class ImageSubtitleDecoder;

// An image subtitle track (PGS, VobSub) decoded and drawn on a thread of its own. The GUI thread
// hands it the track's packets as the media gives them and asks for the picture of a moment at a
// size; only the latest request is drawn, and picture_ready brings it back (scaled from the
// track's canvas to the rectangle the video is shown in), so that the GUI thread has only to
// composite it.
class ImageSubtitleWorker : public QObject {
    Q_OBJECT

public:
    // `codec` and `codec_data` as ImageSubtitleDecoder takes them.
    ImageSubtitleWorker(const QString &codec, const QByteArray &codec_data,
                        QObject *parent = nullptr);
    // Ends and joins the thread; a picture being drawn is dropped.
    ~ImageSubtitleWorker() override;

    // A packet in media time; `duration_ms` -1 when the media does not say.
    void add_packet(const QByteArray &packet, qint64 start_ms, qint64 duration_ms);
    // The packets that follow come from elsewhere in the media (a seek); everything up to
    // `known_until_ms` had been given.
    void break_packets(qint64 known_until_ms);

    // The picture at `time_ms` (media time, the subtitle delay taken off) for a rectangle of
    // `frame` device pixels showing a video of `video` pixels (the canvas when the track gives
    // none). A request still waiting is replaced; an unchanged picture is not sent again unless
    // `force`.
    void request(qint64 time_ms, QSize frame, QSize video, bool force = false);

signals:
    void picture_ready(const nuvra::AssPicture &picture);

private:
    struct Request {
        qint64 time_ms = 0;
        QSize frame;
        QSize video;
        bool force = false;
    };
    void run(const QString &codec, const QByteArray &codec_data);
    void post(std::function<void(ImageSubtitleDecoder &, ImageSubtitleTimeline &)> job);

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void(ImageSubtitleDecoder &, ImageSubtitleTimeline &)>> jobs;
    std::optional<Request> pending;
    bool stopping = false;
    std::thread thread;
};

// Draws `subtitle` for a rectangle of `frame` device pixels: its canvas (or `video` when it has
// none) stretched onto the rectangle, the bitmaps scaled smoothly and blended into one picture.
AssPicture draw_image_subtitle(const ImageSubtitle &subtitle, QSize frame, QSize video);

} // namespace nuvra
