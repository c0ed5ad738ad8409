#pragma once

#include "engine/media_engine.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace nuvra {

// What the media-information box tells about the current media: the file's record
// (MediaUtils::get_media_info), and what the engine knows of it.
struct MediaDetails {
    QMap<QString, QString> file;
    qint64 size_bytes = -1; // -1 when not a readable file (a stream)
    qint64 duration_ms = 0; // 0 when unknown
    EngineStreamInfo streams;
    QVariantMap tags;
};

// The box's lines after its heading and the empty line: "<caption> <value>" for the name, path,
// size, extension and duration, then every figure and tag that is known. `text` gives the
// interface text of a key in the user's language. In a right-to-left interface each value is a
// left-to-right isolate, so that a path keeps its leading slash and "1.50 KB" its order.
QStringList media_detail_lines(const MediaDetails &details,
                               const std::function<QString(const char *key)> &text,
                               bool right_to_left = false);

} // namespace nuvra
