// 500 files in a row through the player's window, as tests/player/tst_endurance.cpp plays them:
// links to one small clip, each with a subtitle file beside it, each opened as soon as the engine
// has loaded the one before. Prints the time per file and the process's resident memory (VmRSS)
// after the first 20 files and at the end, both once the engine has settled on the file:
//   endurance <ms per file> <kB after 20> <kB at the end>
// The engine is the one NUVRA_ENGINE names, as for the player itself.
// Usage: bench_endurance CLIP [FILES]   (run by bench_runner, with a temporary HOME; 500 files by
// default)

#include "player/media_player.h"
#include "subtitles/subtitle_worker.h"

#include "playlist_steps.h"
#include "probe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char *argv[]) {
    if (!bench::home_is_temporary())
        return 2;
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    const int count = arguments.size() > 2 ? std::max(21, arguments.at(2).toInt()) : 500;
    const QString clip = QFileInfo(arguments.at(1)).absoluteFilePath();

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString base =
            QDir(folder.path()).filePath(QString("clip %1").arg(i, 3, 10, QChar('0')));
        const QString name = base + "." + QFileInfo(clip).suffix();
        QFile subtitle(base + ".srt");
        if (!QFile::link(clip, name) || !subtitle.open(QIODevice::WriteOnly))
            return 1;
        subtitle.write(QString("1\n00:00:00,000 --> 00:00:05,000\nfile %1\n").arg(i).toUtf8());
        files << name;
    }

    MediaPlayer window;
    window.show();
    window.session().open(files.first());
    if (!nuvra::test::engine_settled(window)) {
        std::fprintf(stderr, "the first file did not play\n");
        return 1;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 settled_ms = 0; // the wait for the engine to settle after 20 files, not timed
    qint64 after_20 = -1;
    for (int i = 1; i < count; ++i) {
        window.session().open(files[i]);
        if (!nuvra::test::engine_took_file(window)) {
            std::fprintf(stderr, "%s was not loaded\n", qPrintable(files[i]));
            return 1;
        }
        if (i % 50 == 0)
            std::fprintf(stderr, "endurance: %d files in %lld ms, VmRSS %lld kB\n", i + 1,
                         static_cast<long long>(elapsed.elapsed()),
                         static_cast<long long>(nuvra::test::process_status_value("VmRSS")));
        if (i == 20) {
            QElapsedTimer settling;
            settling.start();
            if (!nuvra::test::engine_settled(window))
                return 1;
            after_20 = nuvra::test::process_status_value("VmRSS");
            settled_ms = settling.elapsed();
        }
    }
    const double ms_per_file = double(elapsed.elapsed() - settled_ms) / (count - 1);
    if (!nuvra::test::engine_settled(window) || window.session().current() != files.last()) {
        std::fprintf(
            stderr,
            "the last file did not play: %.1f ms a file, %lld kB after 20; engine state %d,"
            " status %d, position %lld ms, current media %s\n",
            ms_per_file, static_cast<long long>(after_20), int(window.session().engine()->state()),
            int(window.session().engine()->status()),
            static_cast<long long>(window.session().engine()->position()),
            qPrintable(window.session().current()));
        return 1;
    }
    const qint64 at_end = nuvra::test::process_status_value("VmRSS");
    std::printf("endurance %.1f %lld %lld\n", ms_per_file, static_cast<long long>(after_20),
                static_cast<long long>(at_end));
    std::fflush(stdout);
    window.close();
    return 0;
}
