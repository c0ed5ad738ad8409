// Times one frame of the six-event ASS script (tests/data/ass/six_events.ass: six events on screen
// at once, a karaoke line, a rotated line) as the styled-subtitle worker draws it: libass's
// rendering plus the blend of its bitmaps into one picture, at the player's starting video size
// and at 1920x1080. Each run draws 100 frames 40 ms apart in a fresh renderer (the first frame of
// a renderer loads the fonts) and gives the median frame; the cold run is the process's first.
// Usage: bench_ass [RUNS] [--rows]

#include "subtitles/ass_renderer.h"

#include "timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The median time of one frame in ms; negative when the script cannot be drawn.
double frame_ms(const QByteArray &script, QSize frame) {
    nuvra::AssRenderer renderer;
    if (!renderer.load_script(script))
        return -1;
    renderer.render(0, frame, QSize(320, 180)); // fonts
    std::vector<double> frames;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer timer;
        timer.start();
        const nuvra::AssPicture picture = renderer.render(40 * i, frame, QSize(320, 180));
        frames.push_back(timer.nsecsElapsed() / 1e6);
        if (picture.is_empty())
            return -1;
    }
    return summarise(0, frames).median;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool rows = arguments.removeAll(QStringLiteral("--rows")) > 0;
    const int runs = arguments.isEmpty() ? 9 : std::max(1, arguments.first().toInt());

    QFile file(QStringLiteral(NUVRA_SOURCE_DIR "/tests/data/ass/six_events.ass"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        return 1;
    }
    const QByteArray script = file.readAll();
    struct Size {
        const char *key;
        QSize frame;
    };
    const Size sizes[] = {{"ass_frame_small", QSize(716, 403)},
                          {"ass_frame_1080", QSize(1920, 1080)}};
    for (const Size &size : sizes) {
        const double cold = frame_ms(script, size.frame);
        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
            times.push_back(frame_ms(script, size.frame));
        if (cold < 0 || *std::min_element(times.begin(), times.end()) < 0) {
            std::fprintf(stderr, "the script drew nothing\n");
            return 1;
        }
        const Timing t = summarise(cold, times);
        if (rows)
            std::printf("row\t%s\tms\t%.3f\t%.3f\t%.3f\t%.3f\n", size.key, t.cold, t.median, t.min,
                        t.max);
        else
            std::printf("%-16s %dx%d  cold %.2f ms, median %.2f ms (min %.2f, max %.2f)\n",
                        size.key, size.frame.width(), size.frame.height(), t.cold, t.median, t.min,
                        t.max);
    }
    return 0;
}
