// The media engine alone, without the window: how long its calls hold the calling thread when the
// next file starts during playback, and when that file's first frame comes. It tells how much of
// the window's stall on the Next key is the engine's. The engine plays into a QVideoSink of its
// own (no widget draws the frames).
// Usage: bench_engine_switch ENGINE FIRST NEXT [RUNS]   (needs a display, e.g. under xvfb-run;
// prints, for each run,
//   "switch <open ms> <play ms> <first frame ms>", the times from just before open())

#include "engine/media_engine.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Runs the event loop until `done` or `timeout_ms`; false on time-out.
bool wait_for(const std::function<bool()> &done, int timeout_ms) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 4)
        return 2;
    const int runs = arguments.size() > 4 ? std::max(1, arguments.at(4).toInt()) : 5;
    std::unique_ptr<nuvra::MediaEngine> engine = nuvra::create_media_engine(arguments.at(1));
    if (!engine)
        return 2;
    QVideoSink sink;
    engine->set_video_sink(&sink);

    std::atomic<qint64> frames{0};
    std::atomic<qint64> last_pts{-1};
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> first_new_frame_ns{0};
    std::atomic<qint64> switch_before_pts{-1};
    std::atomic<bool> awaiting{false};
    QObject::connect(
        &sink, &QVideoSink::videoFrameChanged, &sink,
        [&](const QVideoFrame &frame) {
            if (!frame.isValid())
                return;
            ++frames;
            const qint64 before = switch_before_pts.load();
            bool expected = true;
            if ((before < 0 || frame.startTime() < before - 200000) &&
                awaiting.compare_exchange_strong(expected, false))
                first_new_frame_ns = clock.nsecsElapsed();
            last_pts = frame.startTime();
        },
        Qt::DirectConnection);

    for (int run = 0; run < runs; ++run) {
        engine->open(QUrl::fromLocalFile(QFileInfo(arguments.at(2)).absoluteFilePath()));
        engine->play();
        const qint64 seen = frames.load();
        if (!wait_for([&] { return frames.load() > seen + 30; }, 20000)) {
            std::fprintf(stderr, "the first file did not play\n");
            return 1;
        }
        wait_for([] { return false; }, 1000); // 1 s more of play

        switch_before_pts = last_pts.load();
        awaiting = true;
        const qint64 begin = clock.nsecsElapsed();
        engine->open(QUrl::fromLocalFile(QFileInfo(arguments.at(3)).absoluteFilePath()));
        const qint64 opened = clock.nsecsElapsed();
        engine->play();
        const qint64 played = clock.nsecsElapsed();
        if (!wait_for([&] { return !awaiting.load(); }, 20000)) {
            std::fprintf(stderr, "the next file did not play\n");
            return 1;
        }
        std::printf("switch %.1f %.1f %.1f\n", double(opened - begin) / 1e6,
                    double(played - opened) / 1e6, double(first_new_frame_ns.load() - begin) / 1e6);
        std::fflush(stdout);
    }
    return 0;
}
