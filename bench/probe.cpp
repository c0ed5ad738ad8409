#include "probe.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

#include <pwd.h>
#include <unistd.h>

// Allocation counting: this program's malloc, calloc and realloc stand in for the C library's
// (every library of the process calls them through the executable's definitions) and count the
// calls made on the GUI thread while the probe counts. Memory still comes from the C library.
namespace {
// Set from the GUI thread's timer callback, so other threads keep their own false and go
// uncounted.
thread_local bool count_allocations = false;
std::atomic<long> allocations{0};

inline void count_one() {
    if (count_allocations)
        allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
// The C library's own entry points: calling malloc here would recurse into the replacement. free
// is not replaced, so blocks must come from this same heap.
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);

void *malloc(size_t size) {
    count_one();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) {
    count_one();
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size) {
    count_one();
    return __libc_realloc(pointer, size);
}
}

namespace bench {

namespace {
void print_line(const char *format, qint64 value) {
    std::printf(format, static_cast<long long>(value));
    // Output to a pipe is block-buffered, so without the flush the runner would wait for a line
    // still held here.
    std::fflush(stdout);
}
} // namespace

qint64 monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool home_is_temporary() {
    const QByteArray home = qgetenv("HOME");
    const passwd *user = getpwuid(getuid());
    if (home.isEmpty() || (user && user->pw_dir && QByteArray(user->pw_dir) == home)) {
        std::fprintf(stderr, "HOME must be a temporary folder (bench_runner gives each run one)\n");
        return false;
    }
    return true;
}

Probe::Probe(Hooks hooks) : hooks_(std::move(hooks)) {
    verbose_ = qEnvironmentVariableIsSet("BENCH_PROBE_VERBOSE");
    qApp->installEventFilter(this);

    // Frames are stamped on the thread that hands them to the sink; the first one is printed on
    // the GUI thread.
    connect(
        hooks_.sink, &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame &frame) {
            // The black frame an engine shows when the media changes has no time: it is none of
            // the media's own.
            if (!frame.isValid() || frame.startTime() < 0)
                return;
            const qint64 now = monotonic_ns();
            last_frame_ns_ = now;
            last_frame_pts_us_ = frame.startTime();
            frames_.fetch_add(1);
            // The first frame of the media switched to: earlier in its media than the last frame
            // of the one before (or any frame when none came before it).
            const qint64 before = switch_before_pts_us_.load();
            bool awaiting = true;
            if ((before < 0 || frame.startTime() < before - 200000) &&
                awaiting_switch_.compare_exchange_strong(awaiting, false)) {
                const qint64 pts_ms = frame.startTime() / 1000;
                QMetaObject::invokeMethod(
                    this,
                    [now, pts_ms] {
                        std::printf("switched %lld %lld\n", static_cast<long long>(now),
                                    static_cast<long long>(pts_ms));
                        std::fflush(stdout);
                    },
                    Qt::QueuedConnection);
            }
            qint64 none = 0;
            if (first_frame_ns_.compare_exchange_strong(none, now)) {
                QMetaObject::invokeMethod(
                    this, [this] { print_line("frame %lld\n", first_frame_ns_.load()); },
                    Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);

    if (verbose_) {
        connect(hooks_.sink, &QVideoSink::videoFrameChanged, this, [](const QVideoFrame &frame) {
            std::fprintf(stderr, "%lld sink frame %lld\n", monotonic_ns() / 1000000,
                         static_cast<long long>(frame.startTime() / 1000));
        });
    }

    watchdog_ = new QTimer(this);
    watchdog_->setTimerType(Qt::PreciseTimer);
    watchdog_->setInterval(1);
    connect(watchdog_, &QTimer::timeout, this, &Probe::watchdog_tick);

    input_notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input_notifier_, &QSocketNotifier::activated, this, &Probe::read_commands);
}

void Probe::engine_report(const char *what, long long value) const {
    if (verbose_)
        std::fprintf(stderr, "%lld %s %lld\n", monotonic_ns() / 1000000, what, value);
}

void Probe::engine_cue(qint64 start_ms) {
    pending_cue_ms_ = start_ms;
    if (verbose_)
        std::fprintf(stderr, "%lld cue %lld at clock %lld\n", monotonic_ns() / 1000000,
                     static_cast<long long>(start_ms), static_cast<long long>(frame_clock_ms()));
}

qint64 Probe::frame_clock_ms() const {
    const qint64 pts_us = last_frame_pts_us_.load();
    const qint64 at_ns = last_frame_ns_.load();
    if (pts_us < 0 || at_ns == 0)
        return -1;
    return pts_us / 1000 + (monotonic_ns() - at_ns) / 1000000;
}

void Probe::watchdog_tick() {
    const qint64 now = monotonic_ns();
    if (watchdog_last_ns_ > 0)
        watchdog_worst_ns_ = std::max(watchdog_worst_ns_, now - watchdog_last_ns_);
    watchdog_last_ns_ = now;
    ++watchdog_ticks_;
}

bool Probe::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Expose:
        if (!exposed_ && watched == hooks_.window->windowHandle() &&
            hooks_.window->windowHandle()->isExposed()) {
            exposed_ = true;
            print_line("expose %lld\n", monotonic_ns());
        }
        break;
    case QEvent::Paint:
        if (pending_cue_ms_ >= 0 && watched == hooks_.band) {
            std::printf("cue %lld %lld\n", static_cast<long long>(pending_cue_ms_),
                        static_cast<long long>(frame_clock_ms()));
            std::fflush(stdout);
            pending_cue_ms_ = -1;
        }
        if (counting_ && verbose_ && watched->isWidgetType())
            std::fprintf(stderr, "%lld paint %s %s\n", monotonic_ns() / 1000000,
                         watched->metaObject()->className(), qPrintable(watched->objectName()));
        if (counting_ && watched->isWidgetType()) {
            if (size_t(paints_) < painted_.size())
                painted_[size_t(paints_)] = watched->metaObject()->className();
            ++paints_;
        }
        break;
    case QEvent::UpdateRequest:
        if (counting_ && verbose_ && watched->isWindowType())
            std::fprintf(stderr, "%lld update %s\n", monotonic_ns() / 1000000,
                         watched->metaObject()->className());
        if (counting_ && watched->isWindowType())
            ++updates_;
        break;
    default:
        break;
    }
    return false;
}

void Probe::read_commands() {
    char buffer[256];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // At end of input the descriptor stays readable, so the notifier would fire endlessly if left
    // enabled.
    if (count <= 0) {
        input_notifier_->setEnabled(false);
        hooks_.quit();
        return;
    }
    input_.append(buffer, count);
    // A read can end mid-line: "pause space\nrep" runs one command and keeps "rep" for the next
    // read.
    for (qsizetype end = input_.indexOf('\n'); end >= 0; end = input_.indexOf('\n')) {
        const QByteArray command = input_.left(end).trimmed();
        input_.remove(0, end + 1);
        run(command);
    }
}

void Probe::run(const QByteArray &command) {
    if (command.startsWith("pause ")) {
        // Frames count from the pause itself, the paused frame included; the GUI thread's work
        // from 1 s later, after the window has shown the pause (the play button's new image).
        frames_before_pause_ = frames_.load();
        hooks_.pause(command.mid(6));
        print_line("paused %lld\n", monotonic_ns());
        QTimer::singleShot(1000, this, [this] {
            paints_ = 0;
            updates_ = 0;
            painted_.fill(nullptr);
            allocations = 0;
            counting_ = true;
            count_allocations = true;
        });
    } else if (command == "report") {
        report();
    } else if ((command == "next" && hooks_.next) || (command.startsWith("open ") && hooks_.open)) {
        // Frames of the media playing now may still come; the new media's frames start earlier.
        switch_before_pts_us_ = last_frame_ns_.load() ? last_frame_pts_us_.load() : -1;
        awaiting_switch_ = true;
        const qint64 before = monotonic_ns();
        if (command == "next")
            hooks_.next();
        else
            hooks_.open(command.mid(5));
        print_line(command == "next" ? "next %lld\n" : "opened %lld\n", before);
    } else if (command == "activate") {
        // Shortcuts answer keys only in the active window.
        hooks_.window->activateWindow();
        const bool active = QTest::qWaitForWindowActive(hooks_.window, 2000);
        print_line("active %lld\n", active ? 1 : 0);
    } else if (command == "watch") {
        watchdog_last_ns_ = 0;
        watchdog_worst_ns_ = 0;
        watchdog_ticks_ = 0;
        watchdog_->start();
    } else if (command == "stall") {
        watchdog_tick(); // a stall still going on counts up to now
        watchdog_->stop();
        std::printf("stall %lld %ld\n", static_cast<long long>(watchdog_worst_ns_),
                    watchdog_ticks_);
        std::fflush(stdout);
    } else if (command.startsWith("size ")) {
        resize_video(command.mid(5));
    } else if (command == "quit") {
        hooks_.quit();
    } else if (!hooks_.command || !hooks_.command(command)) {
        std::fprintf(stderr, "unknown command: %s\n", command.constData());
    }
}

void Probe::resize_video(const QByteArray &size) {
    QWidget *window = hooks_.window;
    QWidget *video = hooks_.video ? hooks_.video : window;
    const bool fullscreen = size == "fullscreen";
    QSize wanted;
    if (fullscreen) {
        wanted = window->screen()->geometry().size();
        // Without a window manager nothing gives a fullscreen window the screen's size: the
        // window takes it first (a top-level window given a geometry leaves fullscreen).
        window->setGeometry(window->screen()->geometry());
        hooks_.fullscreen();
    } else {
        const QList<QByteArray> sides = size.split('x');
        wanted = sides.size() == 2 ? QSize(sides[0].toInt(), sides[1].toInt()) : QSize();
    }
    delete resize_poll_;
    resize_poll_ = new QTimer(this);
    // In fullscreen the control bar hides itself 5 s after the pointer last moved.
    const qint64 deadline = monotonic_ns() + 30000000000LL;
    // The layout takes a few passes to settle: the size must hold for two polls in a row.
    auto held = std::make_shared<int>(0);
    // In fullscreen, a control bar still there 8 s on gets a move of the pointer over the
    // picture, as a user's hand gives it, every 8 s; how many is told in the answer.
    auto moves = std::make_shared<int>(0);
    const qint64 started = monotonic_ns();
    connect(resize_poll_, &QTimer::timeout, this,
            [this, window, video, wanted, fullscreen, deadline, held, moves, started] {
                const bool there = video->size() == wanted;
                *held = there ? *held + 1 : 0;
                if (*held >= 2 || !wanted.isValid() || monotonic_ns() > deadline) {
                    resize_poll_->stop();
                    const QPoint at = video->mapTo(window, QPoint(0, 0));
                    std::printf("sized %d %d %llu %d %d %d\n", video->width(), video->height(),
                                static_cast<unsigned long long>(window->winId()), at.x(), at.y(),
                                *moves);
                    std::fflush(stdout);
                    return;
                }
                if (fullscreen && !there &&
                    monotonic_ns() - started > 8000000000LL * (*moves + 1)) {
                    ++*moves;
                    const QPoint centre = window->screen()->geometry().center();
                    QCursor::setPos(centre + QPoint(*moves % 2 ? 40 : 0, 0));
                }
                // The window's own parts (menu, controls, borders) keep their size.
                if (!there && !fullscreen)
                    window->resize(window->size() + wanted - video->size());
            });
    resize_poll_->start(50);
}

void Probe::report() {
    // Switched off before printing, so that allocations made by the report itself are not counted.
    count_allocations = false;
    counting_ = false;
    std::printf("report frames=%d paints=%d updates=%d allocs=%ld painted=",
                frames_.load() - frames_before_pause_, paints_, updates_, allocations.load());
    for (size_t i = 0; i < painted_.size() && painted_[i]; ++i)
        std::printf("%s%s", i ? "," : "", painted_[i]);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace bench
