/*
 * Holds the ordered paths and the index of the current one, and works out what comes before and
 * after it. follow() keeps or rebuilds the list when a media starts, while next() and previous()
 * just move the index and report the outcome, leaving the opening to the caller.
 */
#include "media/playlist.h"

#include "media/stream_url.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace nuvra {

void Playlist::set_entries(const QStringList &paths, int index, bool user_list) {
    entries_ = paths;
    index_ = index;
    user_list_ = user_list;
}

void Playlist::set_index(int index) {
    index_ = index;
}

bool Playlist::select(const QString &path) {
    const qsizetype found = entries_.indexOf(path);
    if (found < 0)
        return false;
    index_ = int(found);
    return true;
}

void Playlist::follow(const QString &path, bool folder_rule) {
    if (user_list_) {
        // A user's list stays while it holds the media; the first media from outside ends it, and
        // the folder rule decides again.
        if (select(path))
            return;
        user_list_ = false;
    }
    if (folder_rule && !is_stream_url(path)) {
        // A file in the folder listed last reuses that listing without reading the folder again;
        // one the listing lacks causes a new read.
        if (!listed_folder_.isEmpty() && QFileInfo(path).path() == listed_folder_ &&
            folder_listing_.contains(path)) {
            entries_ = folder_listing_;
            select(path);
            return;
        }
        fill_from_folder(path);
    } else {
        entries_ = {path};
        index_ = 0;
    }
}

bool Playlist::fill_from_folder(const QString &file_path) {
    // A copy: `file_path` may be an entry of the list that is replaced here.
    const QString path = file_path;
    const std::optional<QStringList> paths = playlist_for_file(path);
    if (!paths)
        return false;
    entries_ = *paths;
    index_ = int(entries_.indexOf(path));
    listed_folder_ = QFileInfo(path).path();
    folder_listing_ = entries_;
    return true;
}

int Playlist::next_index() const {
    const int count = size();
    if (count > 1 && index_ < count - 1)
        return std::max(index_ + 1, 0);
    return -1;
}

int Playlist::previous_index() const {
    const int count = size();
    // An index past the end is led back inside: 9 with 5 entries gives 4.
    if (count > 1 && index_ > 0)
        return std::min(index_ - 1, count - 1);
    return -1;
}

Playlist::Step Playlist::next() {
    if (size() == 1)
        return Step::OneEntry;
    const int to = next_index();
    if (to < 0)
        return Step::None;
    index_ = to;
    return Step::Moved;
}

Playlist::Step Playlist::previous() {
    if (size() == 1)
        return Step::OneEntry;
    const int to = previous_index();
    if (to < 0)
        return Step::None;
    index_ = to;
    return Step::Moved;
}

int Playlist::index_after_end() const {
    if (size() < 2)
        return -1;
    // Unlike next_index() this wraps: with 3 entries, index 2 gives 0.
    return index_ < size() - 1 ? std::max(index_ + 1, 0) : 0;
}

bool Playlist::sort(PlaylistOrder order, const QString &current_media) {
    if (entries_.isEmpty())
        return false;
    // Sorted as a copy, so that a refused order leaves the entries as they were.
    QStringList sorted = entries_;
    if (!sort_playlist_paths(sorted, order))
        return false;
    entries_ = sorted;
    select(current_media);
    return true;
}

bool Playlist::shuffle() {
    if (entries_.isEmpty())
        return false;
    const bool has_current = index_ >= 0 && index_ < entries_.size();
    // The current entry is remembered by its path, since its index means nothing once the list is
    // shuffled.
    const QString current = has_current ? entries_.at(index_) : QString();
    shuffle_paths(entries_);
    if (has_current)
        select(current);
    return true;
}

void Playlist::clear() {
    entries_.clear();
    index_ = -1;
    // Without the listing, the next follow() under the folder rule has to read the folder afresh.
    listed_folder_.clear();
    folder_listing_.clear();
}

void Playlist::keep_only(const QString &current_media) {
    clear();
    entries_.append(current_media);
    index_ = 0;
}

} // namespace nuvra
