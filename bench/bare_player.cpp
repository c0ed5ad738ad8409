// The floor of the comparisons: a bare window of the media engine's own parts, a QMediaPlayer with
// a QAudioOutput and a QVideoWidget, that plays the file given on the command line, with the same
// benchmark probe as the player (probe.h). The window has the player's starting size; the Space
// key pauses it, and so does the probe's "button", which it does not have. The probe's "next" sets
// the next file of the file's folder (by name) as the source and plays it, as a program that plays
// a folder does; "open URL" does the same with the URL.
// Usage: bench_bare FILE   (run by bench_runner, with a temporary HOME)

#include "probe.h"

#include <QApplication>
#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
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

    // The files of the folder by name, for "next".
    const QFileInfo file(arguments.at(1));
    const QStringList folder = file.dir().entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    qsizetype current = folder.indexOf(file.fileName());

    bench::Probe::Hooks hooks;
    hooks.window = &window;
    hooks.sink = window.videoSink();
    hooks.pause = [&window, &player](const QByteArray &way) {
        if (way == "space") {
            // Shortcuts answer keys only in the active window.
            window.activateWindow();
            (void)QTest::qWaitForWindowActive(&window, 2000);
            QTest::keyClick(&window, Qt::Key_Space);
        } else {
            player.pause();
        }
    };
    hooks.quit = [&window] { window.close(); };
    hooks.fullscreen = [&window] { window.showFullScreen(); };
    hooks.next = [&] {
        if (current < 0 || current + 1 >= folder.size())
            return;
        player.setSource(QUrl::fromLocalFile(file.dir().filePath(folder.at(++current))));
        player.play();
    };
    hooks.open = [&player](const QByteArray &url) {
        const QString address = QString::fromUtf8(url);
        player.setSource(address.contains("://") ? QUrl(address) : QUrl::fromLocalFile(address));
        player.play();
    };
    bench::Probe probe(std::move(hooks));
    QObject::connect(&player, &QMediaPlayer::positionChanged, &probe,
                     [&probe](qint64 position) { probe.engine_report("position", position); });
    QObject::connect(
        &player, &QMediaPlayer::playbackStateChanged, &probe,
        [&probe](QMediaPlayer::PlaybackState state) { probe.engine_report("state", int(state)); });
    window.show();
    // "-": no file at the start (the runner opens one later).
    if (arguments.at(1) != "-") {
        player.setSource(QUrl::fromLocalFile(arguments.at(1)));
        player.play();
    }
    return app.exec();
}
