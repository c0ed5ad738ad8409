#include "storage/playback_position_manager.h"

#include "media/stream_url.h"
#include "platform/app_environment.h"
#include "storage/data_file.h"
#include "storage/file_manager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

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
    file_stamp = nuvra::stamp_of(positions_file);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray json = file.readAll();
        file.close();
        bool complete = false;
        positions = parse_positions(json, &complete);
        // The next rewrite replaces the file: keep what the map could not take from it.
        if (!complete && !json.trimmed().isEmpty())
            nuvra::keep_damaged_copy(positions_file);
    }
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
    const bool near_end = current_duration > 0 && position > current_duration - kEndMargin;
    if (near_start || near_end) {
        if (positions.remove(key)) {
            changes.insert(key, std::nullopt);
            save_positions();
        }
        return;
    }
    positions.insert(key, position);
    changes.insert(key, position);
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

void PlaybackPositionManager::save_positions() {
    // Another window on the same folder may have written since: its entries are kept, and only
    // what this one changed is laid over them.
    const nuvra::DataFileLock lock(positions_file);
    QFile file(positions_file);
    // Read again only when another window (or a reset) has changed it since this store read or
    // wrote it.
    const bool changed_since = nuvra::stamp_of(positions_file) != file_stamp;
    if (changed_since && file.open(QIODevice::ReadOnly)) {
        const QByteArray json = file.readAll();
        file.close();
        bool complete = false;
        PositionMap stored = parse_positions(json, &complete);
        // A file that is not a positions file at all is no base: this window's map is.
        if (complete || !stored.isEmpty()) {
            // This window's order, with the other window's values and removals, and its new
            // entries at the end.
            PositionMap merged;
            for (const PositionMap::Entry &entry : positions) {
                if (changes.contains(entry.first))
                    merged.insert(entry.first, entry.second);
                else if (stored.contains(entry.first))
                    merged.insert(entry.first, stored.value(entry.first));
            }
            for (const PositionMap::Entry &entry : stored)
                if (!merged.contains(entry.first) && !changes.contains(entry.first))
                    merged.insert(entry.first, entry.second);
            positions = std::move(merged);
        }
    } else if (changed_since && !QFileInfo::exists(positions_file)) {
        // The file was deleted (a reset, or by hand): only what changed since is written.
        PositionMap fresh;
        for (const PositionMap::Entry &entry : positions)
            if (changes.contains(entry.first))
                fresh.insert(entry.first, entry.second);
        positions = std::move(fresh);
    }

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

    QString error;
    if (nuvra::write_file_safely(positions_file, json, &error)) {
        changes.clear(); // kept otherwise, to be laid over the file by the next try
        file_stamp = nuvra::stamp_of(positions_file);
    } else {
        nuvra::SaveProblems::instance().report(positions_file, error);
    }
}

void PlaybackPositionManager::normalize_paths() {
    PositionMap folded;
    QList<QString> renamed; // the old forms, which the file loses, and the new forms they took
    for (const PositionMap::Entry &entry : positions) {
        const QString path = normalize_path(entry.first);
        if (path != entry.first)
            renamed << entry.first << path;
        folded.insert(path, folded.contains(path) ? qMax(folded.value(path), entry.second)
                                                  : entry.second);
    }
    if (renamed.isEmpty())
        return;
    for (qsizetype i = 0; i < renamed.size(); i += 2) {
        changes.insert(renamed[i], std::nullopt);
        changes.insert(renamed[i + 1], folded.value(renamed[i + 1]));
    }
    positions = std::move(folded);
    save_positions();
}
