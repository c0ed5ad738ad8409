// The player as src/main.cpp starts it, with the benchmark probe attached (probe.h). Everything up
// to `window.show()` is main.cpp's own sequence; the probe only watches, and pauses and closes the
// window when bench_runner asks.
// Usage: bench_player FILE   (run by bench_runner, with a temporary HOME)

#include "platform/app_environment.h"
#include "player/media_player.h"

#include "probe.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPushButton>
#include <QTest>
#include <QVideoWidget>

int main(int argc, char *argv[]) {
    if (!bench::home_is_temporary())
        return 2;

    QApplication app(argc, argv);
    QApplication::setApplicationName("Nuvra Media Player");
    QApplication::setApplicationVersion("1.0.0");
    QGuiApplication::setDesktopFileName("org.nuvra.MediaPlayer");

    const QString icon_path = QDir(nuvra::app_base_path()).filePath("icon.ico");
    if (QFileInfo::exists(icon_path))
        QApplication::setWindowIcon(QIcon(icon_path));

    // The first argument is the file to open, taken as given; further arguments are ignored.
    const QStringList arguments = QApplication::arguments();
    const QString file_to_open = arguments.size() > 1 ? arguments.at(1) : QString();

    MediaPlayer window(file_to_open);
    bench::Probe probe({&window, window.video_widget->videoSink(),
                        [&window](const QByteArray &way) {
                            // As a user pauses: a key press through the window's shortcuts, or a
                            // click on the play button.
                            if (way == "space") {
                                // Shortcuts answer keys only in the active window.
                                window.activateWindow();
                                (void)QTest::qWaitForWindowActive(&window, 2000);
                                QWidget *focus = QApplication::focusWidget();
                                QTest::keyClick(focus ? focus : &window, Qt::Key_Space);
                            } else {
                                window.play_btn->click();
                            }
                        },
                        [&window] { window.close(); }});
    QObject::connect(window.engine.get(), &nuvra::MediaEngine::position_changed, &probe,
                     [&probe](qint64 position) { probe.engine_report("position", position); });
    QObject::connect(
        window.engine.get(), &nuvra::MediaEngine::state_changed, &probe,
        [&probe](nuvra::MediaEngine::State state) { probe.engine_report("state", int(state)); });
    window.show();
    return app.exec();
}
