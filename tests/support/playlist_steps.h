#pragma once

// Steps of a long run of files through the window, shared by the endurance test and its
// benchmark: waiting until the engine has taken a file, and until it has settled on it. Header
// only, so that the benchmarks, built without the tests, can use it too.

#include "engine/media_engine.h"
#include "player/media_player.h"
#include "subtitles/subtitle_worker.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace nuvra::test {

// A number from /proc/self/status, such as "Threads" or "VmRSS" (kB); -1 when unknown.
inline qint64 process_status_value(const char *name) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Waits until the window has taken the current file: the engine has loaded it (10 s at most).
inline bool engine_took_file(MediaPlayer &window) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        const MediaEngine::Status status = window.session().engine()->status();
        if (status == MediaEngine::Status::Loaded || status == MediaEngine::Status::Buffered ||
            status == MediaEngine::Status::Buffering || status == MediaEngine::Status::EndOfMedia)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
}

// Lets the engine settle on the current file: playing, its worker's cues published (20 s at
// most); then threads that the engine ends asynchronously get a moment to go.
inline bool engine_settled(MediaPlayer &window) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (window.session().engine()->state() == MediaEngine::State::Playing &&
            window.session().engine()->position() > 0 && window.subtitle_worker &&
            !window.subtitle_worker->subtitles()->empty())
            break;
    }
    QTest::qWait(1500);
    return waited.elapsed() < 20000;
}

} // namespace nuvra::test
