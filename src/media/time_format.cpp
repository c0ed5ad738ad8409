/*
 * Formats millisecond counts as clock times and signed delays.
 */
#include "media/time_format.h"

namespace nuvra {

QString format_time(qint64 milliseconds) {
    // Whole units, rounding down like the engine's own position reports.
    const qint64 seconds = milliseconds / 1000;
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const auto two = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QChar('0'));
    };
    // 3725000 ms is 3725 s, 62 min and 1 h, giving "01:02:05"; below an hour the minutes need no
    // remainder.
    if (hours > 0)
        return two(hours) + ":" + two(minutes % 60) + ":" + two(seconds % 60);
    return two(minutes) + ":" + two(seconds % 60);
}

QString format_delay(qint64 milliseconds) {
    QString text = QString::number(double(milliseconds) / 1000.0, 'f', 1);
    // number() already writes a minus sign, so only the plus is added.
    if (milliseconds > 0)
        text.prepend(QLatin1Char('+'));
    return text;
}

} // namespace nuvra
