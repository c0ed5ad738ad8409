#pragma once

#include <QtGlobal>

#include <limits>
#include <optional>

namespace nuvra {

// a × b + c in 64 bits, or no value when any step leaves the range, so that absurd times in a
// subtitle file read as unreadable instead of wrapping around.
inline std::optional<qint64> multiply_add(qint64 a, qint64 b, qint64 c) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qint64 product = 0;
    if (a != 0 && b != 0) {
        if (a > 0 ? (b > 0 ? a > max / b : b < min / a) : (b > 0 ? a < min / b : a < max / b))
            return std::nullopt;
        product = a * b;
    }
    if ((c > 0 && product > max - c) || (c < 0 && product < min - c))
        return std::nullopt;
    return product + c;
}

} // namespace nuvra
