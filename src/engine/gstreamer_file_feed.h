#pragma once

#include <QString>

#include <gst/gst.h>

namespace nuvra::gst {

// Feeds playbin3's "appsrc://" source from a local file, from byte `start` on: what comes before
// it (noise the type finder cannot see past) never reaches the pipeline. The source can seek
// anywhere in the rest; it reads on GStreamer's own threads.
void feed_from_file(GstElement *appsrc, const QString &path, qint64 start);

} // namespace nuvra::gst
