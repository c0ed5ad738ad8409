/*
 * Converts a horizontal drag into a clamped seek position and words the message for a seek; both
 * functions depend on their arguments alone.
 */
#include "media/seek_gesture.h"

#include <algorithm>
#include <cmath>

namespace nuvra {

std::optional<qint64> drag_seek_target(double dx, double threshold, qint64 position,
                                       qint64 duration, qint64 step) {
    // Written as a negated comparison so that a NaN distance also seeks nowhere.
    if (!(std::abs(dx) > threshold))
        return std::nullopt;
    // From 58000 with a step of 5000 and a duration of 60000, the sum 63000 is cut to 60000.
    if (dx > 0)
        return std::min(position + step, duration);
    return std::max(position - step, qint64(0));
}

QString seek_message_text(bool forward, qint64 seconds, bool arabic) {
    const QString n = QString::number(seconds);
    if (forward) {
        const QString text = arabic ? QStringLiteral(u"\u23E9 تقدم %1 ثانية").arg(n)
                                    : QStringLiteral(u"\u23E9 Forward %1s").arg(n);
        return QStringLiteral(u"\u27A1\uFE0F ") + text;
    }
    const QString text = arabic ? QStringLiteral(u"\u23EA تراجع %1 ثانية").arg(n)
                                : QStringLiteral(u"\u23EA Backward %1s").arg(n);
    return QStringLiteral(u"\u2B05\uFE0F ") + text;
}

} // namespace nuvra
