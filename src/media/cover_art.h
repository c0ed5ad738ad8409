#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>

namespace nuvra {

// The cover of the media playing: the picture its tags carry, else a cover.*, folder.* or
// front.* picture beside the file. Found, read and (for an embedded picture) written to the
// cache folder on a worker thread, so that a large picture never holds up the caller; only the
// latest look-up reports.
class CoverArt : public QObject {
    Q_OBJECT

public:
    explicit CoverArt(QObject *parent = nullptr);
    // Waits for a look-up under way (one picture file at most).
    ~CoverArt() override;

    // Looks for the cover of `media_path`. `embedded` is what the engine's "image" tag holds:
    // the picture's encoded bytes (QByteArray) or the picture itself (QImage); anything else
    // means the media carries none.
    void look_up(const QString &media_path, const QVariant &embedded);
    // No cover; a look-up under way no longer reports.
    void clear();

    // Empty until a cover is found.
    QImage image() const { return image_; }
    // A file:// URL of the picture: the cache folder's copy of an embedded one, or the file
    // beside the media.
    QUrl art_url() const { return art_url_; }
    QString media_path() const { return media_path_; }

    // The picture beside `media_path` that stands for its cover (cover, folder, front, letter
    // case aside, with a picture extension); empty when there is none.
    static QString picture_beside(const QString &media_path);
    // Where the embedded pictures are written, one file a picture named by its content.
    static QString cache_folder();

signals:
    // The cover of the latest look-up, or that there is none.
    void changed();

private:
    struct Found {
        QImage image;
        QUrl url;
    };
    static Found find(const QString &media_path, const QVariant &embedded);
    void take(quint64 generation, const QString &media_path, const Found &found);

    QThreadPool pool_;
    quint64 generation_ = 0;
    QString media_path_;
    QImage image_;
    QUrl art_url_;
};

} // namespace nuvra
