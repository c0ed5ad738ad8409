#include "media/media_utils.h"

#include "media/folder_playlist.h"
#include "subtitles/subtitle_sources.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

const QStringList audio_extensions = {"mp3",  "wav",  "flac", "m4a", "aac", "ogg",  "wma",
                                      "opus", "oga",  "aiff", "au",  "raw", "wv",   "tta",
                                      "ac3",  "dts",  "amr",  "mka", "aif", "aifc", "cda",
                                      "mid",  "midi", "xm",   "mod", "s3m", "it"};

// "m4v" stands twice; the filters repeat it and membership tests do not mind.
const QStringList video_extensions = {"mp4",  "mkv",  "avi",  "mov", "wmv",  "flv",  "webm", "m4v",
                                      "3gp",  "3g2",  "mpeg", "mpg", "ts",   "mts",  "m2ts", "vob",
                                      "ogv",  "divx", "f4v",  "rm",  "rmvb", "asf",  "amv",  "svi",
                                      "navi", "hevc", "264",  "265", "h264", "h265", "vp9",  "av1",
                                      "mxf",  "m2v",  "m4p",  "m4v", "qt",   "mpe",  "mp2",  "mpv"};

// The one list of subtitle extensions (subtitles/subtitle_sources.h), as the other lists here.
QStringList subtitle_extensions_without_dots() {
    QStringList extensions;
    for (const QString &extension : subtitle_extensions())
        extensions << extension.mid(1);
    return extensions;
}

QString patterns(const QStringList &extensions) {
    QStringList result;
    for (const QString &extension : extensions)
        result << "*." + extension;
    return result.join(' ');
}

} // namespace

QMap<QString, QStringList> MediaUtils::get_supported_formats() {
    return {{"audio", audio_extensions},
            {"video", video_extensions},
            {"subtitles", subtitle_extensions_without_dots()}};
}

bool MediaUtils::is_special_file(const QString &path) {
    if (path.isEmpty())
        return false;
    // Reads the file's type only (stat), which never waits for a pipe's writer.
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir();
}

QMap<QString, QString> MediaUtils::get_file_filters() {
    const QMap<QString, QString> patterns = get_file_filter_patterns();
    return {{"audio", file_filter("Audio Files", patterns.value("audio"))},
            {"video", file_filter("Video Files", patterns.value("video"))},
            {"all_media", file_filter("All Media Files", patterns.value("all_media"))},
            {"all_files", file_filter("All Files", patterns.value("all_files"))}};
}

QMap<QString, QString> MediaUtils::get_file_filter_patterns() {
    const QString audio = patterns(audio_extensions);
    const QString video = patterns(video_extensions);
    return {{"audio", audio},
            {"video", video},
            {"all_media", audio + " " + video},
            {"all_files", QStringLiteral("*.*")}};
}

QString MediaUtils::file_filter(const QString &description, const QString &patterns) {
    return description + " (" + patterns + ")";
}

QString MediaUtils::format_file_size(qint64 size_bytes) {
    if (size_bytes == 0)
        return QStringLiteral("0 B");
    static const char *const units[] = {"B", "KB", "MB", "GB"};
    double value = double(size_bytes);
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // to_chars rounds the exact binary value, ties to even, and writes a point whatever the
    // system's number format says.
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return QString::fromLatin1(text, written.ptr - text) + QLatin1Char(' ') +
           QLatin1String(units[unit]);
}

QMap<QString, QString> MediaUtils::get_media_info(const QString &file_path) {
    const QString name = QFileInfo(file_path).fileName();
    // The size as the file system gives it, for a folder as for a file; when it cannot be read,
    // the system's own reason ("Permission denied", "No such file or directory", ...).
    const std::filesystem::path native(QFile::encodeName(file_path).toStdString());
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(native, error);
    if (!error && !std::filesystem::exists(status))
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    qint64 size = 0;
    if (!error) {
        if (std::filesystem::is_regular_file(status))
            size = qint64(std::filesystem::file_size(native, error));
        else
            size = QFileInfo(file_path).size();
    }
    if (error)
        return {{"name", name}, {"error", QString::fromLocal8Bit(error.message())}};

    // The same extension rule as the folder playlist's: ".hidden" and "..a" have none.
    const QString extension = nuvra::file_name_extension(name);
    return {{"name", name},
            {"path", file_path},
            {"size", format_file_size(size)},
            {"extension", extension.isEmpty() ? QString() : "." + extension},
            {"duration", "Unknown"}};
}
