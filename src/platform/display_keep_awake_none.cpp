/*
 * Supplies a null backend, so callers must check before use.
 */
#include "platform/display_keep_awake.h"

namespace nuvra {

std::unique_ptr<DisplayKeepAwake> create_display_keep_awake() {
    return nullptr;
}

} // namespace nuvra
