/*
 * Builds both data file paths on one folder query, so asking for either path also tries to create
 * the folder and may report a failure.
 */
#include "storage/file_manager.h"

#include "platform/app_environment.h"
#include "storage/data_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether the current run of failures to create the data folder has been reported.
bool failure_reported = false;

QString data_folder() {
    return QDir(QDir::homePath()).filePath("Documents/NuvraMediaPlayer");
}

bool ensure_folder(const QString &path) {
    // A link to a folder passes; a plain file of that name does not, and then mkpath fails too.
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

} // namespace

QString FileManager::get_app_data_path() {
    const QString path = data_folder();
    if (ensure_folder(path)) {
        failure_reported = false;
    } else if (!failure_reported) {
        failure_reported = true;
        nuvra::print_line(QString("Error creating data folder: cannot create %1; settings and "
                                  "positions are kept in memory only and will not be saved")
                              .arg(QDir::toNativeSeparators(path)));
        nuvra::SaveProblems::instance().report_unusable_folder(path);
    }
    // Returned even when the folder could not be made, so a caller cannot tell failure from the
    // path and must expect opening files there to fail.
    return path;
}

QString FileManager::get_settings_path() {
    return QDir(get_app_data_path()).filePath("settings.ini");
}

QString FileManager::get_positions_path() {
    return QDir(get_app_data_path()).filePath("playback_positions.json");
}
