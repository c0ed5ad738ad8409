/*
 * Reads a playlist in stages: the bytes are size-checked and decoded, split into lines, reduced to
 * raw entries by the M3U or PLS rules, and each entry is then resolved to a stream address or an
 * existing local file. The suffix alone picks the rules, so anything other than .pls is parsed as
 * M3U. Entries that resolve to nothing playable are counted rather than failing the read.
 */
#include "media/playlist_file.h"

#include "media/media_utils.h"
#include "media/stream_url.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace nuvra {

namespace {

QString suffix_of(const QString &path) {
    return QFileInfo(path).suffix().toLower();
}

// With `utf8_only`, invalid bytes stay as the decoder's replacement characters; otherwise one
// invalid sequence makes the whole text be decoded again as Latin-1, in which every byte is a
// character.
QString decode_text(const QByteArray &bytes, bool utf8_only) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError() && !utf8_only)
        text = QString::fromLatin1(bytes);
    // A mark left here would cling to the first line and hide its leading '#' or spoil its path.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The raw entries of an M3U playlist: every line that is neither blank nor a comment.
QStringList m3u_entries(const QStringList &lines) {
    QStringList entries;
    for (const QString &line : lines) {
        const QString entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith('#'))
            entries.append(entry);
    }
    return entries;
}

// The raw entries of a PLS playlist: the values of its FileN keys, in the order of N.
QStringList pls_entries(const QStringList &lines) {
    static const QRegularExpression file_key(QStringLiteral("^\\s*file(\\d+)\\s*=(.*)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<qulonglong, QString>> numbered;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = file_key.match(line);
        if (!match.hasMatch())
            continue;
        const QString value = match.captured(2).trimmed();
        // A key without a value is dropped here and so never reaches the skipped count.
        if (!value.isEmpty())
            numbered.emplace_back(match.captured(1).toULongLong(), value);
    }
    // Numbers are compared as integers, so File10 follows File2; equal numbers keep the order of
    // their lines.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList entries;
    for (const auto &entry : numbered)
        entries.append(entry.second);
    return entries;
}

// The local path an entry names, empty for a URL of any other kind.
QString resolve_entry(const QString &entry, const QDir &folder) {
    if (entry.contains(QChar(0)))
        return QString(); // no file has such a name
    // The "://" is required, so a drive path such as "C:\music\a.mp3" is not taken for a URL.
    static const QRegularExpression url_scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (url_scheme.match(entry).hasMatch()) {
        const QUrl url(entry);
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    if (QDir::isAbsolutePath(entry))
        return QDir::cleanPath(entry);
    // For a playlist in /music/lists, "../a.mp3" becomes "/music/a.mp3".
    return QDir::cleanPath(folder.absoluteFilePath(entry));
}

} // namespace

bool is_playlist_file_name(const QString &path) {
    const QString suffix = suffix_of(path);
    return suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8") ||
           suffix == QLatin1String("pls");
}

bool is_rememberable_media(const QString &path) {
    // Tested before the playlist suffix, so a stream whose address ends in .m3u8 still qualifies.
    if (is_stream_url(path))
        return true;
    return !path.isEmpty() && QFileInfo(path).isFile() && !is_playlist_file_name(path);
}

PlaylistFileEntries read_playlist_file(const QString &path) {
    PlaylistFileEntries result;
    // A named pipe or a device would be waited on for ever.
    if (MediaUtils::is_special_file(path)) {
        result.error = QStringLiteral("not a regular file");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    if (file.size() > max_playlist_file_size) {
        result.error = QStringLiteral("the file is too large for a playlist");
        return result;
    }
    // The size seen above may be out of date if the file has grown; asking for one byte over the
    // limit tells a file of exactly the limit from a larger one while bounding the memory used.
    const QByteArray bytes = file.read(max_playlist_file_size + 1);
    if (bytes.size() > max_playlist_file_size) {
        result.error = QStringLiteral("the file is too large for a playlist");
        return result;
    }

    const QString suffix = suffix_of(path);
    const QString text = decode_text(bytes, suffix == QLatin1String("m3u8"));
    QStringList lines = text.split('\n');
    for (QString &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    const QStringList entries =
        suffix == QLatin1String("pls") ? pls_entries(lines) : m3u_entries(lines);

    // Made absolute from the playlist's own path, so relative entries don't depend on the working
    // directory unless that path is itself relative.
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const QString &entry : entries) {
        // Streams must be picked out first: resolve_entry returns an empty path for http and
        // https, which would count them as skipped.
        if (is_stream_url(entry)) {
            result.paths.append(stream_url(entry).toString(QUrl::FullyEncoded));
            continue;
        }
        const QString local = resolve_entry(entry, folder);
        if (!local.isEmpty() && QFileInfo(local).isFile())
            result.paths.append(local);
        else
            ++result.skipped;
    }
    // Success means the file was read; `paths` can still be empty when every entry was skipped.
    result.ok = true;
    return result;
}

} // namespace nuvra
