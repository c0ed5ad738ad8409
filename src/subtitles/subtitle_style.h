#pragma once

#include <QString>

namespace nuvra {

// "#rrggbb" (any number of leading "#") as its three components in decimal joined by ", ";
// anything else as "0, 0, 0". The subtitle band and the settings dialog's preview build their
// background colour from it.
QString hex_to_rgb(const QString &hex_color);

} // namespace nuvra
