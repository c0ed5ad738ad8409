#pragma once

#include <QString>
#include <QStringList>

// What the player's command line asks for. Qt's own options (-platform, -style, ...) are taken
// out by the application object before the player reads what is left.
namespace nuvra {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // The media, playlist, subtitle files and folders to open, in the order given, unchanged.
    QStringList paths;
    // For Error: the one line that says what was wrong.
    QString error;
};

// Reads `arguments` (the program's own name first). "--help"/"-h" and "--version"/"-v" stop the
// reading; "--" makes every later argument a path, also one that starts with "-"; any other
// argument that starts with "-" (a lone "-" aside) is an unknown option.
CommandLine parse_command_line(const QStringList &arguments);

// The paths as the window opens them: a file or folder named relative to the folder the player was
// started in becomes absolute (the engine opens file URLs, and the recent files and positions must
// name the same file wherever the player starts next); a stream's address stays as it is.
QStringList absolute_paths(const QStringList &paths);

// The text printed by --help, for the program named `program`.
QString command_line_usage(const QString &program);

} // namespace nuvra
