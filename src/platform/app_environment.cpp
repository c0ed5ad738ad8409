/*
 * Locates the application folder and prints flushed lines; neither function keeps state.
 */
#include "platform/app_environment.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace nuvra {

QString app_base_path() {
    QString path;
    // applicationDirPath() needs the application object, so an earlier call gets the working
    // directory.
    if (QCoreApplication::instance())
        path = QCoreApplication::applicationDirPath();
    return path.isEmpty() ? QDir::currentPath() : path;
}

void print_line(const QString &line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace nuvra
