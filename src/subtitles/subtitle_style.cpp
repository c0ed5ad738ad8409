/*
 * Turns the stored subtitle settings into a Qt style sheet for a label. The settings map is first
 * copied into a plain style value, which is then written out as one QLabel rule, with the
 * background's hex colour rewritten as decimal components so that an alpha can follow them.
 * Nothing is kept between calls.
 */
#include "subtitles/subtitle_style.h"

#include "storage/app_settings.h"
#include "storage/settings_keys.h"

#include <QStringList>

namespace {

// Returns -1 for anything but an ASCII hex digit, so the caller can tell a bad character from the
// digit 0.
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
    // The length is checked before the loop, which reads digits in pairs up to index 5; short
    // forms such as "#FFF" end here as black.
    if (digits.size() != 6)
        return QStringLiteral("0, 0, 0");
    QStringList components;
    for (qsizetype i = 0; i < 6; i += 2) {
        const int high = hex_digit(digits[i]);
        const int low = hex_digit(digits[i + 1]);
        if (high < 0 || low < 0)
            return QStringLiteral("0, 0, 0");
        // "#1E90FF" gives 1 * 16 + 14 = 30, then 144 and 255: "30, 144, 255".
        components << QString::number(high * 16 + low);
    }
    return components.join(QStringLiteral(", "));
}

// Every field is assigned from `values`, so the defaults of BandStyle do not survive here.
BandStyle BandStyle::from_settings(const SettingsMap &values) {
    BandStyle style;
    style.font_family = values.value(settings_keys::subtitle_font_family).toString();
    style.font_style = values.value(settings_keys::subtitle_font_style).toString();
    style.font_weight = values.value(settings_keys::subtitle_font_weight).toString();
    style.font_size = values.value(settings_keys::subtitle_font_size).toInt();
    style.text_color = values.value(settings_keys::subtitle_text_color).toString();
    style.background_color = values.value(settings_keys::subtitle_bg_color).toString();
    style.background_opacity = values.value(settings_keys::subtitle_bg_opacity).toInt();
    return style;
}

// The size comes from `font_px` alone; `style.font_size` is not read.
QString band_style_sheet(const BandStyle &style, int font_px, const QStringList &holder_lines) {
    // Truncated, so full opacity is 254.
    const int alpha = static_cast<int>(style.background_opacity * 2.55);
    const QString weight = style.font_weight == QLatin1String("Bold") ? QStringLiteral("bold")
                                                                      : QStringLiteral("normal");
    const QStringList properties =
        QStringList{
            QStringLiteral("color: ") + style.text_color,
            QStringLiteral("font-family: \"") + style.font_family + QLatin1Char('"'),
            QStringLiteral("font-size: ") + QString::number(font_px) + QStringLiteral("px"),
            QStringLiteral("font-style: ") + style.font_style.toLower(),
            QStringLiteral("font-weight: ") + weight,
            QStringLiteral("padding: 8px"),
            QStringLiteral("background-color: rgba(") + hex_to_rgb(style.background_color) +
                QStringLiteral(", ") + QString::number(alpha) + QLatin1Char(')'),
        } +
        holder_lines;
    // The join puts semicolons only between properties and the tail closes the last one, so holder
    // lines come without their own.
    return QStringLiteral("QLabel {\n    ") + properties.join(QStringLiteral(";\n    ")) +
           QStringLiteral(";\n}");
}

} // namespace nuvra
