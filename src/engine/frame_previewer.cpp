/*
 * Makes small pictures of a film without holding up the GUI thread: a request is answered from the
 * cache if possible, and otherwise put in a single slot that one worker thread empties, decoding
 * the picture and posting it back as a queued call. The slot and the source's settings are shared
 * under the worker's mutex. Two numbers travel with a request and come back with its picture: an
 * old serial means another source and the picture is dropped, an old generation means it is cached
 * but not announced.
 */
#include "engine/frame_previewer.h"

#include <QFileInfo>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nuvra {

// The hit moves to the front to keep the list in order of use, and is read through first() because
// index i holds another entry after the move.
QImage PreviewCache::find(qint64 time_ms) {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].from_ms <= time_ms && time_ms <= entries_[i].to_ms) {
            entries_.move(i, 0);
            return entries_.first().image;
        }
    }
    return QImage();
}

// A range can grow because no other key frame lies between a key frame and a time that resolved to
// it. If 5300 gives the key frame at 4000, the entry covers 4000 to 5300; when 7100 gives 4000
// too, it grows to 7100, and 6000 is then a hit without decoding.
void PreviewCache::insert(qint64 time_ms, qint64 key_ms, const QImage &image) {
    if (image.isNull() || capacity_ <= 0)
        return;
    const qint64 from = qMin(time_ms, key_ms);
    const qint64 to = qMax(time_ms, key_ms);
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        Entry &entry = entries_[i];
        if (entry.key_ms == key_ms) {
            // The same key frame found again: the times between are known to show it too.
            entry.from_ms = qMin(entry.from_ms, from);
            entry.to_ms = qMax(entry.to_ms, to);
            entries_.move(i, 0);
            return;
        }
    }
    entries_.prepend(Entry{key_ms, from, to, image});
    while (entries_.size() > capacity_)
        entries_.removeLast();
}

PreviewDecoder::~PreviewDecoder() = default;

// The thread that decodes: it takes the latest request, opens the source when it has to and
// hands each picture back to the GUI thread.
struct FramePreviewer::Worker {
    std::unique_ptr<PreviewDecoder> decoder;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by `mutex`.
    bool stop = false;
    QUrl url;
    int width = 0;
    int max_height = 0; // 0: none
    quint64 serial = 0;
    bool has_request = false;
    qint64 time_ms = 0; // -1: open the source, make no picture
    quint64 generation = 0;
    int release_after_ms = FramePreviewer::default_release_after_ms;
    // Set by the worker alone.
    std::atomic<bool> decoder_open{false};
    // The serial and generation the GUI thread wants now, read by the decoder's waits.
    std::atomic<quint64> wanted_serial{0};
    std::atomic<bool> stopping{false};

    void run(FramePreviewer *previewer);
};

void FramePreviewer::Worker::run(FramePreviewer *previewer) {
    QUrl open_url;
    quint64 open_serial = 0;
    bool opened = false;
    bool failed = false;
    for (;;) {
        quint64 serial;
        quint64 generation;
        qint64 time;
        QUrl wanted;
        int picture_width;
        int picture_max_height;
        {
            std::unique_lock<std::mutex> lock(mutex);
            const auto pending = [this] { return stop || has_request; };
            if (!opened) {
                wake.wait(lock, pending);
            } else {
                // Woken also when the release time changes: the new one counts from here too.
                const auto idle_since = std::chrono::steady_clock::now();
                bool idle = false;
                while (!pending() && !idle) {
                    // Worked out anew after a wake, so a changed release time counts from the
                    // start of the idle spell: after 6 s idle, a change from 10000 to 4000 ms
                    // closes the source at once.
                    const auto release_at =
                        idle_since + std::chrono::milliseconds(release_after_ms);
                    idle = wake.wait_until(lock, release_at) == std::cv_status::timeout &&
                           !pending() && std::chrono::steady_clock::now() >= release_at;
                }
                if (idle) {
                    // Nothing asked for a while: the decoder lets the source go.
                    lock.unlock();
                    // The mutex is free by now, so the GUI thread need not wait for the close. A
                    // request that comes meanwhile stays in the slot and the next turn finds it.
                    decoder->close();
                    opened = false;
                    decoder_open = false;
                    continue;
                }
            }
            if (stop)
                break;
            has_request = false;
            serial = this->serial;
            generation = this->generation;
            time = time_ms;
            wanted = url;
            picture_width = width;
            picture_max_height = max_height;
        }
        // A newer request for the same source does not cancel the decoding; the older picture is
        // finished for the cache.
        const auto cancelled = [this, serial] {
            return stopping.load() || wanted_serial.load() != serial;
        };
        if (!opened || open_serial != serial) {
            if (opened)
                decoder->close();
            open_url = wanted;
            open_serial = serial;
            // Set even when the open fails, so that a bad source is not opened again for each
            // request; a new serial or an idle release leads to the next try.
            opened = true;
            failed = !decoder->open(open_url, picture_width, cancelled);
            decoder_open = !failed;
        }
        if (time < 0)
            continue; // only opened
        const bool source_failed = failed;
        qint64 key_ms = time;
        QImage image;
        if (!failed)
            image = decoder->decode(time, &key_ms, cancelled);
        if (picture_max_height > 0 && image.height() > picture_max_height)
            image = image.scaledToHeight(picture_max_height, Qt::SmoothTransformation);
        if (cancelled())
            continue;
        // The destructor joins this thread before the object goes, so the pointer holds here, and
        // Qt drops calls still queued for a destroyed object.
        QMetaObject::invokeMethod(
            previewer,
            [previewer, serial, generation, time, key_ms, image, source_failed] {
                previewer->delivered(serial, generation, time, key_ms, image, source_failed);
            },
            Qt::QueuedConnection);
    }
    if (opened)
        decoder->close();
}

FramePreviewer::FramePreviewer(QObject *parent) : QObject(parent) {
    if (auto decoder = create_preview_decoder()) {
        worker_ = std::make_unique<Worker>();
        worker_->decoder = std::move(decoder);
        worker_->thread = std::thread([this] { worker_->run(this); });
    }
}

// Setting stop under the mutex keeps the wake from falling between the worker's test and its wait.
// The join must come before the members go, as the worker still uses them.
FramePreviewer::~FramePreviewer() {
    if (!worker_)
        return;
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->stop = true;
        worker_->stopping = true;
    }
    worker_->wake.notify_one();
    worker_->thread.join();
}

bool FramePreviewer::is_supported() {
    return create_preview_decoder() != nullptr;
}

// The worker is not woken: the new source is opened by the next request or prepare, and an old one
// stays open until then or until its release time. Width and height limit are handed over here, so
// their setters act from the next source on.
void FramePreviewer::set_source(const QUrl &url) {
    source_ = url;
    cache_.clear();
    ++serial_;
    ++generation_;
    no_pictures_ = !url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile();
    if (!worker_)
        return;
    std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->url = url;
    worker_->width = width_;
    worker_->max_height = max_height_;
    worker_->serial = serial_;
    worker_->wanted_serial = serial_;
    worker_->has_request = false;
}

void FramePreviewer::set_picture_width(int width) {
    width_ = qBound(16, width, 1920);
}

void FramePreviewer::set_picture_max_height(int height) {
    max_height_ = qMax(0, height);
}

bool FramePreviewer::request(qint64 time_ms) {
    if (!worker_ || no_pictures_)
        return false;
    // Raised before the cache is tried, so that a picture still being decoded for an earlier time
    // cannot be announced after the cached one.
    ++generation_;
    const QImage cached = cache_.find(time_ms);
    if (!cached.isNull()) {
        emit preview_ready(time_ms, cached);
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->has_request = true;
        worker_->time_ms = time_ms;
        worker_->generation = generation_;
    }
    worker_->wake.notify_one();
    return true;
}

void FramePreviewer::prepare() {
    if (!worker_ || no_pictures_)
        return;
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        if (worker_->has_request)
            return;
        worker_->has_request = true;
        worker_->time_ms = -1;
        worker_->generation = generation_;
    }
    worker_->wake.notify_one();
}

void FramePreviewer::cancel() {
    ++generation_;
    if (!worker_)
        return;
    std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->has_request = false;
}

void FramePreviewer::set_release_after(int milliseconds) {
    if (!worker_)
        return;
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->release_after_ms = qMax(0, milliseconds);
    }
    worker_->wake.notify_one();
}

bool FramePreviewer::is_decoder_open() const {
    return worker_ && worker_->decoder_open;
}

bool FramePreviewer::has_pictures() const {
    return worker_ && !no_pictures_;
}

// A null picture from a source that failed to open turns further requests away until the next
// set_source; from an open source it fails this one request alone.
void FramePreviewer::delivered(quint64 serial, quint64 generation, qint64 time_ms, qint64 key_ms,
                               const QImage &image, bool source_failed) {
    if (serial != serial_)
        return; // made for the film before
    if (image.isNull()) {
        if (source_failed)
            no_pictures_ = true;
        if (generation == generation_)
            emit preview_failed(time_ms);
        return;
    }
    cache_.insert(time_ms, key_ms, image);
    if (generation == generation_)
        emit preview_ready(time_ms, image);
}

} // namespace nuvra
