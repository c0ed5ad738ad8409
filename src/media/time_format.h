#pragma once

#include <QString>

namespace nuvra {

// "mm:ss", or "h:mm:ss" from one hour on (hours at least two digits, never capped).
QString format_time(qint64 milliseconds);

} // namespace nuvra
