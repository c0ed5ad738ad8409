#pragma once

#include <QHash>
#include <QString>
#include <QTimer>

#include "storage/data_file.h"

#include <optional>
#include <utility>

// What the user chose for a media file beyond its position: which subtitle shows, how far its
// timing is shifted, and how far the sound is shifted against the picture. Kept in a small JSON
// file of its own beside the positions file (whose format older builds read strictly), keyed by
// the same normalised path.
//
// The subtitle choice is a short text: "off", "file:<path>" or "track:<index>" of the embedded
// subtitle tracks; empty means "never chosen", so the automatic rule applies. The secondary
// subtitle (a second track shown at the top of the picture) is a choice of the same kind; empty
// or "off" shows none. Entries written before it existed read back without one.
struct TrackChoice {
    TrackChoice() = default;
    TrackChoice(QString subtitle, qint64 subtitle_delay_ms, qint64 audio_delay_ms = 0,
                QString secondary_subtitle = QString())
        : subtitle(std::move(subtitle)), subtitle_delay_ms(subtitle_delay_ms),
          audio_delay_ms(audio_delay_ms), secondary_subtitle(std::move(secondary_subtitle)) {}

    QString subtitle;
    qint64 subtitle_delay_ms = 0;
    qint64 audio_delay_ms = 0; // positive: the sound comes later
    QString secondary_subtitle;

    bool is_default() const {
        return subtitle.isEmpty() && subtitle_delay_ms == 0 && audio_delay_ms == 0 &&
               secondary_subtitle.isEmpty();
    }
    bool operator==(const TrackChoice &other) const {
        return subtitle == other.subtitle && subtitle_delay_ms == other.subtitle_delay_ms &&
               audio_delay_ms == other.audio_delay_ms &&
               secondary_subtitle == other.secondary_subtitle;
    }
};

// A change is written once the changes settle (a key held down or pressed ten times in a row
// writes the file once), when flush() is called (at close, before another file starts) and when
// the store is destroyed. A write re-reads the file under a lock beside it and lays this store's
// own changes over it, so that another window on the same data folder loses none of its entries;
// a write that fails leaves the old file, is reported to SaveProblems and keeps its changes for
// the next. Entries of local files that no longer exist are dropped when the file is read; a file
// that could not be read whole is kept as "<file>.bak" first.
class TrackChoiceStore {
public:
    // How long after the last change the file is written.
    static constexpr int default_settle_ms = 1000;

    // Uses "track_choices.json" in the data folder.
    TrackChoiceStore();
    explicit TrackChoiceStore(const QString &store_path, int settle_ms = default_settle_ms);
    // Writes a change still waiting.
    ~TrackChoiceStore();
    TrackChoiceStore(const TrackChoiceStore &) = delete;
    TrackChoiceStore &operator=(const TrackChoiceStore &) = delete;

    static QString default_path();

    // The stored choice of `media_path`, or the default one.
    TrackChoice choice(const QString &media_path) const;
    // Stores the choice (a default one drops the entry); the file is written once the changes
    // settle.
    void set_choice(const QString &media_path, const TrackChoice &choice);

    // Writes a change still waiting, now.
    void flush();
    // Forgets that a change is waiting (the data folder was just reset): nothing is written.
    void cancel_pending_write();
    bool write_pending() const { return pending; }

    // Forgiving: members that are not objects, and values of the wrong type, are skipped; a
    // damaged file gives an empty map. `complete`, when given, tells whether the file was a JSON
    // object all of whose members were entries.
    static QHash<QString, TrackChoice> parse(const QByteArray &json, bool *complete = nullptr);

private:
    void schedule_write();
    void save();

    QString path;
    QHash<QString, TrackChoice> choices;
    // What this store changed since its last successful write: a choice, or none for removed.
    QHash<QString, std::optional<TrackChoice>> changes;
    // The file as this store last read or wrote it.
    nuvra::FileStamp file_stamp;
    QTimer write_timer;
    bool pending = false;
};
