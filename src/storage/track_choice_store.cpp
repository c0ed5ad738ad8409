/*
 * Loads the subtitle and audio choices from a JSON file, answers lookups from a hash and writes
 * the whole hash back after changes. The constructor parses and prunes; set_choice edits the hash
 * and restarts a single-shot timer; the timeout, a direct flush or the destructor then leads to
 * save. The pending flag alone decides whether flush writes, so a change to the hash must go
 * through schedule_write. Default choices are kept out of the hash, which makes a missing key and
 * a default choice the same thing.
 */
#include "storage/track_choice_store.h"

#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {
const char subtitle_key[] = "subtitle";
const char delay_key[] = "subtitle_delay_ms";
const char audio_delay_key[] = "audio_delay_ms";
// A day either way is far beyond any real shift; larger values are damage.
constexpr qint64 max_delay_ms = 24LL * 3600 * 1000;

// The range is tested before the cast, since converting a double that qint64 cannot hold is
// undefined. A value out of range is dropped, not clamped: 90000000 gives 0, while 250.7 gives
// 250.
qint64 delay_of(const QJsonValue &value) {
    if (value.isDouble() && std::isfinite(value.toDouble()) &&
        std::abs(value.toDouble()) <= double(max_delay_ms))
        return static_cast<qint64>(value.toDouble());
    return 0;
}

// A stream's address ("https://...") is no file: it is never pruned.
bool is_url(const QString &key) {
    const qsizetype colon = key.indexOf(QLatin1String("://"));
    // One letter before the colon is a drive ("C:/..."), not a scheme.
    return colon > 1;
}

// An entry is dropped once its local file is gone.
bool still_there(const QString &key) {
    return is_url(key) || QFileInfo(key).isFile();
}
} // namespace

TrackChoiceStore::TrackChoiceStore() : TrackChoiceStore(default_path()) {}

TrackChoiceStore::TrackChoiceStore(const QString &store_path, int settle_ms) : path(store_path) {
    write_timer.setSingleShot(true);
    write_timer.setInterval(settle_ms);
    // The lambda may capture this because the timer is a member: the connection ends with it, and
    // the store cannot be copied.
    QObject::connect(&write_timer, &QTimer::timeout, &write_timer, [this] { flush(); });

    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        choices = parse(file.readAll());
    // Files deleted or moved since leave their entries behind: the next write leaves them out.
    bool pruned = false;
    for (auto it = choices.begin(); it != choices.end();) {
        if (still_there(it.key())) {
            ++it;
        } else {
            // erase returns the next entry, so only the other branch advances the iterator.
            it = choices.erase(it);
            pruned = true;
        }
    }
    if (pruned)
        schedule_write();
}

TrackChoiceStore::~TrackChoiceStore() {
    flush();
}

QString TrackChoiceStore::default_path() {
    return QDir(FileManager::get_app_data_path()).filePath("track_choices.json");
}

TrackChoice TrackChoiceStore::choice(const QString &media_path) const {
    return choices.value(PlaybackPositionManager::normalize_path(media_path));
}

void TrackChoiceStore::set_choice(const QString &media_path, const TrackChoice &choice) {
    const QString key = PlaybackPositionManager::normalize_path(media_path);
    // An unknown key reads as a default choice, so resetting a file that has no entry ends here
    // and causes no write.
    if (choices.value(key) == choice)
        return;
    if (choice.is_default())
        choices.remove(key);
    else
        choices.insert(key, choice);
    schedule_write();
}

void TrackChoiceStore::schedule_write() {
    pending = true;
    write_timer.start(); // restarted by every change until they settle
}

void TrackChoiceStore::flush() {
    // Stopped first, so that the timeout does not fire later for a change that is written now.
    write_timer.stop();
    if (!pending)
        return;
    pending = false;
    save();
}

// The hash keeps its entries; the next real change writes all of them again.
void TrackChoiceStore::cancel_pending_write() {
    write_timer.stop();
    pending = false;
}

QHash<QString, TrackChoice> TrackChoiceStore::parse(const QByteArray &json) {
    QHash<QString, TrackChoice> result;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return result;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject entry = it.value().toObject();
        TrackChoice choice;
        if (entry.value(subtitle_key).isString())
            choice.subtitle = entry.value(subtitle_key).toString();
        choice.subtitle_delay_ms = delay_of(entry.value(delay_key));
        choice.audio_delay_ms = delay_of(entry.value(audio_delay_key));
        if (!choice.is_default())
            result.insert(it.key(), choice);
    }
    return result;
}

void TrackChoiceStore::save() const {
    QJsonObject object;
    for (auto it = choices.begin(); it != choices.end(); ++it) {
        QJsonObject entry;
        // Fields at their default are left out, and parse reads a missing field as that default.
        if (!it.value().subtitle.isEmpty())
            entry.insert(subtitle_key, it.value().subtitle);
        if (it.value().subtitle_delay_ms != 0)
            entry.insert(delay_key, it.value().subtitle_delay_ms);
        if (it.value().audio_delay_ms != 0)
            entry.insert(audio_delay_key, it.value().audio_delay_ms);
        object.insert(it.key(), entry);
    }
    // Storage errors are not reported: the choice still holds for this run.
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit, so a failure before that leaves the old file
    // as it was.
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    file.commit();
}
