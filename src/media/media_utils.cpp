#include "media/media_utils.h"

#include <QFileInfo>

#include <cstdio>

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

const QStringList subtitle_extensions = {"srt", "vtt", "ass",  "sub", "ssa",
                                         "smi", "txt", "ttml", "xml"};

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
            {"subtitles", subtitle_extensions}};
}

QMap<QString, QString> MediaUtils::get_file_filters() {
    const QString audio = patterns(audio_extensions);
    const QString video = patterns(video_extensions);
    return {{"audio", "Audio Files (" + audio + ")"},
            {"video", "Video Files (" + video + ")"},
            {"all_media", "All Media Files (" + audio + " " + video + ")"},
            {"all_files", "All Files (*.*)"}};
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
    // printf rounds the exact binary value, ties to even, as the display wants.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", value, units[unit]);
    return QString::fromLatin1(text);
}

QMap<QString, QString> MediaUtils::get_media_info(const QString &file_path) {
    const QFileInfo info(file_path);
    if (!info.isFile()) {
        const QString reason = info.exists() ? QStringLiteral("Not a regular file")
                                             : QStringLiteral("No such file or directory");
        return {{"name", info.fileName()}, {"error", reason}};
    }
    // The last extension, as in "movie.part1.mkv"; a leading dot alone (".hidden") is no
    // extension.
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf('.');
    const QString suffix = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    return {{"name", name},
            {"path", file_path},
            {"size", format_file_size(info.size())},
            {"extension", suffix.isEmpty() ? QString() : "." + suffix},
            {"duration", "Unknown"}};
}
