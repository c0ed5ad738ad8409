// Times one frame of the six-event ASS script (tests/data/ass/six_events.ass: six events on screen
// at once, a karaoke line, a rotated line) as the styled-subtitle worker draws it: libass's
// rendering plus the blend of its bitmaps into one picture, at the player's starting video size
// and at 1920x1080. Each run draws 100 frames 40 ms apart in a fresh renderer (the first frame of
// a renderer loads the fonts) and gives the median frame; the cold run is the process's first.
// Then the GUI thread's part of the same frames: the overlay over the video takes each picture
// and paints it (into an image: the flush of the window to the screen is not included), as a
// plain widget (over a video the window paints itself) and shaped to the picture's pixels (over a
// video in a native window of its own, where the overlay is a window and each picture sets its
// shape), 100 pictures a run.
// Usage: bench_ass [RUNS] [--rows]   (on Qt's offscreen platform unless QT_QPA_PLATFORM is set)

#include "subtitles/ass_renderer.h"
#include "widgets/subtitle_overlay.h"

#include "timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int frames_per_run = 100;

// The median time of one frame in ms; negative when the script cannot be drawn. The pictures
// drawn go to `pictures` when given.
double frame_ms(const QByteArray &script, QSize frame,
                std::vector<nuvra::AssPicture> *pictures = nullptr) {
    nuvra::AssRenderer renderer;
    if (!renderer.load_script(script))
        return -1;
    renderer.render(0, frame, QSize(320, 180)); // fonts
    std::vector<double> frames;
    for (int i = 0; i < frames_per_run; ++i) {
        QElapsedTimer timer;
        timer.start();
        const nuvra::AssPicture picture = renderer.render(40 * i, frame, QSize(320, 180));
        frames.push_back(timer.nsecsElapsed() / 1e6);
        if (picture.is_empty())
            return -1;
        if (pictures)
            pictures->push_back(picture);
    }
    return summarise(0, frames).median;
}

// The median time in ms the overlay takes to show one of `pictures` and paint it.
double composite_ms(const std::vector<nuvra::AssPicture> &pictures, QSize frame, bool shaped) {
    QWidget video;
    video.resize(frame);
    SubtitleOverlay overlay(&video);
    overlay.setGeometry(video.rect());
    overlay.set_video_rect(video.rect());
    overlay.set_shaped(shaped);
    QImage target(frame, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (const nuvra::AssPicture &picture : pictures) {
        target.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        overlay.show_picture(picture);
        overlay.render(&target);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return summarise(0, times).median;
}

} // namespace

void print(bool rows, const char *key, QSize frame, const Timing &t) {
    if (rows)
        std::printf("row\t%s\tms\t%.3f\t%.3f\t%.3f\t%.3f\n", key, t.cold, t.median, t.min, t.max);
    else
        std::printf("%-24s %dx%d  cold %.2f ms, median %.2f ms (min %.2f, max %.2f)\n", key,
                    frame.width(), frame.height(), t.cold, t.median, t.min, t.max);
}

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
        const char *plain_key;
        const char *shaped_key;
        QSize frame;
    };
    const Size sizes[] = {
        {"ass_frame_small", "ass_composite_small", "ass_composite_shaped_small", QSize(716, 403)},
        {"ass_frame_1080", "ass_composite_1080", "ass_composite_shaped_1080", QSize(1920, 1080)}};
    for (const Size &size : sizes) {
        std::vector<nuvra::AssPicture> pictures;
        const double cold = frame_ms(script, size.frame, &pictures);
        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
            times.push_back(frame_ms(script, size.frame));
        if (cold < 0 || *std::min_element(times.begin(), times.end()) < 0) {
            std::fprintf(stderr, "the script drew nothing\n");
            return 1;
        }
        print(rows, size.key, size.frame, summarise(cold, times));
        for (const bool shaped : {false, true}) {
            const double composite_cold = composite_ms(pictures, size.frame, shaped);
            std::vector<double> composites;
            for (int run = 0; run < runs; ++run)
                composites.push_back(composite_ms(pictures, size.frame, shaped));
            print(rows, shaped ? size.shaped_key : size.plain_key, size.frame,
                  summarise(composite_cold, composites));
        }
    }
    return 0;
}
