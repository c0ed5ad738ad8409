#pragma once

#include <QString>
#include <QStringList>

class SettingsMap;

namespace nuvra {

// The look of text subtitles the settings give: the band below the picture and the settings'
// preview show it.
struct BandStyle {
    QString font_family = QStringLiteral("Arial");
    QString font_style = QStringLiteral("Normal");  // "Normal" or "Italic"
    QString font_weight = QStringLiteral("Normal"); // "Bold" is bold, anything else normal
    int font_size = 20;                             // pixels
    QString text_color = QStringLiteral("#FFFFFF");
    QString background_color = QStringLiteral("#000000");
    int background_opacity = 100; // percent

    // The style of `values`, which hold the subtitle keys of the settings.
    static BandStyle from_settings(const SettingsMap &values);
};

// The style sheet of a label showing `style` at `font_px` pixels, followed by the holder's own
// `holder_lines` ("border-radius: 5px").
QString band_style_sheet(const BandStyle &style, int font_px, const QStringList &holder_lines);

// "#rrggbb" (any number of leading "#") as its three components in decimal joined by ", ";
// anything else as "0, 0, 0". The subtitle band and the settings dialog's preview build their
// background colour from it.
QString hex_to_rgb(const QString &hex_color);

} // namespace nuvra
