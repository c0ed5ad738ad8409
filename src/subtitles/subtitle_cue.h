#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <limits>

// One timed subtitle: from `start` to `end`, both in milliseconds of media time and both inclusive,
// with its lines separated by line feeds and any markup left in place.
struct SubtitleCue {
    qint64 start = 0;
    qint64 end = 0;
    QString text;

    bool operator==(const SubtitleCue &other) const {
        return start == other.start && end == other.end && text == other.text;
    }
    bool operator!=(const SubtitleCue &other) const { return !(*this == other); }
};

using SubtitleCueList = QList<SubtitleCue>;

namespace nuvra {

// The end of a cue that lasts until the media ends (a TTML paragraph without an end): later than
// any position.
inline constexpr qint64 cue_open_end = std::numeric_limits<qint64>::max();

// A reader given a flag checks it as it goes and gives up, with whatever it has, once the flag is
// false: the worker's way to drop a parse nobody waits for any more.
inline bool parse_abandoned(const std::atomic<bool> *keep_reading) {
    return keep_reading && !keep_reading->load(std::memory_order_relaxed);
}

} // namespace nuvra
