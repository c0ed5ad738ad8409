#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>

class QSettings;

// Key-value pairs in a fixed order: the full set of settings as get_all_settings returns it, or a
// batch for save_all_settings. Setting a key that is already present replaces its value in place.
class SettingsMap {
public:
    using Entry = QPair<QString, QVariant>;

    SettingsMap() = default;
    SettingsMap(std::initializer_list<Entry> entries);

    // The value of `key`, or `fallback` when the key is not in the map.
    QVariant value(const QString &key, const QVariant &fallback = QVariant()) const;
    bool contains(const QString &key) const;
    void insert(const QString &key, const QVariant &value);
    QStringList keys() const;
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }

    QList<Entry>::const_iterator begin() const { return entries_.cbegin(); }
    QList<Entry>::const_iterator end() const { return entries_.cend(); }

    bool operator==(const SettingsMap &other) const { return entries_ == other.entries_; }
    bool operator!=(const SettingsMap &other) const { return !(*this == other); }

private:
    qsizetype index_of(const QString &key) const;

    QList<Entry> entries_;
};

// The settings store: a flat key-value store over "settings.ini" in the data folder, in Qt's INI
// format with every key at the top level. Any number of stores may exist at once; all of them see
// the same values at once, because Qt shares one in-memory copy of a settings file per process.
//
// When the data folder cannot be created the store keeps its values in memory instead, shared by
// every store of the process, so the player still works for the session.
class AppSettings {
public:
    AppSettings();
    ~AppSettings();
    AppSettings(const AppSettings &) = delete;
    AppSettings &operator=(const AppSettings &) = delete;

    // Stores a boolean, integer, real, text, list of texts or byte array. Qt writes the file soon
    // after; a write that failed is reported to SaveProblems at the next save.
    void save_setting(const QString &key, const QVariant &value);
    // Replaces the value of `key` by `change(value)`, where `value` is what the settings file
    // holds now (another window on the same data folder may have written it since this one read
    // it), and writes the file at once; the read and the write are done under a lock beside the
    // file. For values that windows add to, such as the recent-files list.
    void update_setting(const QString &key,
                        const std::function<QVariant(const QVariant &)> &change);
    // Writes what is still pending now. False, and reported to SaveProblems, when the file cannot
    // be written; the old file then stays as it was.
    bool sync();
    // The stored value of `key`, or `default_value` when the key is absent. A text that reads
    // "true" or "false" in any letter case comes back as a boolean; everything else as stored.
    QVariant load_setting(const QString &key, const QVariant &default_value = QVariant()) const;

    // The 24 settings of the full set in table order, each converted to its type. An absent key,
    // or a value that does not convert (letters or a fraction in an integer key), gives the
    // default.
    SettingsMap get_all_settings() const;
    // save_setting for every pair, in the map's order.
    void save_all_settings(const SettingsMap &settings);

    // Stores the main window's saveGeometry() and saveState() results.
    void save_window_state(const QByteArray &geometry, const QByteArray &state);
    // The stored geometry (first) and state (second), each empty when absent. The window passes
    // a non-empty one to restoreGeometry / restoreState and leaves itself as built otherwise.
    QPair<QByteArray, QByteArray> load_window_state() const;

    // Removes the keys that earlier versions wrote and nothing reads any more.
    void cleanup_old_settings();
    // Deletes the settings file and the positions file; afterwards every store of the process
    // reads as empty until something is written again. False when a file cannot be deleted.
    bool reset_to_defaults();

    const QString &settings_file() const { return settings_path; }
    // False when the values live in memory only, for want of a data folder.
    bool is_persistent() const { return settings != nullptr; }

private:
    QVariant read(const QString &key, const QVariant &default_value) const;
    void write(const QString &key, const QVariant &value);
    void remove(const QString &key);

    QString settings_path;
    std::unique_ptr<QSettings> settings; // null when the values live in memory only
};
