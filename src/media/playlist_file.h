#pragma once

#include <QString>
#include <QStringList>

// Reading the playlist files the player opens: M3U (.m3u, .m3u8) and PLS (.pls).
namespace nuvra {

// Whether `path` names a playlist file by its extension (.m3u, .m3u8 or .pls, any letter case).
bool is_playlist_file_name(const QString &path);

// Whether `path` may be remembered as the last media or a recent file: an existing file that is
// neither a folder nor a playlist file, or a stream (an http or https address).
bool is_rememberable_media(const QString &path);

// The entries of a playlist file that can be played here.
struct PlaylistFileEntries {
    bool ok = false;   // false: the file itself could not be read (see `error`)
    QStringList paths; // existing local files and streams, in the order of the playlist
    int skipped = 0;   // entries left out: missing, folders, URLs other than http and https
    QString error;
};

// Larger playlist files are refused rather than read into memory.
inline constexpr qint64 max_playlist_file_size = 16 * 1024 * 1024;

// Reads the playlist file at `path`. Relative entries are resolved against the playlist's folder,
// file:// URLs turned into paths, comment lines (#EXTM3U, #EXTINF, ...) and blank lines ignored.
// The text is UTF-8; a .m3u or .pls that is not valid UTF-8 is read as Latin-1. Lines may end in
// LF or CR LF. Only entries naming an existing regular file or an http or https stream are kept;
// a stream is kept as its address, credentials included (the playlist file gave them). A path
// that is no regular file (a named pipe, a device) is not opened at all.
PlaylistFileEntries read_playlist_file(const QString &path);

} // namespace nuvra
