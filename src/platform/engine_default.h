#pragma once

#include <QString>

namespace nuvra {

// The media engine this platform plays with unless NUVRA_ENGINE names another: "gstreamer" where
// the desktop ships GStreamer, "qt" (Qt Multimedia's own engine) elsewhere.
QString default_media_engine();

} // namespace nuvra
