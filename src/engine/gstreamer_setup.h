#pragma once

namespace nuvra::gst {

// Initialises GStreamer once for the process (the engine and the seek bar's preview both call
// it), after making sure that liborc, which compiles code for GStreamer's elements (volume,
// audio conversion) into a file it maps, does not place that file where it cannot be written.
void init();

// True when a file of `bytes` can be given its space in `folder` (the folder liborc would use).
bool folder_has_room(const char *folder, long bytes);

} // namespace nuvra::gst
