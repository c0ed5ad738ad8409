// Times one set_position on a store of 10,000 positions: every change rewrites the whole
// positions file, so this is the cost the player pays about every 5 s of play and at each seek.
// The store lives in the data folder of a temporary HOME that the program makes for itself.
// Usage: bench_positions [RUNS] [--rows]   (RUNS timed calls after the first, cold one; 9 by
// default; --rows prints tab-separated rows for bench_runner instead of the table)

#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"

#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int entry_count = 10000;

QString media_path(int index) {
    return QStringLiteral("/home/viewer/Videos/Series %1/Episode %2 - The title of the episode.mkv")
        .arg(index / 100 + 1, 3, 10, QLatin1Char('0'))
        .arg(index % 100 + 1, 2, 10, QLatin1Char('0'));
}

qint64 stored_position(int index) {
    return 3000 + qint64(index) * 7919 % 5400000;
}

// The positions file as the player writes it.
bool write_store(const QString &path) {
    QByteArray json = "{\n";
    for (int i = 0; i < entry_count; ++i) {
        json += "  \"" + media_path(i).toUtf8() + "\": " + QByteArray::number(stored_position(i));
        json += i + 1 < entry_count ? ",\n" : "\n";
    }
    json += "}";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size();
}

} // namespace

int main(int argc, char *argv[]) {
    // Before anything reads HOME: the store must never be the user's own.
    QTemporaryDir home;
    if (!home.isValid() || !qputenv("HOME", QFile::encodeName(home.path()))) {
        std::fprintf(stderr, "cannot make a temporary HOME\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool rows = arguments.removeAll(QStringLiteral("--rows")) > 0;
    const int runs = arguments.isEmpty() ? 9 : std::max(1, arguments.first().toInt());

    const QString store_path = FileManager::get_positions_path();
    if (!write_store(store_path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(store_path));
        return 1;
    }
    PlaybackPositionManager manager;
    if (manager.load_positions().size() != entry_count ||
        manager.get_position(media_path(entry_count - 1)) != stored_position(entry_count - 1)) {
        std::fprintf(stderr, "the store did not load %d entries\n", entry_count);
        return 1;
    }

    // Each call changes an existing entry, so the file keeps its 10,000 entries.
    double cold = 0;
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        const QString path = media_path(run * 997 % entry_count);
        const qint64 position = 60000 + qint64(run) * 1000;
        QElapsedTimer timer;
        timer.start();
        manager.set_position(path, position);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const PositionMap stored = manager.load_positions();
        if (stored.size() != entry_count || stored.value(path) != position) {
            std::fprintf(stderr, "the rewritten file does not hold the new position\n");
            return 1;
        }
        if (run == 0)
            cold = ms;
        else
            times.push_back(ms);
    }
    const Timing t = summarise(cold, times);

    if (rows) {
        std::printf("row\tpositions_rewrite\tms\t%.3f\t%.3f\t%.3f\t%.3f\n", t.cold, t.median, t.min,
                    t.max);
    } else {
        std::printf("%d entries, %d timed calls after the cold one\n", entry_count, runs);
        std::printf("%-34s %10s %10s %10s %10s\n", "", "cold", "median", "min", "max");
        std::printf("%-34s %10.2f %10.2f %10.2f %10.2f  ms\n", "set_position, file rewritten",
                    t.cold, t.median, t.min, t.max);
    }
    return 0;
}
