#pragma once

#include <QString>

namespace nuvra {

// The folder that holds the running executable, where the data files ("languages", "images",
// "icon.ico", "icon.png") are installed; the current working directory when it is unknown.
QString app_base_path();

// Writes one line to standard output and flushes it, for failures the user need not see.
void print_line(const QString &line);

} // namespace nuvra
