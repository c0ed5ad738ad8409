/*
 * Makes GStreamer the default engine wherever this file is built.
 */
#include "platform/engine_default.h"

QString nuvra::default_media_engine() {
    return QStringLiteral("gstreamer");
}
