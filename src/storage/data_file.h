#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

// Writing the player's data files (settings, positions, track choices, saved playlists) so that
// a write that fails never costs the user what the file held before, and so that two windows on
// one data folder can each re-read and merge before they write.
namespace nuvra {

// Writes `bytes` as the whole file at `path` through a temporary file renamed over it. Every
// step is checked: a write, flush or rename that fails leaves the old file as it was, and the
// reason goes to `error`. (QSaveFile buffers a small write, and when the flush inside commit()
// fails, commit() still renames the empty temporary file over the old one: the flush is done and
// checked here first.)
bool write_file_safely(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// What tells one version of a file from the next: its size, modification time and (where the
// system has one) file number. A store compares the stamp of the file with the one it
// last read or wrote, and reads the file again only when another window has written it since.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modified_ns = 0;
    quint64 file_number = 0;
    bool operator==(const FileStamp &other) const {
        return exists == other.exists && size == other.size && modified_ns == other.modified_ns &&
               file_number == other.file_number;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};
FileStamp stamp_of(const QString &path);

// Copies a data file that could not be read whole to "<file>.bak" (replacing an older copy),
// since its next rewrite replaces it, and says so on standard output.
void keep_damaged_copy(const QString &path);

// Replaces the way write_file_safely writes, for tests that make a write fail; an empty
// function restores the real one.
using FileWriter = std::function<bool(const QString &path, const QByteArray &bytes, QString *)>;
void set_file_writer_for_tests(FileWriter writer);

// A lock beside a data file ("<file>.merge.lock") held while a store re-reads, merges and
// rewrites it, so that two windows never interleave their read and write. It is waited for no
// longer than `lock_wait_ms`: a window that cannot have it in time goes on without it (its
// write is still safe, only the merge may miss the other's latest entry). A lock left by a
// program that has ended is taken over at once.
class DataFileLock {
public:
    static constexpr int lock_wait_ms = 50;

    explicit DataFileLock(const QString &data_file);
    bool is_locked() const { return locked_; }

private:
    QLockFile lock_;
    bool locked_ = false;
};

// The first failure to save a data file in this session, for the window to tell the user once.
// Any number of failures may be reported; only the first is announced.
class SaveProblems : public QObject {
    Q_OBJECT

public:
    static SaveProblems &instance();

    // Records that `file` could not be written for `reason`.
    void report(const QString &file, const QString &reason);
    // The same for a data folder that cannot be made, whose caller has said so already.
    void report_unusable_folder(const QString &folder);
    bool has_failed() const { return !folder_.isEmpty(); }
    // The folder of the first file that failed, in native separators, and why.
    QString folder() const { return folder_; }
    QString reason() const { return reason_; }
    // Forgets the failure (for tests).
    void clear();

signals:
    void first_failure(const QString &folder, const QString &reason);

private:
    QString folder_;
    QString reason_;
    QSet<QString> logged_;
};

} // namespace nuvra
