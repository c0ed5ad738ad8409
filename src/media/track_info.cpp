/*
 * Builds the title, artist and album of a media from its tags, with the file or stream name in
 * place of a missing title.
 */
#include "media/track_info.h"

#include "media/stream_url.h"

namespace nuvra {

namespace {

QString tag_text(const QVariantMap &tags, const char *name) {
    const QVariant value = tags.value(QLatin1String(name));
    // A tag holding several values is joined: artists A and B become "A, B".
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1String(", ")).trimmed();
    return value.toString().trimmed();
}

} // namespace

bool TrackInfo::operator==(const TrackInfo &other) const {
    return title == other.title && artist == other.artist && album == other.album &&
           tagged == other.tagged;
}

QString TrackInfo::heading() const {
    return artist.isEmpty() ? title : artist + QLatin1String(" - ") + title;
}

TrackInfo track_info(const QVariantMap &tags, const QString &media_path) {
    TrackInfo info;
    info.title = tag_text(tags, "title");
    // Decided before the fallback fills the title, so a file name never counts as tagged.
    info.tagged = !info.title.isEmpty();
    if (!info.tagged)
        info.title = media_display_name(media_path);
    info.artist = tag_text(tags, "artist");
    if (info.artist.isEmpty())
        info.artist = tag_text(tags, "album-artist");
    info.album = tag_text(tags, "album");
    return info;
}

} // namespace nuvra
