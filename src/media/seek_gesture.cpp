/*
 * Turns a horizontal drag on the video into a bounded seek position, and builds the message for
 * such a seek.
 */
#include "media/seek_gesture.h"

#include <algorithm>
#include <cmath>

namespace nuvra {

std::optional<qint64> drag_seek_target(double dx, double threshold, qint64 position,
                                       qint64 duration, qint64 step) {
    // The negated comparison also stops a NaN distance here, which dx <= threshold would let
    // through.
    if (!(std::abs(dx) > threshold))
        return std::nullopt;
    if (dx > 0)
        return std::min(position + step, duration);
    return std::max(position - step, qint64(0));
}

QString seek_message_text(bool forward, qint64 seconds, const QString &words) {
    const QString symbols =
        forward ? QStringLiteral(u"\u27A1\uFE0F \u23E9 ") : QStringLiteral(u"\u2B05\uFE0F \u23EA ");
    return symbols + words.arg(seconds);
}

} // namespace nuvra
