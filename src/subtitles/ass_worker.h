#pragma once

#include "subtitles/ass_renderer.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace nuvra {

// An ASS/SSA script drawn by libass on a thread of its own. The GUI thread hands it the script
// (a file, or an embedded track's header, fonts and events as they come) and asks for the picture
// of a moment at a size; only the latest request is drawn, and picture_ready brings it back to
// the GUI thread, which has only to composite it.
class AssWorker : public QObject {
    Q_OBJECT

public:
    explicit AssWorker(QObject *parent = nullptr);
    // Ends and joins the thread; a picture being drawn is dropped.
    ~AssWorker() override;

    // The script of a file, read on the worker thread. A later script replaces this one.
    void load_file(const QString &path);
    void start_track(const QByteArray &header);
    void add_event(const QByteArray &packet, qint64 start_ms, qint64 duration_ms);
    void add_font(const QString &name, const QByteArray &data);
    // The user's size for the script's text (AssRenderer::set_font_scale), kept across scripts.
    void set_font_scale(double scale);

    // The picture at `time_ms` (media time, the subtitle delay taken off) for a rectangle of
    // `frame` device pixels showing a video of `video` pixels. A request still waiting is
    // replaced; an unchanged picture is not sent again unless `force`.
    void request(qint64 time_ms, QSize frame, QSize video, bool force = false);

    // Worker thread's figures, for the benchmarks: the time the last picture took, in
    // microseconds.
    qint64 last_render_us() const;

signals:
    void picture_ready(const nuvra::AssPicture &picture);
    // The file's script was read: `loaded` is false when libass found none in it.
    void file_loaded(bool loaded);

private:
    struct Request {
        qint64 time_ms = 0;
        QSize frame;
        QSize video;
        bool force = false;
    };
    void run();
    void post(std::function<void(AssRenderer &)> job);

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void(AssRenderer &)>> jobs; // in the order given
    std::optional<Request> pending;                      // the latest request
    bool stopping = false;
    qint64 render_us = 0;
    std::thread thread;
};

} // namespace nuvra

Q_DECLARE_METATYPE(nuvra::AssPicture)
