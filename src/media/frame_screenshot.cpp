/*
 * Turns a picture and a playback position into a PNG whose name comes from the media's display
 * name and the time. save_screenshot rebuilds that name with a rising copy number until the file
 * system lets it create a new file, then encodes the image straight into the open file.
 */
#include "media/frame_screenshot.h"

#include "media/stream_url.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nuvra {

namespace {

// Bounds the search for a free name, so a folder full of same-moment files ends in an error.
constexpr int max_copies = 10000;

QString media_base_name(const QString &media_path) {
    const QString name = media_display_name(media_path);
    // Only the last suffix goes: "film.part1.mkv" gives "film.part1". A name such as ".mp4" has an
    // empty base and is kept whole.
    const QString base = QFileInfo(name).completeBaseName();
    QString result = base.isEmpty() ? name : base;
    for (QChar &c : result) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    return result.isEmpty() ? QStringLiteral("screenshot") : result;
}

} // namespace

QString screenshot_time_text(qint64 position_ms) {
    // A negative position counts as 0. Otherwise 5025678 ms splits into 1 h, 83 % 60 = 23 min,
    // 5025 % 60 = 45 s and 678 ms: "01-23-45.678".
    position_ms = qMax<qint64>(0, position_ms);
    const qint64 hours = position_ms / 3600000;
    const qint64 minutes = position_ms / 60000 % 60;
    const qint64 seconds = position_ms / 1000 % 60;
    const qint64 millis = position_ms % 1000;
    return QStringLiteral("%1-%2-%3.%4")
        .arg(hours, 2, 10, QChar('0'))
        .arg(minutes, 2, 10, QChar('0'))
        .arg(seconds, 2, 10, QChar('0'))
        .arg(millis, 3, 10, QChar('0'));
}

QString screenshot_file_name(const QString &media_path, qint64 position_ms, int copy) {
    QString name = media_base_name(media_path) + u'_' + screenshot_time_text(position_ms);
    if (copy > 1)
        name += QStringLiteral(" (%1)").arg(copy);
    return name + QStringLiteral(".png");
}

SavedScreenshot save_screenshot(const QImage &image, const QString &folder,
                                const QString &media_path, qint64 position_ms) {
    SavedScreenshot result;
    if (image.isNull()) {
        result.error = QStringLiteral("no picture to save");
        return result;
    }
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("cannot create the folder ") + folder;
        return result;
    }
    const QDir dir(folder);
    for (int copy = 1; copy <= max_copies; ++copy) {
        const QString path = dir.filePath(screenshot_file_name(media_path, position_ms, copy));
        QFile file(path);
        // NewOnly: a file that exists, even one made a moment ago by someone else, is never
        // replaced.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A taken name moves on to the next copy number; for any other failure, such as a
            // missing write permission, the search stops.
            if (file.exists())
                continue;
            result.error = file.errorString();
            return result;
        }
        if (!image.save(&file, "PNG")) {
            // The reason is read before remove(), which can reset it; the partly written file must
            // not stay behind under a valid name.
            result.error = file.errorString();
            file.remove();
            return result;
        }
        file.close();
        result.ok = true;
        result.path = path;
        return result;
    }
    result.error = QStringLiteral("too many screenshots of the same moment");
    return result;
}

} // namespace nuvra
