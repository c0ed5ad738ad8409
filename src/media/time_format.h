#pragma once

#include <QString>

namespace nuvra {

// "mm:ss", or "h:mm:ss" from one hour on (hours at least two digits, never capped).
QString format_time(qint64 milliseconds);

// A delay in seconds with one decimal and its sign, for the delay messages: "+0.1", "-1.5", "0.0".
QString format_delay(qint64 milliseconds);

} // namespace nuvra
