#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The rules of the recent-files list: which paths name the same file, how a new file enters the
// list, how the stored value is read back and which entries the menu may still offer.
namespace recent_files {

// Entries kept in the settings file, and entries shown in the menu.
inline constexpr int max_kept = 20;
inline constexpr int max_shown = 10;

// How paths are compared: letter case and "\" against "/" count only under Windows rules.
enum class PathRules { Posix, Windows };

// The rules of the system the player runs on.
PathRules native_rules();

// The form two paths are compared in: absolute against the working directory, cleaned of "."
// and ".." parts and doubled separators; under Windows rules also with "/" separators only and
// in lower case.
// A stream is compared by its address without credentials.
QString comparison_key(const QString &path, PathRules rules = native_rules());

// True when `a` and `b` name the same file by the rules above.
bool same_file(const QString &a, const QString &b, PathRules rules = native_rules());

// The stored `recent_files` value as a list. A list is taken unchanged; a single text is a list of
// one entry (an empty text none); anything else, no value included, is an empty list.
QStringList from_stored(const QVariant &stored);

// `list` with `path` put in front, unchanged (a stream without its credentials), after every
// entry naming the same file was removed; at most `max_kept` entries.
QStringList with_added(const QStringList &list, const QString &path,
                       PathRules rules = native_rules());

// What the menu may offer of a stored value, and whether the store must be told.
struct Pruned {
    QStringList kept;        // the entries whose file exists, in order
    bool write_back = false; // a stored list lost entries: store `kept`
};

// Drops the entries that no longer exist on disk. A single stored text that no longer exists is
// simply not offered; there is no list to write back then.
Pruned prune(const QVariant &stored);

// The menu text of an entry: the file name without its folder (the last part of a stream's
// address), with "&" doubled so that the menu shows it as it is instead of taking it for a
// mnemonic.
QString menu_text(const QString &path);

} // namespace recent_files
