/*
 * Converts a hex colour to decimal text, two digits at a time, and falls back to black as soon as
 * the length or a digit is wrong, so callers get three components whatever the input.
 */
#include "subtitles/subtitle_style.h"

#include <QStringList>

namespace {

int hex_digit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

namespace nuvra {

QString hex_to_rgb(const QString &hex_color) {
    qsizetype first = 0;
    while (first < hex_color.size() && hex_color[first] == QLatin1Char('#'))
        ++first;
    const QStringView digits = QStringView(hex_color).mid(first);
    // Exactly six digits also keeps digits[i + 1] in range below.
    if (digits.size() != 6)
        return QStringLiteral("0, 0, 0");
    QStringList components;
    for (qsizetype i = 0; i < 6; i += 2) {
        const int high = hex_digit(digits[i]);
        const int low = hex_digit(digits[i + 1]);
        if (high < 0 || low < 0)
            return QStringLiteral("0, 0, 0");
        // "f8" gives 15 * 16 + 8 = 248.
        components << QString::number(high * 16 + low);
    }
    return components.join(QStringLiteral(", "));
}

} // namespace nuvra
