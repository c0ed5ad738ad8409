/*
 * Decodes the packets of an image subtitle track and draws its pictures on a separate thread,
 * which alone holds the decoder and the timeline. Packets and breaks wait in a queue and run in
 * the order they were posted. A request waits in a single slot that the thread turns to only when
 * the queue is empty, so it sees the packets posted before it. One mutex guards the queue, the
 * slot and the stop flag, and is released while a job runs or a picture is drawn.
 */
#include "subtitles/image_subtitle_worker.h"

#include "subtitles/image_subtitle.h"
#include "subtitles/image_subtitle_decoder.h"

#include <QMetaObject>
#include <QPainter>

#include <cmath>

namespace nuvra {

AssPicture draw_image_subtitle(const ImageSubtitle &subtitle, QSize frame, QSize video) {
    AssPicture picture;
    picture.frame = frame;
    QSize canvas = subtitle.canvas;
    // A subtitle without a canvas is taken to cover the video or, failing that, the frame, which
    // makes both scales 1.
    if (canvas.isEmpty())
        canvas = video.isEmpty() ? frame : video;
    if (frame.isEmpty() || canvas.isEmpty() || subtitle.is_clear())
        return picture;
    const qreal sx = qreal(frame.width()) / canvas.width();
    const qreal sy = qreal(frame.height()) / canvas.height();
    QRectF bounds;
    for (const ImageSubtitleRect &rect : subtitle.rects)
        bounds |= QRectF(rect.position.x() * sx, rect.position.y() * sy, rect.image.width() * sx,
                         rect.image.height() * sy);
    // Rounded outwards so that no partly covered pixel is lost, then cut to the frame. With a
    // 1920-wide canvas on a 960-wide frame sx is 0.5: a bitmap at x 101, 201 wide, covers 50.5 to
    // 151 and gets columns 50 to 150.
    const QRect target = bounds.toAlignedRect() & QRect(QPoint(0, 0), frame);
    if (target.isEmpty())
        return picture;
    QImage image(target.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return picture;
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is moved out below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(-target.topLeft());
        for (const ImageSubtitleRect &rect : subtitle.rects)
            painter.drawImage(QRectF(rect.position.x() * sx, rect.position.y() * sy,
                                     rect.image.width() * sx, rect.image.height() * sy),
                              rect.image);
    }
    picture.image = std::move(image);
    picture.origin = target.topLeft();
    return picture;
}

ImageSubtitleWorker::ImageSubtitleWorker(const QString &codec, const QByteArray &codec_data,
                                         QObject *parent)
    : QObject(parent) {
    qRegisterMetaType<nuvra::AssPicture>();
    thread = std::thread([this, codec, codec_data] { run(codec, codec_data); });
}

ImageSubtitleWorker::~ImageSubtitleWorker() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so the thread cannot test the flag, miss the wake-up and then sleep
        // on, which would block join().
        stopping = true;
        jobs.clear();
        pending.reset();
    }
    wake.notify_all();
    thread.join();
}

void ImageSubtitleWorker::post(
    std::function<void(ImageSubtitleDecoder &, ImageSubtitleTimeline &)> job) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
    }
    wake.notify_all();
}

void ImageSubtitleWorker::add_packet(const QByteArray &packet, qint64 start_ms,
                                     qint64 duration_ms) {
    post([=](ImageSubtitleDecoder &decoder, ImageSubtitleTimeline &timeline) {
        for (ImageSubtitle &subtitle : decoder.decode(packet, start_ms, duration_ms))
            timeline.add(std::move(subtitle));
    });
}

void ImageSubtitleWorker::break_packets(qint64 known_until_ms) {
    post([=](ImageSubtitleDecoder &decoder, ImageSubtitleTimeline &timeline) {
        decoder.flush();
        timeline.break_run(known_until_ms);
    });
}

void ImageSubtitleWorker::request(qint64 time_ms, QSize frame, QSize video, bool force) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // A forced request stays forced when a plain one replaces it before it is drawn.
        const bool keep_force = pending && pending->force;
        pending = Request{time_ms, frame, video, force || keep_force};
    }
    wake.notify_all();
}

void ImageSubtitleWorker::run(const QString &codec, const QByteArray &codec_data) {
    ImageSubtitleDecoder decoder(codec, codec_data);
    ImageSubtitleTimeline timeline;
    // What the last picture sent showed, and for which size: only a change is sent.
    quint64 sent_id = 0;
    QSize sent_frame;
    bool sent_once = false;
    std::optional<Request> last_request;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty() || pending; });
        if (stopping)
            return;
        if (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job(decoder, timeline);
            lock.lock();
            // A packet that came late may change the picture of the moment last asked for.
            if (jobs.empty() && !pending && last_request)
                pending = last_request;
            continue;
        }
        Request request = *pending;
        pending.reset();
        lock.unlock();
        last_request = request;
        // This request may run again after late packets; unforced, it then sends only if the
        // subtitle has changed.
        last_request->force = false;
        quint64 id = 0;
        // Read without the lock: only jobs change the timeline, and they run on this same thread.
        const ImageSubtitle *subtitle = timeline.at(request.time_ms, &id);
        const bool send =
            request.force || !sent_once || id != sent_id || request.frame != sent_frame;
        AssPicture picture;
        // A moment without a subtitle can still be sent, with nothing drawn, so that the receiver
        // learns the old picture is over.
        if (send && subtitle)
            picture = draw_image_subtitle(*subtitle, request.frame, request.video);
        picture.frame = request.frame;
        picture.time_ms = request.time_ms;
        sent_once = true;
        sent_id = id;
        sent_frame = request.frame;
        lock.lock();
        if (send && !stopping) {
            // Queued, so the signal is emitted later in the thread this object lives in, not here
            // with the mutex held.
            QMetaObject::invokeMethod(
                this, [this, picture = std::move(picture)] { emit picture_ready(picture); },
                Qt::QueuedConnection);
        }
    }
}

} // namespace nuvra
