/*
 * Passes subtitle packets from the engine to a worker, and the worker's pictures to the overlay.
 * The engine connections are made once, while a worker exists only from start to stop; packets
 * arriving without one are dropped.
 */
#include "widgets/image_subtitles.h"

#include "engine/media_engine.h"
#include "subtitles/image_subtitle_worker.h"
#include "widgets/styled_subtitles.h"

#include <QPointer>

ImageSubtitles::ImageSubtitles(nuvra::MediaEngine *engine, StyledSubtitles *overlay,
                               QObject *parent)
    : QObject(parent), overlay(overlay) {
    connect(engine, &nuvra::MediaEngine::image_packet, this,
            [this](const QByteArray &packet, qint64 start_ms, qint64 duration_ms) {
                if (worker)
                    worker->add_packet(packet, start_ms, duration_ms);
            });
    connect(engine, &nuvra::MediaEngine::image_packets_broken, this, [this](qint64 known_until_ms) {
        if (worker)
            worker->break_packets(known_until_ms);
    });
}

// Defined here because the unique_ptr needs the complete worker type, which the header only
// declares.
ImageSubtitles::~ImageSubtitles() = default;

void ImageSubtitles::start(const QString &codec, const QByteArray &codec_data) {
    // Assigning destroys any previous worker, and its connection to the overlay goes with it.
    worker = std::make_unique<nuvra::ImageSubtitleWorker>(codec, codec_data);
    connect(worker.get(), &nuvra::ImageSubtitleWorker::picture_ready, overlay,
            &StyledSubtitles::show_picture);
    // The overlay may outlive this worker (another track, or the overlay stopped first).
    overlay->show_pictures([drawer = QPointer<nuvra::ImageSubtitleWorker>(worker.get())](
                               qint64 time_ms, QSize frame, QSize video, bool force) {
        if (drawer)
            drawer->request(time_ms, frame, video, force);
    });
}

void ImageSubtitles::stop() {
    // The overlay keeps its callback, whose QPointer is now null, so further requests do nothing.
    worker.reset();
}
