#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include "storage/data_file.h"

#include <optional>

// Positions in milliseconds by path, in insertion order: a new path goes to the end, a changed
// one keeps its place.
class PositionMap {
public:
    using Entry = QPair<QString, qint64>;

    // The position of `path`, or `fallback` when it has none.
    qint64 value(const QString &path, qint64 fallback = 0) const;
    bool contains(const QString &path) const { return index_.contains(path); }
    void insert(const QString &path, qint64 position);
    // False when `path` had no entry.
    bool remove(const QString &path);
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }

    QList<Entry>::const_iterator begin() const { return entries_.cbegin(); }
    QList<Entry>::const_iterator end() const { return entries_.cend(); }

    bool operator==(const PositionMap &other) const { return entries_ == other.entries_; }
    bool operator!=(const PositionMap &other) const { return !(*this == other); }

private:
    QList<Entry> entries_;
    QHash<QString, qsizetype> index_; // path -> index in entries_
};

// Remembers where each media file was left, so that it resumes there. Positions within the first
// 3 seconds or the last 10 seconds of a media are not kept. Paths are keyed with every backslash
// turned into a forward slash, so the two separator styles of one path share an entry; a stream
// is keyed by its address without credentials, query string and fragment.
//
// Every change rewrites the positions file, a JSON object of path -> milliseconds in insertion
// order. Another window on the same data folder may have written the file since it was read, so a
// rewrite re-reads it under a lock beside it and lays this store's own changes over what it holds:
// the other window's entries stay, an entry either removed stays removed, and the map in memory
// becomes the merged one. A rewrite that fails leaves the old file, is reported to SaveProblems and
// keeps its changes for the next. A file whose members did not all go into the map (damaged, or
// holding values that are not positions) is copied to "<file>.bak" when it is read, since the next
// rewrite replaces it.
class PlaybackPositionManager {
public:
    // Uses "playback_positions.json" in the data folder.
    PlaybackPositionManager();
    // Uses the given positions file.
    explicit PlaybackPositionManager(const QString &positions_path);

    // The remembered position of `file_path` in milliseconds, 0 when there is none.
    qint64 get_position(const QString &file_path) const;
    // Stores the position, or drops the entry when the position lies in the first 3 seconds or,
    // with a known duration, in the last 10 seconds; rewrites the file when the map changed.
    void set_position(const QString &file_path, qint64 position);

    // The map in the file; empty when it is missing or unreadable or not a JSON object. Members
    // whose value is not a whole number are left out.
    PositionMap load_positions() const;
    // The map held by the bytes of a positions file, by the same rules. `complete`, when given,
    // tells whether every member of the file went into the map.
    static PositionMap parse_positions(QByteArray json, bool *complete = nullptr);
    // Merges this store's changes into the file as it is now and rewrites it, atomically. A
    // deleted file (a reset) is written again with only the changes made since.
    void save_positions();
    // Folds the paths in memory into their normalised form, keeping the larger position when two
    // forms meet; rewrites the file when any path changed.
    void normalize_paths();

    static QString normalize_path(const QString &file_path);

    // Duration of the media in the engine, in milliseconds, set by the window; 0 until known,
    // which switches the near-end rule off.
    qint64 current_duration = 0;

private:
    QString positions_file;
    PositionMap positions;
    // What this store changed since its last successful write: a position, or none for removed.
    QHash<QString, std::optional<qint64>> changes;
    // The file as this store last read or wrote it.
    nuvra::FileStamp file_stamp;
};
