#include "platform/app_environment.h"
#include "platform/command_line.h"
#include "player/media_player.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

namespace {

// Prints what --help and --version ask for; false when the command line asks for neither.
bool answer_without_window(const nuvra::CommandLine &command, const QString &program) {
    QString text;
    if (command.action == nuvra::CommandLine::Action::Help)
        text = nuvra::command_line_usage(program);
    else if (command.action == nuvra::CommandLine::Action::Version)
        text = QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion() +
               "\n";
    else
        return false;
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication::setApplicationName("Nuvra Media Player");
    QApplication::setApplicationVersion(NUVRA_VERSION);
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();

    // --help and --version need no display: answered before the application connects to one.
    QStringList raw_arguments;
    for (int i = 0; i < argc; ++i)
        raw_arguments.append(QString::fromLocal8Bit(argv[i]));
    if (answer_without_window(nuvra::parse_command_line(raw_arguments), program))
        return 0;

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName("org.nuvra.MediaPlayer");

    // Qt's own options are gone from the arguments now; anything else unknown is an error.
    const nuvra::CommandLine command = nuvra::parse_command_line(QApplication::arguments());
    if (answer_without_window(command, program))
        return 0;
    if (command.action == nuvra::CommandLine::Action::Error) {
        std::fputs((program + ": " + command.error + "\n").toLocal8Bit().constData(), stderr);
        return 2;
    }

    if (MediaPlayer::hand_over_to_running_window(command.paths))
        return 0;

    const QString icon_path = QDir(nuvra::app_base_path()).filePath("icon.ico");
    if (QFileInfo::exists(icon_path))
        QApplication::setWindowIcon(QIcon(icon_path));

    // Several paths become one playlist; a missing path is ignored as if it had not been given.
    MediaPlayer window(nuvra::absolute_paths(command.paths));
    window.show();
    return app.exec();
}
