#include "platform/app_environment.h"
#include "player/media_player.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Nuvra Media Player");
    QApplication::setApplicationVersion(NUVRA_VERSION);
    QGuiApplication::setDesktopFileName("org.nuvra.MediaPlayer");

    const QString icon_path = QDir(nuvra::app_base_path()).filePath("icon.ico");
    if (QFileInfo::exists(icon_path))
        QApplication::setWindowIcon(QIcon(icon_path));

    // The first argument is the file to open, taken as given; further arguments are ignored.
    const QStringList arguments = QApplication::arguments();
    const QString file_to_open = arguments.size() > 1 ? arguments.at(1) : QString();

    MediaPlayer window(file_to_open);
    window.show();
    return app.exec();
}
