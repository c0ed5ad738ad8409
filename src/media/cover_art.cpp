/*
 * Finds the cover for a piece of media on a worker thread and hands the result back to the thread
 * the object lives on. look_up numbers each request with generation_, find does the slow work
 * without touching a member, and take stores the result only while its number is still the latest.
 * A newer look_up or a clear therefore cancels by raising the counter, though the job itself still
 * runs to its end. Neither the counter nor the stored cover has a lock, so these methods and the
 * getters belong on the object's own thread.
 */
#include "media/cover_art.h"

#include "media/stream_url.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace nuvra {

namespace {

// The names a cover beside the media goes by, in the order they are preferred.
const char *const cover_names[] = {"cover", "folder", "front"};
const char *const picture_extensions[] = {"jpg", "jpeg", "png", "webp", "bmp", "gif"};
// Covers are shown in the video area at most; a larger picture is read scaled down to this.
constexpr int max_cover_side = 1500;

QImage read_picture(QImageReader &reader) {
    const QSize size = reader.size();
    // The scaled size has to be set before read() to take effect: 3000 x 2000 comes out as 1500 x
    // 1000. When the format cannot tell its size beforehand, the picture is read at full size.
    if (size.isValid() && (size.width() > max_cover_side || size.height() > max_cover_side))
        reader.setScaledSize(size.scaled(max_cover_side, max_cover_side, Qt::KeepAspectRatio));
    return reader.read();
}

// A copy of an embedded picture in the cache folder, named by its content, so that the desktop's
// media controls can show it; an empty URL when it cannot be written.
QUrl cached_copy(const QByteArray &bytes, const QByteArray &format) {
    const QString folder = CoverArt::cache_folder();
    const QString path =
        folder + QLatin1Char('/') +
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()) +
        QLatin1Char('.') + QString::fromLatin1(format.isEmpty() ? QByteArray("img") : format);
    // The name is a hash of the content, so a file already there holds the same picture and is not
    // written again.
    if (!QFileInfo::exists(path) && QDir().mkpath(folder)) {
        QSaveFile file(path);
        // QSaveFile puts the file in place only on commit(); after a short write it is dropped, so
        // no half-written picture gets the final name.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            file.commit();
    }
    return QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

} // namespace

CoverArt::CoverArt(QObject *parent) : QObject(parent) {
    // With one thread, look-ups run one after another.
    pool_.setMaxThreadCount(1);
}

CoverArt::~CoverArt() {
    ++generation_;
    // The job holds a bare `this`, so it must end before the members go. A result it has already
    // queued is discarded with the object.
    pool_.waitForDone();
}

QString CoverArt::cache_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QLatin1String("/nuvra-media-player/covers");
}

QString CoverArt::picture_beside(const QString &media_path) {
    if (media_path.isEmpty() || is_stream_url(media_path))
        return {};
    const QDir folder = QFileInfo(media_path).absoluteDir();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Readable);
    // The name outranks the extension: cover.gif wins over folder.jpg.
    for (const char *name : cover_names) {
        for (const char *extension : picture_extensions) {
            const QString wanted =
                QLatin1String(name) + QLatin1Char('.') + QLatin1String(extension);
            for (const QString &entry : entries) {
                if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
                    return folder.filePath(entry);
            }
        }
    }
    return {};
}

CoverArt::Found CoverArt::find(const QString &media_path, const QVariant &embedded) {
    Found found;
    if (embedded.typeId() == QMetaType::QByteArray && !embedded.toByteArray().isEmpty()) {
        QByteArray bytes = embedded.toByteArray();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // Asked before the read, since a reader that has used up its data may no longer name a
        // format.
        const QByteArray format = reader.format();
        found.image = read_picture(reader);
        // Bytes that do not decode fall through to the picture beside the media.
        if (!found.image.isNull()) {
            found.url = cached_copy(bytes, format.toLower());
            return found;
        }
    } else if (embedded.typeId() == QMetaType::QImage && !embedded.value<QImage>().isNull()) {
        const QImage picture = embedded.value<QImage>();
        found.image = picture.width() > max_cover_side || picture.height() > max_cover_side
                          ? picture.scaled(max_cover_side, max_cover_side, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation)
                          : picture;
        // A decoded picture has no encoded bytes to copy, so the one already scaled down is
        // encoded as PNG for the cache.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        found.image.save(&buffer, "PNG");
        found.url = cached_copy(png, "png");
        return found;
    }
    const QString beside = picture_beside(media_path);
    if (beside.isEmpty())
        return found;
    QImageReader reader(beside);
    found.image = read_picture(reader);
    if (!found.image.isNull())
        found.url = QUrl::fromLocalFile(QFileInfo(beside).absoluteFilePath());
    return found;
}

void CoverArt::look_up(const QString &media_path, const QVariant &embedded) {
    const quint64 generation = ++generation_;
    pool_.start([this, generation, media_path, embedded] {
        const Found found = find(media_path, embedded);
        // Queued to the object's thread, so the members change there and changed() is emitted
        // there.
        QMetaObject::invokeMethod(
            this, [this, generation, media_path, found] { take(generation, media_path, found); },
            Qt::QueuedConnection);
    });
}

void CoverArt::clear() {
    ++generation_;
    // The path counts too, because a look-up that found no picture still stored it.
    const bool had = !image_.isNull() || !media_path_.isEmpty();
    media_path_.clear();
    image_ = QImage();
    art_url_ = QUrl();
    if (had)
        emit changed();
}

void CoverArt::take(quint64 generation, const QString &media_path, const Found &found) {
    // If look-up 1 ends after look-up 2 was asked for, 1 differs from 2 and its result is dropped.
    if (generation != generation_)
        return;
    media_path_ = media_path;
    image_ = found.image;
    art_url_ = found.url;
    emit changed();
}

} // namespace nuvra
