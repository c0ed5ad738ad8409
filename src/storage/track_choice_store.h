#pragma once

#include <QHash>
#include <QString>

// What the user chose for a media file beyond its position: which subtitle shows and how far its
// timing is shifted. Kept in a small JSON file of its own beside the positions file (whose format
// older builds read strictly), keyed by the same normalised path.
//
// The subtitle choice is a short text: "off", "file:<path>" or "track:<index>" of the embedded
// subtitle tracks; empty means "never chosen", so the automatic rule applies.
struct TrackChoice {
    QString subtitle;
    qint64 subtitle_delay_ms = 0;

    bool is_default() const { return subtitle.isEmpty() && subtitle_delay_ms == 0; }
    bool operator==(const TrackChoice &other) const {
        return subtitle == other.subtitle && subtitle_delay_ms == other.subtitle_delay_ms;
    }
};

class TrackChoiceStore {
public:
    // Uses "track_choices.json" in the data folder.
    TrackChoiceStore();
    explicit TrackChoiceStore(const QString &store_path);

    static QString default_path();

    // The stored choice of `media_path`, or the default one.
    TrackChoice choice(const QString &media_path) const;
    // Stores the choice (a default one drops the entry) and rewrites the file when it changed.
    void set_choice(const QString &media_path, const TrackChoice &choice);

    // Forgiving: members that are not objects, and values of the wrong type, are skipped; a
    // damaged file gives an empty map.
    static QHash<QString, TrackChoice> parse(const QByteArray &json);

private:
    void save() const;

    QString path;
    QHash<QString, TrackChoice> choices;
};
