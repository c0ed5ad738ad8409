#pragma once

// Runs an action with the process's standard output sent to a temporary file, and answers the
// lines it wrote, so tests can check the one-line messages the readers print.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>

#ifdef _WIN32
#include <io.h>
#define NUVRA_DUP _dup
#define NUVRA_DUP2 _dup2
#define NUVRA_CLOSE _close
#define NUVRA_FILENO _fileno
#else
#include <unistd.h>
#define NUVRA_DUP dup
#define NUVRA_DUP2 dup2
#define NUVRA_CLOSE close
#define NUVRA_FILENO fileno
#endif

namespace nuvra::test {

inline QStringList capture_stdout(const std::function<void()> &action) {
    QTemporaryFile file;
    if (!file.open())
        return {QStringLiteral("<no temporary file>")};
    std::fflush(stdout);
    const int out = NUVRA_FILENO(stdout);
    const int saved = NUVRA_DUP(out);
    NUVRA_DUP2(int(file.handle()), out);
    action();
    std::fflush(stdout);
    NUVRA_DUP2(saved, out);
    NUVRA_CLOSE(saved);

    QFile written(file.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable capture>")};
    QStringList lines = QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace nuvra::test
