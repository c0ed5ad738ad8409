#pragma once

#include <QString>

#include <optional>

namespace nuvra {

// Reads a typed time: "h:m:s", "m:s" or "s". Each field is a whole decimal number, possibly with
// white space around it and one leading "+" or "-", in the decimal digits of any script; fields
// are not limited one by one (minutes above 59 and negative fields are fine). Returns the total in
// milliseconds, or none when the text is not such a time (four or more fields, an empty field, a
// decimal point, letters). A total too large for the result is saturated, so it still lies
// outside any media's length.
std::optional<qint64> parse_time_input(const QString &text);

} // namespace nuvra
