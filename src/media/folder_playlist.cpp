#include "media/folder_playlist.h"

#include "media/media_utils.h"
#include "storage/data_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace nuvra {

namespace {

fs::path to_fs_path(const QString &path) {
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString from_fs_name(const fs::path &name) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(name.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(name.string()));
#endif
}

QString description(const std::error_code &error) {
    return QString::fromLocal8Bit(error.message());
}

// The folder joined with an entry name, the way the entry paths of a playlist are written.
QString join(const QString &folder, const QString &name) {
    if (folder.isEmpty())
        return name;
    if (folder.endsWith('/') || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + '/' + name;
}

// A file name as the platform compares names: with no regard to letter case on Windows.
QString comparable_name(const QString &name) {
#ifdef Q_OS_WIN
    return name.toCaseFolded();
#else
    return name;
#endif
}

// The file name at the end of a path, as QFileInfo::fileName() gives it, without the cost of a
// QFileInfo (a sort of a large folder asks for every entry's name many times).
QString file_name_of(const QString &path) {
#ifdef Q_OS_WIN
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
#else
    const qsizetype slash = path.lastIndexOf(u'/');
#endif
    return path.mid(slash + 1);
}

// The suffix of a file name with its dot ("." + extension, or "." alone for a trailing dot), or
// empty when the name has no dot other than leading ones.
QString suffix_with_dot(const QString &name) {
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        return QString();
    for (qsizetype i = 0; i < dot; ++i) {
        if (name.at(i) != '.')
            return name.mid(dot);
    }
    return QString();
}

// Reorders `paths` stably by `keys` (one key per path, in the same order), compared with `less`.
template <typename Key, typename Less>
void reorder_stably(QStringList &paths, const std::vector<Key> &keys, Less less) {
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return less(keys[a], keys[b]); });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (size_t index : order)
        sorted.append(paths.at(qsizetype(index)));
    paths = sorted;
}

// Lower-cased text as code points, so that comparing two keys follows code-point order (UTF-16
// code units would put supplementary characters before U+E000..U+FFFF).
QList<uint> code_point_key(const QString &text) {
    return text.toLower().toUcs4();
}

// Stable sort of `paths` by a lower-cased text taken from each file name, in code-point order.
template <typename TextOf> void sort_by_text(QStringList &paths, TextOf text_of) {
    std::vector<QList<uint>> keys;
    keys.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        keys.push_back(code_point_key(text_of(file_name_of(path))));
    reorder_stably(paths, keys, std::less<QList<uint>>());
}

} // namespace

QString file_name_extension(const QString &name) {
    return suffix_with_dot(name).mid(1).toLower();
}

bool is_media_file_name(const QString &name) {
    const QString extension = file_name_extension(name);
    if (extension.isEmpty())
        return false;
    // Asked for every entry of a folder that may hold many thousands: the set is made once.
    static const QSet<QString> media_extensions = [] {
        const QMap<QString, QStringList> formats = MediaUtils::get_supported_formats();
        QSet<QString> extensions;
        for (const char *kind : {"audio", "video"}) {
            for (const QString &extension : formats.value(kind))
                extensions.insert(extension);
        }
        return extensions;
    }();
    return media_extensions.contains(extension);
}

FolderListing list_media_files(const QString &folder) {
    FolderListing listing;
    std::error_code error;
    fs::directory_iterator entries(to_fs_path(folder), error);
    if (error) {
        listing.error = description(error);
        return listing;
    }
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error)
            break;
        const QString name = from_fs_name(entries->path().filename());
        if (!is_media_file_name(name))
            continue;
        // A named pipe, a device or a socket would block whoever plays it.
        std::error_code type_error;
        if (entries->is_regular_file(type_error) || entries->is_directory(type_error))
            listing.paths.append(join(folder, name));
    }
    if (error) {
        listing.paths.clear();
        listing.error = description(error);
        return listing;
    }
    // The order of the directory itself is arbitrary; a name order makes it repeatable.
    listing.paths.sort();
    listing.ok = true;
    return listing;
}

void sort_by_file_name(QStringList &paths) {
    sort_by_text(paths, [](const QString &name) { return name; });
}

std::optional<QStringList> playlist_for_file(const QString &file_path) {
    const QFileInfo opened_file(file_path);
    const QString folder = opened_file.path();
    const FolderListing listing = list_media_files(folder);
    if (!listing.ok)
        return std::nullopt;
    // Every entry is the folder joined with a name, so the opened file is the entry of its name
    // (compared as the platform compares names), found without cleaning every entry's path.
    const QString opened = comparable_name(opened_file.fileName());
    QStringList paths;
    paths.reserve(listing.paths.size() + 1);
    for (const QString &path : listing.paths) {
        if (comparable_name(file_name_of(path)) != opened)
            paths.append(path);
    }
    paths.append(file_path);
    sort_by_file_name(paths);
    return paths;
}

PlaylistOrder playlist_order_from_text(const QString &sort_type) {
    if (sort_type == QLatin1String("By Name") || sort_type == QStringLiteral("حسب الاسم"))
        return PlaylistOrder::Name;
    if (sort_type == QLatin1String("By Date") || sort_type == QStringLiteral("حسب التاريخ"))
        return PlaylistOrder::Date;
    if (sort_type == QLatin1String("By Type") || sort_type == QStringLiteral("حسب النوع"))
        return PlaylistOrder::Type;
    return PlaylistOrder::Unchanged;
}

bool sort_playlist_paths(QStringList &paths, PlaylistOrder order) {
    switch (order) {
    case PlaylistOrder::Unchanged:
        return true;
    case PlaylistOrder::Name:
        sort_by_file_name(paths);
        return true;
    case PlaylistOrder::Type:
        sort_by_text(paths, suffix_with_dot);
        return true;
    case PlaylistOrder::Date: {
        std::vector<fs::file_time_type> times;
        times.reserve(size_t(paths.size()));
        for (const QString &path : paths) {
            std::error_code error;
            times.push_back(fs::last_write_time(to_fs_path(path), error));
            if (error)
                return false;
        }
        reorder_stably(paths, times, std::greater<fs::file_time_type>());
        return true;
    }
    }
    return true;
}

void shuffle_paths(QStringList &paths) {
    std::shuffle(paths.begin(), paths.end(), *QRandomGenerator::global());
}

bool save_playlist_file(const QString &file_path, const QStringList &paths, QString *error) {
#ifdef Q_OS_WIN
    const QByteArray line_end("\r\n");
#else
    const QByteArray line_end("\n");
#endif
    QByteArray bytes;
    for (const QString &path : paths)
        bytes += path.toUtf8() + line_end;
    // A save that fails leaves the old file, if any, as it was.
    return write_file_safely(file_path, bytes, error);
}

} // namespace nuvra
