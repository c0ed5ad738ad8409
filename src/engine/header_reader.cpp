/*
 * Reads container headers on a pool of one thread and brings each result back to the object's own
 * thread by a queued call. A number taken when the read starts decides there whether the result is
 * still wanted.
 */
#include "engine/header_reader.h"

#include <algorithm>

namespace nuvra {

HeaderReader::HeaderReader(QObject *parent) : QObject(parent) {
    pool_.setMaxThreadCount(1);
}

HeaderReader::~HeaderReader() {
    // The worker uses `this` to post its result, so the object must not go before it is done.
    pool_.waitForDone();
}

void HeaderReader::read(const QUrl &url) {
    const quint64 generation = ++generation_;
    if (!url.isLocalFile())
        return;
    pool_.start([this, path = url.toLocalFile(), generation] {
        const ContainerHeader header = read_container_header(path);
        QMetaObject::invokeMethod(
            this,
            [this, generation, header] {
                // Compared on the object's own thread, where read() also counts, so the counter
                // needs no lock.
                if (generation != generation_)
                    return;
                if (!header.tracks.isEmpty())
                    emit tracks_read(header.tracks);
                if (!header.chapters.isEmpty())
                    emit chapters_read(engine_chapters(header.chapters));
            },
            Qt::QueuedConnection);
    });
}

QList<EngineChapter> engine_chapters(const QList<ContainerChapter> &chapters) {
    QList<EngineChapter> result;
    for (const ContainerChapter &chapter : chapters)
        result.append({chapter.title, chapter.start_ms});
    // Stable, so chapters with the same start keep the file's order.
    std::stable_sort(
        result.begin(), result.end(),
        [](const EngineChapter &a, const EngineChapter &b) { return a.start_ms < b.start_ms; });
    return result;
}

} // namespace nuvra
