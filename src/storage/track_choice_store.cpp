#include "storage/track_choice_store.h"

#include "storage/data_file.h"
#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {
const char subtitle_key[] = "subtitle";
const char delay_key[] = "subtitle_delay_ms";
const char audio_delay_key[] = "audio_delay_ms";
const char secondary_key[] = "secondary_subtitle";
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
    QObject::connect(&write_timer, &QTimer::timeout, &write_timer, [this] { flush(); });

    QFile file(path);
    file_stamp = nuvra::stamp_of(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray json = file.readAll();
        file.close();
        bool complete = false;
        choices = parse(json, &complete);
        // The next write replaces the file: keep what the map could not take from it.
        if (!complete && !json.trimmed().isEmpty())
            nuvra::keep_damaged_copy(path);
    }
    // Files deleted or moved since leave their entries behind: the next write leaves them out.
    bool pruned = false;
    for (auto it = choices.begin(); it != choices.end();) {
        if (still_there(it.key())) {
            ++it;
        } else {
            changes.insert(it.key(), std::nullopt);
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
    if (choices.value(key) == choice)
        return;
    if (choice.is_default()) {
        choices.remove(key);
        changes.insert(key, std::nullopt);
    } else {
        choices.insert(key, choice);
        changes.insert(key, choice);
    }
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

void TrackChoiceStore::cancel_pending_write() {
    write_timer.stop();
    pending = false;
    changes.clear();
}

QHash<QString, TrackChoice> TrackChoiceStore::parse(const QByteArray &json, bool *complete) {
    QHash<QString, TrackChoice> result;
    if (complete)
        *complete = false;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return result;
    const QJsonObject object = document.object();
    bool all_taken = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject()) {
            all_taken = false;
            continue;
        }
        const QJsonObject entry = it.value().toObject();
        TrackChoice choice;
        if (entry.value(subtitle_key).isString())
            choice.subtitle = entry.value(subtitle_key).toString();
        choice.subtitle_delay_ms = delay_of(entry.value(delay_key));
        choice.audio_delay_ms = delay_of(entry.value(audio_delay_key));
        if (entry.value(secondary_key).isString())
            choice.secondary_subtitle = entry.value(secondary_key).toString();
        if (!choice.is_default())
            result.insert(it.key(), choice);
    }
    if (complete)
        *complete = all_taken;
    return result;
}

void TrackChoiceStore::save() {
    // Another window on the same folder may have written since: its entries are kept, and only
    // what this one changed is laid over them.
    const nuvra::DataFileLock lock(path);
    QFile file(path);
    // Read again only when another window has changed it since this store read or wrote it.
    const bool changed_since = nuvra::stamp_of(path) != file_stamp;
    if (changed_since && file.open(QIODevice::ReadOnly)) {
        const QByteArray json = file.readAll();
        file.close();
        QHash<QString, TrackChoice> stored = parse(json);
        // A file that is not a choices file at all is no base: this store's map is.
        if (!stored.isEmpty() || QJsonDocument::fromJson(json).isObject()) {
            for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
                if (it.value())
                    stored.insert(it.key(), *it.value());
                else
                    stored.remove(it.key());
            }
            choices = std::move(stored);
        }
    } else if (changed_since && !QFileInfo::exists(path)) {
        // Deleted since (by hand): only what changed since is written.
        QHash<QString, TrackChoice> fresh;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            if (it.value())
                fresh.insert(it.key(), *it.value());
        choices = std::move(fresh);
    }

    QJsonObject object;
    for (auto it = choices.begin(); it != choices.end(); ++it) {
        QJsonObject entry;
        if (!it.value().subtitle.isEmpty())
            entry.insert(subtitle_key, it.value().subtitle);
        if (it.value().subtitle_delay_ms != 0)
            entry.insert(delay_key, it.value().subtitle_delay_ms);
        if (it.value().audio_delay_ms != 0)
            entry.insert(audio_delay_key, it.value().audio_delay_ms);
        if (!it.value().secondary_subtitle.isEmpty())
            entry.insert(secondary_key, it.value().secondary_subtitle);
        object.insert(it.key(), entry);
    }
    QString error;
    if (nuvra::write_file_safely(path, QJsonDocument(object).toJson(QJsonDocument::Indented),
                                 &error)) {
        changes.clear(); // kept otherwise, to be laid over the file by the next write
        file_stamp = nuvra::stamp_of(path);
    } else {
        nuvra::SaveProblems::instance().report(path, error);
    }
}
