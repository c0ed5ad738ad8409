// The player as the crash-safety test runs it: the main window plays the media file given as the
// first argument and, from the moment it plays, stores a new position and a new volume every few
// milliseconds through its own stores, so that a kill at any moment is likely to land inside a
// write. Prints "ready" once the first of those writes is done.

#include "player/media_player.h"
#include "storage/playback_position_manager.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString media = QString::fromLocal8Bit(argv[1]);

    MediaPlayer window;
    window.show();
    window.session().open(media);

    int step = 0;
    QTimer writes;
    writes.setInterval(2);
    QObject::connect(&writes, &QTimer::timeout, &window, [&] {
        ++step;
        window.position_manager->set_position(media, 3000 + step % 7000);
        window.session().set_volume(step % 101);
        if (step == 1) {
            std::puts("ready");
            std::fflush(stdout);
        }
    });
    writes.start();
    return app.exec();
}
