#include "storage/data_file.h"

#include "platform/app_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <filesystem>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace nuvra {

namespace {

FileWriter &test_writer() {
    static FileWriter writer;
    return writer;
}

bool write_through_save_file(const QString &path, const QByteArray &bytes, QString *error) {
    QSaveFile file(path);
    const auto fail = [&] {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return fail();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Lock files last no longer than a write: one older than this is left over from a window that
// hung, and may be taken over.
constexpr int stale_lock_ms = 10000;

} // namespace

bool write_file_safely(const QString &path, const QByteArray &bytes, QString *error) {
    if (test_writer())
        return test_writer()(path, bytes, error);
    return write_through_save_file(path, bytes, error);
}

FileStamp stamp_of(const QString &path) {
#ifdef Q_OS_UNIX
    // With the file's inode: every rewrite renames a new file over the old one, so two versions
    // written within one tick of the clock, of the same size, still differ.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {true, qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            quint64(status.st_ino)};
#else
    std::error_code error;
    const std::filesystem::path file = QFile::encodeName(path).toStdString();
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return {};
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return {};
    return {true, qint64(size),
            qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch())
                       .count()),
            0};
#endif
}

void keep_damaged_copy(const QString &path) {
    const QString copy = path + QStringLiteral(".bak");
    QFile::remove(copy);
    if (QFile::copy(path, copy))
        print_line(QStringLiteral("%1 was damaged; what it held is kept in %2")
                       .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy)));
}

void set_file_writer_for_tests(FileWriter writer) {
    test_writer() = std::move(writer);
}

DataFileLock::DataFileLock(const QString &data_file) : lock_(data_file + ".merge.lock") {
    lock_.setStaleLockTime(stale_lock_ms);
    locked_ = lock_.tryLock(lock_wait_ms);
}

SaveProblems &SaveProblems::instance() {
    static SaveProblems problems;
    return problems;
}

void SaveProblems::report(const QString &file, const QString &reason) {
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    // One line for each file, not one for each of its failed saves.
    if (!logged_.contains(file)) {
        logged_.insert(file);
        print_line(
            QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(file), reason));
    }
    if (has_failed())
        return;
    folder_ = folder;
    reason_ = reason;
    emit first_failure(folder_, reason_);
}

void SaveProblems::report_unusable_folder(const QString &folder) {
    if (has_failed())
        return;
    folder_ = QDir::toNativeSeparators(folder);
    reason_ = QStringLiteral("the folder cannot be created");
    emit first_failure(folder_, reason_);
}

void SaveProblems::clear() {
    logged_.clear();
    folder_.clear();
    reason_.clear();
}

} // namespace nuvra
