#pragma once

#include <QString>
#include <QVariantMap>

namespace nuvra {

// What the window title and the desktop's media controls say about the media playing: from the
// media's tags where it has them, from its file name otherwise.
struct TrackInfo {
    QString title;       // never empty for a media: the file name when the tags give no title
    QString artist;      // empty when not tagged
    QString album;       // empty when not tagged
    bool tagged = false; // the title comes from the tags

    bool operator==(const TrackInfo &other) const;
    // "Artist - Title", or the title alone.
    QString heading() const;
};

// `tags` as the engine gives them (lower-case names: "title", "artist", "album-artist",
// "album"); `media_path` is a file path or a stream address.
TrackInfo track_info(const QVariantMap &tags, const QString &media_path);

} // namespace nuvra
