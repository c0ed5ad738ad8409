// Times what the window does with the film's folder when a file starts: the search for subtitle
// files beside it and the playlist made of the folder, in a folder of 100,000 files (half of them
// media files) that the program makes in a temporary folder of its own.
// Usage: bench_folders [RUNS] [--rows]   (RUNS timed runs after the first, cold one; 9 by
// default; --rows prints tab-separated rows for bench_runner instead of the table)

#include "media/folder_playlist.h"
#include "subtitles/subtitle_sources.h"

#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int file_count = 100000;

bool make_folder(const QString &folder) {
    for (int i = 0; i < file_count; ++i) {
        const QString name = i % 2 ? QStringLiteral("Clip %1.mp4").arg(i, 6, 10, QLatin1Char('0'))
                                   : QStringLiteral("Photo %1.jpg").arg(i, 6, 10, QLatin1Char('0'));
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    QFile subtitle(folder + QStringLiteral("/Clip 050001.en.srt"));
    return subtitle.open(QIODevice::WriteOnly);
}

Timing time_runs(int runs, const std::function<bool()> &work) {
    double cold = 0;
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return Timing{-1, -1, -1, -1};
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (run == 0)
            cold = ms;
        else
            times.push_back(ms);
    }
    return summarise(cold, times);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool rows = arguments.removeAll(QStringLiteral("--rows")) > 0;
    const int runs = arguments.isEmpty() ? 9 : std::max(1, arguments.first().toInt());

    QTemporaryDir folder;
    if (!folder.isValid() || !make_folder(folder.path())) {
        std::fprintf(stderr, "cannot make the folder of %d files\n", file_count);
        return 1;
    }
    const QString film = folder.filePath(QStringLiteral("Clip 050001.mp4"));

    const Timing sidecars = time_runs(runs, [&] {
        const QList<SidecarSubtitle> found = find_sidecar_subtitles(film);
        return found.size() == 1;
    });
    const Timing playlist = time_runs(runs, [&] {
        const std::optional<QStringList> paths = nuvra::playlist_for_file(film);
        return paths && paths->size() == file_count / 2;
    });
    if (sidecars.cold < 0 || playlist.cold < 0) {
        std::fprintf(stderr, "the folder did not read as expected\n");
        return 1;
    }

    if (rows) {
        std::printf("row\tsidecar_search_100k\tms\t%.3f\t%.3f\t%.3f\t%.3f\n", sidecars.cold,
                    sidecars.median, sidecars.min, sidecars.max);
        std::printf("row\tfolder_playlist_100k\tms\t%.3f\t%.3f\t%.3f\t%.3f\n", playlist.cold,
                    playlist.median, playlist.min, playlist.max);
    } else {
        std::printf("%d files, %d timed runs after the cold one\n", file_count, runs);
        std::printf("%-34s %10s %10s %10s %10s\n", "", "cold", "median", "min", "max");
        std::printf("%-34s %10.2f %10.2f %10.2f %10.2f  ms\n", "subtitle files beside a film",
                    sidecars.cold, sidecars.median, sidecars.min, sidecars.max);
        std::printf("%-34s %10.2f %10.2f %10.2f %10.2f  ms\n", "playlist of the folder",
                    playlist.cold, playlist.median, playlist.min, playlist.max);
    }
    return 0;
}
