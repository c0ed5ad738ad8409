/*
 * Decides whether a text is a network stream and derives its stored and displayed forms. The text
 * helpers all go through stream_url, whose invalid QUrl means "not a stream" and makes them treat
 * the text as a plain path.
 */
#include "media/stream_url.h"

#include <QFileInfo>

namespace nuvra {

namespace {

bool has_stream_scheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QUrl stream_url(const QString &text) {
    const QString trimmed = text.trimmed();
    // A scheme must be written out: "example.com/film.mp4" could as well be a relative path.
    if (!trimmed.contains(QLatin1String("://")) || trimmed.contains(QChar(0)))
        return QUrl();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || !has_stream_scheme(url) || url.host().isEmpty())
        return QUrl();
    return url;
}

bool is_stream_url(const QString &text) {
    return stream_url(text).isValid();
}

bool is_hls_url(const QUrl &url) {
    // path() leaves out the query, so "/live.m3u8?t=1" still matches.
    return has_stream_scheme(url) &&
           url.path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

QString without_credentials(const QString &path) {
    QUrl url = stream_url(path);
    if (!url.isValid())
        return path;
    url.setUserInfo(QString());
    return url.toString(QUrl::FullyEncoded);
}

QString resume_key(const QString &path) {
    QUrl url = stream_url(path);
    if (!url.isValid())
        return path;
    url.setUserInfo(QString());
    return url.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString media_display_name(const QString &path) {
    const QUrl url = stream_url(path);
    if (!url.isValid())
        return QFileInfo(path).fileName();
    const QString name = url.fileName(QUrl::FullyDecoded);
    return name.isEmpty() ? url.host() : name;
}

} // namespace nuvra
