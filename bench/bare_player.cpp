// The floor of the comparisons: a bare window of the media engine's own parts, a QMediaPlayer with
// a QAudioOutput and a QVideoWidget, that plays the file given on the command line, with the same
// benchmark probe as the player (probe.h). The window has the player's starting size.
// With --idle-timers it also runs the two timers that the player's window keeps running while
// paused: a 200 ms one that reads the pointer's position every third tick, as the pointer poll
// does, and a 100 ms one that does nothing. That is the floor of the paused figures for a window
// that has those timers at all.
// Usage: bench_bare FILE [--idle-timers]   (run by bench_runner, with a temporary HOME)

#include "probe.h"

#include <QApplication>
#include <QAudioOutput>
#include <QCursor>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

int main(int argc, char *argv[]) {
    if (!bench::home_is_temporary())
        return 2;

    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return 2;

    QVideoWidget window;
    window.resize(716, 500);
    QMediaPlayer player;
    QAudioOutput audio;
    player.setAudioOutput(&audio);
    player.setVideoOutput(&window);

    QTimer mouse_move_timer;
    QTimer update_timer;
    int ticks = 0;
    if (arguments.size() > 2 && arguments.at(2) == QLatin1String("--idle-timers")) {
        QObject::connect(&mouse_move_timer, &QTimer::timeout, [&ticks] {
            if (++ticks % 3 == 0)
                (void)QCursor::pos();
        });
        QObject::connect(&update_timer, &QTimer::timeout, [] {});
        mouse_move_timer.start(200);
        update_timer.start(100);
    }

    bench::Probe probe({&window, window.videoSink(), &player, [&player] { player.pause(); },
                        [&window] { window.close(); }});
    window.show();
    player.setSource(QUrl::fromLocalFile(arguments.at(1)));
    player.play();
    return app.exec();
}
