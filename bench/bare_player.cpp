// The floor of the comparisons: a bare window of the media engine's own parts, a QMediaPlayer with
// a QAudioOutput and a QVideoWidget, that plays the file given on the command line, with the same
// benchmark probe as the player (probe.h). The window has the player's starting size; the Space
// key pauses it, and so does the probe's "button", which it does not have.
// Usage: bench_bare FILE   (run by bench_runner, with a temporary HOME)

#include "probe.h"

#include <QApplication>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QShortcut>
#include <QTest>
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

    QShortcut space(QKeySequence(Qt::Key_Space), &window);
    QObject::connect(&space, &QShortcut::activated, &player, &QMediaPlayer::pause);

    bench::Probe probe({&window, window.videoSink(),
                        [&window, &player](const QByteArray &way) {
                            if (way == "space") {
                                // Shortcuts answer keys only in the active window.
                                window.activateWindow();
                                (void)QTest::qWaitForWindowActive(&window, 2000);
                                QTest::keyClick(&window, Qt::Key_Space);
                            } else {
                                player.pause();
                            }
                        },
                        [&window] { window.close(); }});
    QObject::connect(&player, &QMediaPlayer::positionChanged, &probe,
                     [&probe](qint64 position) { probe.engine_report("position", position); });
    QObject::connect(
        &player, &QMediaPlayer::playbackStateChanged, &probe,
        [&probe](QMediaPlayer::PlaybackState state) { probe.engine_report("state", int(state)); });
    window.show();
    player.setSource(QUrl::fromLocalFile(arguments.at(1)));
    player.play();
    return app.exec();
}
