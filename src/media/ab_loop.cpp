/*
 * Keeps the loop as two positions with -1 for unset, and press() picks its step from which of them
 * are set.
 */
#include "media/ab_loop.h"

namespace nuvra {

AbLoop::Step AbLoop::press(qint64 position_ms) {
    position_ms = qMax<qint64>(0, position_ms);
    if (is_running()) {
        clear();
        return Step::Cleared;
    }
    if (!has_a()) {
        a_ms_ = position_ms;
        return Step::ASet;
    }
    // With A at 1000, a press at 850 is 150 ms away and leaves A waiting.
    if (qAbs(position_ms - a_ms_) < minimum_length_ms)
        return Step::Ignored;
    b_ms_ = qMax(a_ms_, position_ms);
    a_ms_ = qMin(a_ms_, position_ms);
    return Step::Running;
}

void AbLoop::clear() {
    a_ms_ = -1;
    b_ms_ = -1;
}

qint64 AbLoop::jump_target(qint64 position_ms) const {
    return is_running() && position_ms >= b_ms_ ? a_ms_ : -1;
}

} // namespace nuvra
