/*
 * Remembers where playback stopped in each file and keeps that list in a JSON file. The
 * constructor loads the file, saves a copy if some of it could not be taken over, and then folds
 * different spellings of a path into one key. Lookups and updates use the same normalized key, and
 * a change made by set_position is written to disk at once. PositionMap pairs a list, which holds
 * the order, with an index from path to list slot. MemberScanner recovers the document's order,
 * which Qt's own JSON object does not keep.
 */
#include "storage/playback_position_manager.h"

#include "media/stream_url.h"
#include "storage/file_manager.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>

namespace {

constexpr qint64 kMinimumPosition = 3000; // the first 3 seconds are not worth remembering
constexpr qint64 kEndMargin = 10000;      // nor are the last 10 seconds

// Qt's JSON object sorts its members, so the order of the file is taken from a scan of the
// top-level members of a document that Qt has already accepted; each member's name and value
// are then decoded by Qt itself.
class MemberScanner {
public:
    // Holds a reference, so the byte array must outlive the scanner. The scan relies on JSON that
    // Qt has already parsed without error, and does little checking of its own.
    explicit MemberScanner(const QByteArray &json) : json_(json) {}

    // Calls `visit(name_token, value_token)` for each top-level member in document order.
    template <typename Visit> void scan(Visit visit) {
        skip_space();
        if (!take('{'))
            return;
        while (true) {
            skip_space();
            if (pos_ >= json_.size() || json_[pos_] == '}')
                return;
            const QByteArray name = token();
            skip_space();
            if (!take(':'))
                return;
            skip_space();
            const QByteArray value = token();
            visit(name, value);
            skip_space();
            // No comma after a value means that was the last member, so the scan ends here.
            if (!take(','))
                return;
        }
    }

private:
    void skip_space() {
        while (pos_ < json_.size() && (json_[pos_] == ' ' || json_[pos_] == '\t' ||
                                       json_[pos_] == '\n' || json_[pos_] == '\r'))
            ++pos_;
    }

    static bool ends_literal(char c) {
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    bool take(char c) {
        if (pos_ >= json_.size() || json_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }

    // One complete value: a string, an object or array with everything nested in it, or a
    // number or literal.
    QByteArray token() {
        const qsizetype start = pos_;
        if (pos_ >= json_.size())
            return {};
        const char first = json_[pos_];
        if (first == '"') {
            skip_string();
        } else if (first == '{' || first == '[') {
            skip_nested();
        } else {
            while (pos_ < json_.size() && !ends_literal(json_[pos_]))
                ++pos_;
        }
        return json_.mid(start, pos_ - start);
    }

    void skip_string() {
        ++pos_; // the opening quote
        while (pos_ < json_.size()) {
            const char c = json_[pos_++];
            // Skips the escaped character, so that the quote in \" does not end the string.
            if (c == '\\')
                ++pos_;
            else if (c == '"')
                return;
        }
    }

    void skip_nested() {
        int depth = 0;
        while (pos_ < json_.size()) {
            const char c = json_[pos_];
            // Strings are stepped over whole, because a bracket inside one must not change the
            // depth.
            if (c == '"') {
                skip_string();
                continue;
            }
            ++pos_;
            if (c == '{' || c == '[') {
                // For {"a":[1]} the depth goes 1, 2, 1, 0, and the scan stops just past the last
                // brace.
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return;
            }
        }
    }

    const QByteArray &json_;
    qsizetype pos_ = 0;
};

QJsonValue decode(const QByteArray &token) {
    // The token is wrapped in an array because a JSON document has to be an array or object at the
    // top level; the bare value is then its first element.
    return QJsonDocument::fromJson('[' + token + ']').array().at(0);
}

QByteArray quoted(const QString &text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QString("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out.toUtf8();
}

} // namespace

qint64 PositionMap::value(const QString &path, qint64 fallback) const {
    const auto it = index_.constFind(path);
    return it == index_.cend() ? fallback : entries_[*it].second;
}

void PositionMap::insert(const QString &path, qint64 position) {
    const auto it = index_.constFind(path);
    if (it != index_.cend()) {
        entries_[*it].second = position;
        return;
    }
    // The new entry's slot is the list size before the append, so this line must come first.
    index_.insert(path, entries_.size());
    entries_.append({path, position});
}

bool PositionMap::remove(const QString &path) {
    const auto it = index_.constFind(path);
    if (it == index_.cend())
        return false;
    // The slot is copied out because the erase below invalidates the iterator.
    const qsizetype removed = *it;
    index_.erase(it);
    entries_.removeAt(removed);
    // Entries after the removed one have moved down a place, so their slots are renumbered.
    // Removing slot 1 of three moves the third entry from slot 2 to 1.
    for (qsizetype i = removed; i < entries_.size(); ++i)
        index_[entries_[i].first] = i;
    return true;
}

PlaybackPositionManager::PlaybackPositionManager()
    : PlaybackPositionManager(FileManager::get_positions_path()) {}

PlaybackPositionManager::PlaybackPositionManager(const QString &positions_path)
    : positions_file(positions_path) {
    QFile file(positions_file);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray json = file.readAll();
        file.close();
        bool complete = false;
        positions = parse_positions(json, &complete);
        // The next rewrite replaces the file: keep what the map could not take from it.
        if (!complete && !json.trimmed().isEmpty()) {
            const QString copy = positions_file + QStringLiteral(".bak");
            // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
            QFile::remove(copy);
            QFile::copy(positions_file, copy);
        }
    }
    // This may rewrite the positions file straight away, so it must stay after the copy above.
    normalize_paths();
}

QString PlaybackPositionManager::normalize_path(const QString &file_path) {
    // Streams get their key from resume_key; for other paths backslashes become slashes, so both
    // spellings of a path share one entry.
    if (nuvra::is_stream_url(file_path))
        return nuvra::resume_key(file_path);
    QString path = file_path;
    return path.replace(u'\\', u'/');
}

qint64 PlaybackPositionManager::get_position(const QString &file_path) const {
    return positions.value(normalize_path(file_path), 0);
}

void PlaybackPositionManager::set_position(const QString &file_path, qint64 position) {
    const QString key = normalize_path(file_path);
    const bool near_start = position < kMinimumPosition;
    // With a duration of 100000, position 90000 is kept and 90001 is not. A duration of 0 turns
    // the end test off. Below 13000 the two margins cover the whole length, so nothing is
    // remembered.
    const bool near_end = current_duration > 0 && position > current_duration - kEndMargin;
    if (near_start || near_end) {
        // Reaching either margin forgets an earlier position, so the file starts from the
        // beginning next time. The disk is touched only if there was an entry.
        if (positions.remove(key))
            save_positions();
        return;
    }
    positions.insert(key, position);
    save_positions();
}

// Reads the file afresh and returns its contents as stored, without normalizing paths or changing
// the positions held in memory.
PositionMap PlaybackPositionManager::load_positions() const {
    QFile file(positions_file);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse_positions(file.readAll());
}

PositionMap PlaybackPositionManager::parse_positions(QByteArray json, bool *complete) {
    PositionMap result;
    if (complete)
        *complete = false;
    // Drops a UTF-8 byte order mark, since the scanner expects the opening brace as the first
    // character after white space.
    if (json.startsWith("\xEF\xBB\xBF"))
        json.remove(0, 3);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return result;

    qsizetype members = 0;
    MemberScanner(json).scan([&](const QByteArray &name, const QByteArray &value) {
        ++members;
        const QJsonValue path = decode(name);
        const QJsonValue position = decode(value);
        // Whole numbers only: a value that gives the same integer under two different
        // fallbacks is a real one.
        const qint64 whole = position.toInteger(0);
        // For 2.5 the two calls return 0 and 1, so the member is skipped; for 5000 both return
        // 5000. A text or null value is skipped in the same way.
        if (path.isString() && whole == position.toInteger(1))
            result.insert(path.toString(), whole);
    });
    if (complete)
        *complete = members == result.size();
    return result;
}

void PlaybackPositionManager::save_positions() const {
    QByteArray json;
    if (positions.isEmpty()) {
        json = "{}";
    } else {
        json = "{\n";
        qsizetype remaining = positions.size();
        for (const PositionMap::Entry &entry : positions) {
            json += "  " + quoted(entry.first) + ": " + QByteArray::number(entry.second);
            json += --remaining > 0 ? ",\n" : "\n";
        }
        json += '}';
    }

    // QSaveFile writes to a temporary file and replaces the real one on commit, so a failed write
    // leaves the previous positions in place. Failures are not reported to the caller.
    QSaveFile file(positions_file);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(json) != json.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

void PlaybackPositionManager::normalize_paths() {
    PositionMap folded;
    bool changed = false;
    for (const PositionMap::Entry &entry : positions) {
        const QString path = normalize_path(entry.first);
        changed = changed || path != entry.first;
        // When two spellings meet, the later position wins: 5000 under one and 8000 under the
        // other become a single entry of 8000, in the place of the first.
        folded.insert(path, folded.contains(path) ? qMax(folded.value(path), entry.second)
                                                  : entry.second);
    }
    if (!changed)
        return;
    positions = std::move(folded);
    save_positions();
}
