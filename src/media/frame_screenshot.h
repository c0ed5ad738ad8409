#pragma once

#include <QImage>
#include <QString>

// Saving the picture on screen as a PNG file named after the media and the moment:
// "<media name>_<hh-mm-ss.mmm>.png", never over an existing file.
namespace nuvra {

// "01-02-03.004" for 1 h 2 min 3.004 s.
QString screenshot_time_text(qint64 position_ms);
// The file name for the media at `media_path` (a local path or a stream) at `position_ms`,
// with characters that file names cannot hold replaced by "_". `copy` 1 is the plain name,
// 2 and on add " (2)", " (3)", ... before the suffix.
QString screenshot_file_name(const QString &media_path, qint64 position_ms, int copy = 1);

struct SavedScreenshot {
    bool ok = false;
    QString path;  // the file written
    QString error; // why nothing was written
};

// Writes `image` into `folder` (created when missing) under the first free name.
SavedScreenshot save_screenshot(const QImage &image, const QString &folder,
                                const QString &media_path, qint64 position_ms);

} // namespace nuvra
