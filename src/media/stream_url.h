#pragma once

#include <QString>
#include <QUrl>

// Network streams the player opens (http and https, HLS playlists among them) beside local
// files. Wherever a "path" of the player may also be a stream, it holds the stream's address as
// text; these helpers tell the two apart and give the forms a stream is stored and shown in.
namespace nuvra {

// Whether `text` (surrounding white space aside) is the address of an http or https stream.
bool is_stream_url(const QString &text);
// The stream a text names (typed, from the command line or dropped), an invalid URL when it
// names none.
QUrl stream_url(const QString &text);
// Whether the stream is an HLS playlist (its path ends in .m3u8).
bool is_hls_url(const QUrl &url);

// The address without its user name and password: what may be written to the recent files, the
// positions file or the log. Anything that is not a stream comes back unchanged.
QString without_credentials(const QString &path);
// What a resume position is stored under: a stream without its credentials, query string and
// fragment (a fresh token in the query names the same film); anything else unchanged.
QString resume_key(const QString &path);
// The name shown for a path or a stream: the file name, or the last part of the stream's path
// (the host when there is none).
QString media_display_name(const QString &path);

} // namespace nuvra
