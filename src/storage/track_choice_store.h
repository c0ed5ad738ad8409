#pragma once

#include <QHash>
#include <QString>
#include <QTimer>

// What the user chose for a media file beyond its position: which subtitle shows, how far its
// timing is shifted, and how far the sound is shifted against the picture. Kept in a small JSON
// file of its own beside the positions file (whose format older builds read strictly), keyed by
// the same normalised path.
//
// The subtitle choice is a short text: "off", "file:<path>" or "track:<index>" of the embedded
// subtitle tracks; empty means "never chosen", so the automatic rule applies.
struct TrackChoice {
    QString subtitle;
    qint64 subtitle_delay_ms = 0;
    qint64 audio_delay_ms = 0; // positive: the sound comes later

    bool is_default() const {
        return subtitle.isEmpty() && subtitle_delay_ms == 0 && audio_delay_ms == 0;
    }
    bool operator==(const TrackChoice &other) const {
        return subtitle == other.subtitle && subtitle_delay_ms == other.subtitle_delay_ms &&
               audio_delay_ms == other.audio_delay_ms;
    }
};

// The map in memory is the master copy. A change is written once the changes settle (a key held
// down or pressed ten times in a row writes the file once), when flush() is called (at close,
// before another file starts) and when the store is destroyed. Entries of local files that no
// longer exist are dropped when the file is read.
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
    // damaged file gives an empty map.
    static QHash<QString, TrackChoice> parse(const QByteArray &json);

private:
    void schedule_write();
    void save() const;

    QString path;
    QHash<QString, TrackChoice> choices;
    QTimer write_timer;
    bool pending = false;
};
