#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The playlist made from a media file's folder: which entries of a folder are media, their order,
// the reorderings the playlist offers and the text file a playlist is saved as.
namespace nuvra {

// The text after the last dot of `name` in lower case; empty when `name` has no dot or when all
// its dots stand at its start (".mp4" has no extension, ".x.mp4" has "mp4").
QString file_name_extension(const QString &name);

// Whether the extension of the file name `name` is one of the audio or video extensions.
bool is_media_file_name(const QString &name);

// What listing a folder gave: the media entries as paths (the folder joined with each name), in
// listing order, or the reason the folder could not be listed.
struct FolderListing {
    bool ok = false;
    QStringList paths;
    QString error;
};

// Every media entry of `folder`, files and subfolders alike, hidden ones included, without
// descending into subfolders. Named pipes, devices and sockets are left out.
FolderListing list_media_files(const QString &folder);

// Stable sort by the lower-cased file names, ascending in code-point order.
void sort_by_file_name(QStringList &paths);

// The playlist of the folder of `file_path`: the folder's media entries other than the file
// itself (whatever separator style names it), then `file_path` unchanged whatever its extension,
// sorted by file name. None when the folder is missing or cannot be listed.
std::optional<QStringList> playlist_for_file(const QString &file_path);

// The orders a playlist can be sorted in.
enum class PlaylistOrder { Unchanged, Name, Date, Type };

// The order named by `sort_type` ("By Name", "By Date", "By Type" or their Arabic texts);
// Unchanged for any other text.
PlaylistOrder playlist_order_from_text(const QString &sort_type);

// Sorts `paths` stably: by lower-cased file name, by modification time newest first, or by
// lower-cased extension with its dot (none first). Returns false and leaves `paths` untouched when
// a modification time cannot be read.
bool sort_playlist_paths(QStringList &paths, PlaylistOrder order);

// Puts `paths` in a uniformly random order.
void shuffle_paths(QStringList &paths);

// Writes `paths` to `file_path` as UTF-8 without byte-order mark, one path a line ended by the
// platform's line end, replacing the file atomically. On failure the file is left as it was and
// `error` (when given) holds the reason.
bool save_playlist_file(const QString &file_path, const QStringList &paths,
                        QString *error = nullptr);

} // namespace nuvra
