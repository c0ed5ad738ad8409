#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The supported file extensions, the open-dialog filters and the little the player shows about a
// media file.
class MediaUtils {
public:
    MediaUtils() = delete;

    // "audio", "video" and "subtitles": lower-case extensions without the dot, in a fixed order.
    static QMap<QString, QStringList> get_supported_formats();
    // "audio", "video", "all_media" and "all_files" filter strings for the file dialog, with
    // English descriptions.
    static QMap<QString, QString> get_file_filters();
    // The patterns of the same four filters ("*.mp3 *.wav ...", "*.*"), to go after a
    // description in the user's language.
    static QMap<QString, QString> get_file_filter_patterns();
    // "<description> (<patterns>)": one file-dialog filter.
    static QString file_filter(const QString &description, const QString &patterns);
    // "1.50 KB": two decimals and the largest fitting unit up to GB; "0 B" for nothing.
    static QString format_file_size(qint64 size_bytes);
    // name, path, size, extension and duration of a file; name and error when its size cannot
    // be read.
    static QMap<QString, QString> get_media_info(const QString &file_path);
    // Whether `path` exists but is neither a regular file nor a folder (links followed): a named
    // pipe, a device or a socket. Opening one to read it can wait forever, so the player opens
    // only regular files and folders.
    static bool is_special_file(const QString &path);
};
