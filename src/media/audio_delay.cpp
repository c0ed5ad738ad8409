/*
 * Clamps an audio delay to at most max_ms either way.
 */
#include "media/audio_delay.h"

#include <algorithm>

namespace nuvra {

qint64 AudioDelay::bounded(qint64 ms) {
    return std::clamp(ms, -max_ms, max_ms);
}

} // namespace nuvra
