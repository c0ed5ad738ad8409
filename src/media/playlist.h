#pragma once

#include "media/folder_playlist.h"

#include <QString>
#include <QStringList>

namespace nuvra {

// What plays in what order: the entries, the one playing, and whether the user gave the list
// (several paths, a playlist file) or it was made from the folder of the file that plays.
class Playlist {
public:
    // What a step to the next or previous entry did.
    enum class Step {
        Moved,    // to another entry, now current
        OneEntry, // a list of one: the caller restarts or pauses its entry
        None      // nowhere to go: nothing changes
    };

    const QStringList &entries() const { return entries_; }
    int size() const { return int(entries_.size()); }
    bool is_empty() const { return entries_.isEmpty(); }
    // The current entry's index, -1 for none.
    int index() const { return index_; }
    // The entry at `index`; empty out of range.
    QString at(int index) const { return entries_.value(index); }
    QString current() const { return at(index_); }
    // A list the user gave: playing one of its entries keeps it.
    bool is_user_list() const { return user_list_; }

    // `paths` in that order, the current entry at `index`.
    void set_entries(const QStringList &paths, int index = 0, bool user_list = false);
    void set_index(int index);
    // Makes `path`'s entry current; false when it is not in the list.
    bool select(const QString &path);

    // The list for `path`, which starts playing. A user's list stays while its own entries play;
    // otherwise, with `folder_rule`, the media of its folder in name order (a folder that cannot
    // be listed leaves the list as it was), without it the file alone. A folder listed already
    // is not listed again: its listing is taken back in name order.
    void follow(const QString &path, bool folder_rule);
    // The media of the folder of `path`, in name order, `path` current: false, and the list
    // unchanged, when the folder cannot be listed.
    bool fill_from_folder(const QString &path);

    // Where next() and previous() would go, without moving: -1 for nowhere.
    int next_index() const;
    int previous_index() const;
    // The entry next() would move to; empty for none.
    QString peek_next() const { return at(next_index()); }
    // One step on or back. At the ends of a longer list nothing happens; a list of one says so.
    Step next();
    Step previous();
    // The entry that follows the end of the current media: the next one, the first after the
    // last; -1 for a list of fewer than two entries.
    int index_after_end() const;

    // Sorted by `order`, the index following `current_media` when it is an entry; false, and
    // the list unchanged, when it is empty or a file has gone while sorting by date.
    bool sort(PlaylistOrder order, const QString &current_media);
    // Shuffled, the current entry staying current; false when it is empty.
    bool shuffle();
    void clear();
    // The current media alone.
    void keep_only(const QString &current_media);

private:
    QStringList entries_;
    int index_ = -1;
    bool user_list_ = false;
    // The last folder listed for follow(), and its listing in name order.
    QString listed_folder_;
    QStringList folder_listing_;
};

} // namespace nuvra
