// The positions-file reader on arbitrary bytes: Qt's JSON check, then the member scan that keeps
// the file's order. Every path it accepts must be found again with its position.

#include "storage/playback_position_manager.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PositionMap positions = PlaybackPositionManager::parse_positions(bytes);
    for (const PositionMap::Entry &entry : positions) {
        if (!positions.contains(entry.first) || positions.value(entry.first, -1) != entry.second)
            std::abort();
    }
    return 0;
}
