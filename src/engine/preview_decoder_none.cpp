#include "engine/frame_previewer.h"

// Platforms without GStreamer make no seek-bar pictures.
std::unique_ptr<nuvra::PreviewDecoder> nuvra::create_preview_decoder() {
    return nullptr;
}
