/*
 * Turns the stored recent-files value into lists, and derives from them the list to store next and
 * the entries to offer. Nothing is kept between calls: from_stored reads the value, with_added and
 * prune build new lists, and storing the result is left to the caller. Whether two entries count
 * as one file rests on comparison_key alone.
 */
#include "storage/recent_files.h"

#include "media/playlist_file.h"
#include "media/stream_url.h"

#include <QDir>
#include <QFileInfo>

namespace recent_files {

PathRules native_rules() {
#ifdef Q_OS_WIN
    return PathRules::Windows;
#else
    return PathRules::Posix;
#endif
}

QString comparison_key(const QString &path, PathRules rules) {
    if (nuvra::is_stream_url(path))
        return nuvra::without_credentials(path);
    QString key = path;
    if (rules == PathRules::Windows)
        key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Works on the text alone, so the file need not exist and links are not resolved: from
    // "/home/u", "a/../b.mkv" gives "/home/u/b.mkv".
    key = QDir::cleanPath(QDir::current().absoluteFilePath(key));
    if (rules == PathRules::Windows)
        key = key.toCaseFolded();
    return key;
}

bool same_file(const QString &a, const QString &b, PathRules rules) {
    return comparison_key(a, rules) == comparison_key(b, rules);
}

QStringList from_stored(const QVariant &stored) {
    switch (stored.typeId()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        return stored.toStringList();
    case QMetaType::QString: {
        const QString text = stored.toString();
        return text.isEmpty() ? QStringList() : QStringList{text};
    }
    default:
        return {};
    }
}

QStringList with_added(const QStringList &list, const QString &path, PathRules rules) {
    const QString key = comparison_key(path, rules);
    QStringList result{nuvra::without_credentials(path)};
    for (const QString &entry : list) {
        if (comparison_key(entry, rules) != key)
            result.append(entry);
    }
    // A new path in front of 20 entries makes 21, and the last one falls off.
    return result.mid(0, max_kept);
}

Pruned prune(const QVariant &stored) {
    Pruned pruned;
    const bool is_list =
        stored.typeId() == QMetaType::QStringList || stored.typeId() == QMetaType::QVariantList;
    const QStringList entries = from_stored(stored);
    for (const QString &entry : entries) {
        if (!entry.isEmpty() && nuvra::is_rememberable_media(entry))
            pruned.kept.append(entry);
    }
    // Entries are only left out, never added, so equal sizes mean that nothing was dropped.
    pruned.write_back = is_list && pruned.kept.size() != entries.size();
    return pruned;
}

QString menu_text(const QString &path) {
    QString name = nuvra::media_display_name(path);
    name.replace(QLatin1Char('&'), QLatin1String("&&"));
    return name;
}

} // namespace recent_files
