#include "storage/app_settings.h"

#include "storage/data_file.h"
#include "storage/file_manager.h"
#include "storage/settings_keys.h"
#include "storage/track_choice_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariantMap>

#include <cmath>

namespace {

// The values of every store of the process while the data folder is unusable.
QVariantMap &memory_store() {
    // Built on first use and shared by the whole process, so a value written through one store is
    // seen by another.
    static QVariantMap store;
    return store;
}

bool is_text(const QVariant &value) {
    return value.typeId() == QMetaType::QString;
}

// Qt's INI format keeps a boolean as the text true or false, so a boolean read back from disk
// arrives as a string. Other values pass through unchanged.
QVariant text_to_boolean(const QVariant &value) {
    if (is_text(value)) {
        const QString text = value.toString();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return value;
}

// A value that is not a boolean counts as true when it holds anything.
bool to_boolean(const QVariant &value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QStringList)
        return !value.toStringList().isEmpty();
    if (value.typeId() == QMetaType::QByteArray)
        return !value.toByteArray().isEmpty();
    return !value.toString().isEmpty();
}

// The value converted to the kind of its key; `fallback` when it does not convert.
QVariant to_kind(const QVariant &value, settings_keys::Kind kind, const QVariant &fallback) {
    using settings_keys::Kind;
    // An absent key arrives here as an invalid value. Without this test it would convert to false
    // or an empty text instead of the default.
    if (!value.isValid())
        return fallback;
    switch (kind) {
    case Kind::Boolean:
        // The text step must come first: "false" is a non-empty text, which to_boolean alone would
        // count as true.
        return to_boolean(text_to_boolean(value));
    case Kind::Integer: {
        // Through text, so that a stored real such as 2.5 does not pass as a truncated integer.
        bool ok = false;
        // " 12 " gives 12, while "2.5", letters or a number too large for an int leave ok false
        // and give the fallback.
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? QVariant(number) : fallback;
    }
    case Kind::Real: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(number) ? QVariant(number) : fallback;
    }
    case Kind::Text:
        return value.toString();
    case Kind::ByteArray:
        return value.toByteArray();
    }
    return fallback;
}

} // namespace

SettingsMap::SettingsMap(std::initializer_list<Entry> entries) {
    for (const Entry &entry : entries)
        insert(entry.first, entry.second);
}

// A linear search, which keeps the entries in insertion order without a second index. The -1
// result is what value, contains and insert test for.
qsizetype SettingsMap::index_of(const QString &key) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first == key)
            return i;
    }
    return -1;
}

QVariant SettingsMap::value(const QString &key, const QVariant &fallback) const {
    const qsizetype i = index_of(key);
    return i < 0 ? fallback : entries_[i].second;
}

bool SettingsMap::contains(const QString &key) const {
    return index_of(key) >= 0;
}

void SettingsMap::insert(const QString &key, const QVariant &value) {
    const qsizetype i = index_of(key);
    if (i < 0)
        entries_.append({key, value});
    else
        entries_[i].second = value;
}

QStringList SettingsMap::keys() const {
    QStringList result;
    result.reserve(entries_.size());
    for (const Entry &entry : entries_)
        result.append(entry.first);
    return result;
}

AppSettings::AppSettings() : settings_path(FileManager::get_settings_path()) {
    // get_settings_path has already tried to create the folder, so a missing folder here means
    // that failed. `settings` then stays null, which switches this store to the memory map.
    if (QFileInfo(QFileInfo(settings_path).path()).isDir())
        settings = std::make_unique<QSettings>(settings_path, QSettings::IniFormat);
}

AppSettings::~AppSettings() = default;

QVariant AppSettings::read(const QString &key, const QVariant &default_value) const {
    if (settings)
        return settings->value(key, default_value);
    return memory_store().value(key, default_value);
}

void AppSettings::write(const QString &key, const QVariant &value) {
    if (settings) {
        settings->setValue(key, value);
        // Qt writes the file a moment later on its own; a write that failed then shows here.
        if (settings->status() == QSettings::AccessError)
            nuvra::SaveProblems::instance().report(settings_path,
                                                   QStringLiteral("the file cannot be written"));
    } else {
        memory_store().insert(key, value);
    }
}

void AppSettings::remove(const QString &key) {
    if (settings)
        settings->remove(key);
    else
        memory_store().remove(key);
}

void AppSettings::save_setting(const QString &key, const QVariant &value) {
    write(key, value);
}

void AppSettings::update_setting(const QString &key,
                                 const std::function<QVariant(const QVariant &)> &change) {
    if (!settings) {
        write(key, change(read(key, QVariant())));
        return;
    }
    const nuvra::DataFileLock lock(settings_path);
    // Reading the file again merges what other windows wrote with what this one has pending.
    settings->sync();
    write(key, change(read(key, QVariant())));
    sync();
}

bool AppSettings::sync() {
    if (!settings)
        return true;
    settings->sync();
    if (settings->status() != QSettings::AccessError)
        return true;
    nuvra::SaveProblems::instance().report(settings_path,
                                           QStringLiteral("the file cannot be written"));
    return false;
}

QVariant AppSettings::load_setting(const QString &key, const QVariant &default_value) const {
    // The conversion covers the default too, and a text setting that happens to hold "True" also
    // comes back as a boolean.
    return text_to_boolean(read(key, default_value));
}

SettingsMap AppSettings::get_all_settings() const {
    SettingsMap result;
    for (const settings_keys::Entry &entry : settings_keys::full_set()) {
        // Uses read rather than load_setting, so a key of kind Text that holds "true" remains
        // text.
        result.insert(entry.key,
                      to_kind(read(entry.key, QVariant()), entry.kind, entry.default_value));
    }
    return result;
}

void AppSettings::save_all_settings(const SettingsMap &values) {
    for (const SettingsMap::Entry &entry : values)
        save_setting(entry.first, entry.second);
}

void AppSettings::save_window_state(const QByteArray &geometry, const QByteArray &state) {
    write(settings_keys::window_geometry, geometry);
    write(settings_keys::window_state, state);
}

QPair<QByteArray, QByteArray> AppSettings::load_window_state() const {
    return {read(settings_keys::window_geometry, QVariant()).toByteArray(),
            read(settings_keys::window_state, QVariant()).toByteArray()};
}

void AppSettings::cleanup_old_settings() {
    for (const char *key : settings_keys::obsolete)
        remove(key);
}

bool AppSettings::reset_to_defaults() {
    if (settings) {
        // Writes still pending in the shared copy would otherwise be written back into a new file
        // by the next store that opens it.
        settings->sync();
    } else {
        memory_store().clear();
    }

    const QString positions_path = FileManager::get_positions_path();
    const QString choices_path = TrackChoiceStore::default_path();
    // The remembered track choices are deleted along with the settings and positions. A missing
    // file counts as done; the first one that cannot be deleted ends the reset, with those before
    // it already gone.
    for (const QString &path : {settings_path, positions_path, choices_path}) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return false;
    }

    // Re-opening makes Qt read the now missing file, which empties the copy every store shares.
    if (settings)
        settings = std::make_unique<QSettings>(settings_path, QSettings::IniFormat);
    return true;
}
