#pragma once

#include "subtitles/subtitle_cue.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Reads one subtitle file into cues on its own thread and answers, for each playback position the
// window reports, which text belongs there. The file's extension picks the reader: ".vtt" WebVTT,
// ".ttml" and ".xml" TTML, ".ass" and ".ssa" the script's dialogue as plain text, anything else
// SubRip.
//
// The cue list is built on the worker thread and published once, complete; until then (and for
// good when loading fails or finds nothing) update_position does nothing. After loading the
// thread idles until stop(). A worker is never restarted: a new file gets a new worker.
class SubtitleWorker : public QThread {
    Q_OBJECT

public:
    explicit SubtitleWorker(const QString &subtitle_file, QObject *parent = nullptr);
    // `encoding` is the text encoding the user chose for SubRip and WebVTT files (a name Qt's text
    // decoders know); empty detects it.
    SubtitleWorker(const QString &subtitle_file, const QByteArray &encoding,
                   QObject *parent = nullptr);
    // Stops and joins the thread when it still runs.
    ~SubtitleWorker() override;

    // GUI thread: the texts of every cue whose span holds `position_ms` (both ends inclusive), in
    // the order of their start and one under the other, or the empty text; emits
    // subtitle_updated when it differs from the last text emitted.
    void update_position(qint64 position_ms);
    // GUI thread: asks the thread to end and waits until it has; a parse under way is abandoned
    // and publishes nothing.
    void stop();

    // The reader for this worker's file, run on the worker thread by run().
    SubtitleCueList load_vtt_file() const;
    SubtitleCueList load_ttml_file() const;

    const QString &subtitle_file() const { return file; }
    // The published cues: empty until loading has finished.
    std::shared_ptr<const SubtitleCueList> subtitles() const;
    // True once the cues are published (even when there are none).
    bool has_loaded() const;

signals:
    void subtitle_updated(const QString &text);
    // Emitted on the worker thread once the cues are published: a position given before was
    // answered with nothing, and is to be given again (a paused film reports none).
    void cues_published();

protected:
    void run() override;

private:
    // The cue spans kept apart from the texts so that the scan at each position report stays in a
    // small block of memory.
    struct Published {
        SubtitleCueList cues;
        std::vector<std::pair<qint64, qint64>> spans;
    };

    SubtitleCueList load_cues() const;
    // Reads the file and publishes its cues; false when nothing was published.
    bool load_and_publish();

    const QString file;
    const QByteArray encoding;
    // The standard library's mutex and condition variable rather than Qt's: ThreadSanitizer sees
    // every lock and wait of these, which it cannot do inside the uninstrumented Qt library.
    mutable std::mutex mutex;               // guards `published` and the idle wait
    std::condition_variable stop_requested; // wakes the idle loop at once when stop() is called
    std::shared_ptr<const Published> published;
    std::atomic<bool> is_running{true};
    QString last_text; // GUI thread only
};
