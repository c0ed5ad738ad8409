#include "media/time_input.h"

#include <QChar>
#include <QList>
#include <QStringList>
#include <QtNumeric>

#include <limits>

namespace nuvra {

namespace {

constexpr qint64 max_value = std::numeric_limits<qint64>::max();
constexpr qint64 min_value = std::numeric_limits<qint64>::min();

qint64 saturate(bool negative) {
    return negative ? min_value : max_value;
}

// One field as a whole number; none when it is not one. A value beyond the range of qint64 is
// saturated toward its sign.
std::optional<qint64> parse_field(const QString &field) {
    const QList<uint> code_points = field.toUcs4();
    qsizetype begin = 0;
    qsizetype end = code_points.size();
    while (begin < end && QChar::isSpace(char32_t(code_points[begin])))
        ++begin;
    while (end > begin && QChar::isSpace(char32_t(code_points[end - 1])))
        --end;

    bool negative = false;
    if (begin < end && (code_points[begin] == '+' || code_points[begin] == '-')) {
        negative = code_points[begin] == '-';
        ++begin;
    }
    if (begin == end)
        return std::nullopt;

    qint64 value = 0;
    bool overflow = false;
    for (qsizetype i = begin; i < end; ++i) {
        const char32_t code_point = char32_t(code_points[i]);
        if (!QChar::isDigit(code_point))
            return std::nullopt;
        const int digit = QChar::digitValue(code_point);
        if (overflow)
            continue;
        // Built toward the sign, so that the most negative value is reachable as well.
        overflow = qMulOverflow(value, qint64(10), &value) ||
                   (negative ? qSubOverflow(value, qint64(digit), &value)
                             : qAddOverflow(value, qint64(digit), &value));
    }
    if (overflow)
        return saturate(negative);
    return value;
}

// `value` * `factor` + `sum`, saturated on overflow.
qint64 add_scaled(qint64 sum, qint64 value, qint64 factor) {
    qint64 product = 0;
    if (qMulOverflow(value, factor, &product))
        return saturate((value < 0) != (factor < 0));
    qint64 result = 0;
    if (qAddOverflow(sum, product, &result))
        return saturate(product < 0);
    return result;
}

} // namespace

std::optional<qint64> parse_time_input(const QString &text) {
    const QStringList parts = text.split(':');
    if (parts.size() > 3)
        return std::nullopt;
    // Seconds last; each field before it counts sixty times the one after it.
    qint64 factor = 1000;
    qint64 total = 0;
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        const std::optional<qint64> value = parse_field(parts.at(i));
        if (!value)
            return std::nullopt;
        total = add_scaled(total, *value, factor);
        factor *= 60;
    }
    return total;
}

} // namespace nuvra
