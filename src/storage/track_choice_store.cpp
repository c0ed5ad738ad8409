#include "storage/track_choice_store.h"

#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {
const char subtitle_key[] = "subtitle";
const char delay_key[] = "subtitle_delay_ms";
// A day either way is far beyond any real shift; larger values are damage.
constexpr qint64 max_delay_ms = 24LL * 3600 * 1000;
} // namespace

TrackChoiceStore::TrackChoiceStore() : TrackChoiceStore(default_path()) {}

TrackChoiceStore::TrackChoiceStore(const QString &store_path) : path(store_path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        choices = parse(file.readAll());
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
    if (choice.is_default())
        choices.remove(key);
    else
        choices.insert(key, choice);
    save();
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
        const QJsonValue delay = entry.value(delay_key);
        if (delay.isDouble() && std::isfinite(delay.toDouble()) &&
            std::abs(delay.toDouble()) <= double(max_delay_ms))
            choice.subtitle_delay_ms = static_cast<qint64>(delay.toDouble());
        if (!choice.is_default())
            result.insert(it.key(), choice);
    }
    return result;
}

void TrackChoiceStore::save() const {
    QJsonObject object;
    for (auto it = choices.begin(); it != choices.end(); ++it) {
        QJsonObject entry;
        if (!it.value().subtitle.isEmpty())
            entry.insert(subtitle_key, it.value().subtitle);
        if (it.value().subtitle_delay_ms != 0)
            entry.insert(delay_key, it.value().subtitle_delay_ms);
        object.insert(it.key(), entry);
    }
    // Storage errors are not reported: the choice still holds for this run.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    file.commit();
}
