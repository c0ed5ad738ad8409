#include "subtitles/ass_worker.h"

#include "media/media_utils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

namespace nuvra {

namespace {

// A script larger than this is no subtitle file (the biggest fan scripts with drawn signs are a
// few MiB).
constexpr qint64 max_script_bytes = 64 * 1024 * 1024;

} // namespace

AssWorker::AssWorker(QObject *parent) : QObject(parent) {
    qRegisterMetaType<nuvra::AssPicture>();
    thread = std::thread([this] { run(); });
}

AssWorker::~AssWorker() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        jobs.clear();
        pending.reset();
    }
    wake.notify_all();
    thread.join();
}

void AssWorker::post(std::function<void(AssRenderer &)> job) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
    }
    wake.notify_all();
}

void AssWorker::load_file(const QString &path) {
    post([this, path](AssRenderer &renderer) {
        QByteArray script;
        // Never a named pipe or a device: reading one could hold the thread for ever.
        if (!MediaUtils::is_special_file(path)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.size() <= max_script_bytes)
                script = file.readAll();
        }
        const bool loaded = renderer.load_script(script);
        QMetaObject::invokeMethod(
            this, [this, loaded] { emit file_loaded(loaded); }, Qt::QueuedConnection);
    });
}

void AssWorker::start_track(const QByteArray &header) {
    post([header](AssRenderer &renderer) { renderer.start_track(header); });
}

void AssWorker::add_event(const QByteArray &packet, qint64 start_ms, qint64 duration_ms) {
    post([=](AssRenderer &renderer) { renderer.add_event(packet, start_ms, duration_ms); });
}

void AssWorker::add_font(const QString &name, const QByteArray &data) {
    post([=](AssRenderer &renderer) { renderer.add_font(name, data); });
}

void AssWorker::set_font_scale(double scale) {
    post([scale](AssRenderer &renderer) { renderer.set_font_scale(scale); });
}

void AssWorker::request(qint64 time_ms, QSize frame, QSize video, bool force) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // A forced request stays forced when a plain one replaces it before it is drawn.
        const bool keep_force = pending && pending->force;
        pending = Request{time_ms, frame, video, force || keep_force};
    }
    wake.notify_all();
}

qint64 AssWorker::last_render_us() const {
    const std::lock_guard<std::mutex> lock(const_cast<std::mutex &>(mutex));
    return render_us;
}

void AssWorker::run() {
    AssRenderer renderer;
    // What the last picture sent was drawn for: a new size or a forced request is always sent.
    QSize sent_frame;
    bool sent_once = false;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty() || pending; });
        if (stopping)
            return;
        if (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job(renderer);
            lock.lock();
            // A new script or event may change the picture: the next request is sent whatever.
            sent_once = false;
            continue;
        }
        const Request request = *pending;
        pending.reset();
        lock.unlock();
        QElapsedTimer timer;
        timer.start();
        bool changed = true;
        AssPicture picture =
            renderer.render(request.time_ms, request.frame, request.video, &changed);
        const qint64 took = timer.nsecsElapsed() / 1000;
        const bool send = changed || request.force || !sent_once || request.frame != sent_frame;
        sent_once = true;
        sent_frame = request.frame;
        lock.lock();
        render_us = took;
        if (send && !stopping) {
            QMetaObject::invokeMethod(
                this, [this, picture = std::move(picture)] { emit picture_ready(picture); },
                Qt::QueuedConnection);
        }
    }
}

} // namespace nuvra
