#include "engine/header_reader.h"

namespace nuvra {

HeaderReader::HeaderReader(QObject *parent) : QObject(parent) {
    pool_.setMaxThreadCount(1);
}

HeaderReader::~HeaderReader() {
    pool_.waitForDone();
}

void HeaderReader::read(const QUrl &url) {
    const quint64 generation = ++generation_;
    if (!url.isLocalFile())
        return;
    pool_.start([this, path = url.toLocalFile(), generation] {
        const QList<ContainerTrack> tracks = read_container_tracks(path);
        QMetaObject::invokeMethod(
            this,
            [this, generation, tracks] {
                if (generation == generation_ && !tracks.isEmpty())
                    emit tracks_read(tracks);
            },
            Qt::QueuedConnection);
    });
}

} // namespace nuvra
