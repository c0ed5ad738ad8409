#pragma once

#include "engine/media_engine.h"
#include "media/container_tracks.h"

#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QUrl>

namespace nuvra {

// Reads the track header of a local media file (languages, titles, flags the engines do not
// report) on a worker thread and hands the tracks to the thread it lives in. Only the latest read
// reports: a file opened after another drops what was read of the one before.
class HeaderReader : public QObject {
    Q_OBJECT

public:
    explicit HeaderReader(QObject *parent = nullptr);
    // Waits for a read under way (it reads a bounded part of the file).
    ~HeaderReader() override;

    // Starts reading the file at `url`; a stream has no header to read and only ends the read
    // before.
    void read(const QUrl &url);
    // Whatever is being read no longer reports.
    void cancel() { ++generation_; }

signals:
    // The tracks of the latest file read; never empty.
    void tracks_read(const QList<ContainerTrack> &tracks);
    // The chapters its header lists, when it lists any.
    void chapters_read(const QList<nuvra::EngineChapter> &chapters);

private:
    QThreadPool pool_;
    quint64 generation_ = 0;
};

// The header's chapters as the engines give them, in the order of their start.
QList<EngineChapter> engine_chapters(const QList<ContainerChapter> &chapters);

} // namespace nuvra
