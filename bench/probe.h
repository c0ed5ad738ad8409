#pragma once

// The measuring side of the two programs that bench_runner compares: the player's window
// (player_probe.cpp) and the bare engine-and-video-widget window (bare_player.cpp). Both build
// their window as they would anyway and hand it to one Probe, so that both are measured alike.
//
// What the probe prints on standard output, one line each, with times on CLOCK_MONOTONIC in
// nanoseconds (the runner reads the same clock just before it starts the process):
//   expose <ns>     the first expose of the top-level window while it is exposed;
//   frame <ns>      the first valid frame emitted by the video widget's sink;
//   paused <ns>     after the command "pause WAY": the program was paused the way named,
//                   "space" (the Space key) or "button" (the play button; the bare program has
//                   none and calls its engine's pause);
//   report frames=<n> paints=<n> updates=<n> allocs=<n> painted=<classes>
//                   after the command "report": frames that reached the sink since the pause,
//                   and on the GUI thread from 1 s after it, Paint events on widgets,
//                   UpdateRequest events on windows, and calls of malloc/calloc/realloc;
// and it reads the commands "pause WAY", "report" and "quit" on standard input (end of input quits
// too, so that a probe never outlives its runner). With BENCH_PROBE_VERBOSE set in its
// environment, each counted paint and update is also written on stderr, with its time in ms.

#include <QObject>

#include <array>
#include <atomic>
#include <functional>

class QSocketNotifier;
class QVideoSink;
class QWidget;

namespace bench {

qint64 monotonic_ns();

// False, with a message on stderr, when HOME is the user's own home folder: the programs write
// settings and positions under HOME, and the runner gives each run a temporary one.
bool home_is_temporary();

class Probe : public QObject {
public:
    struct Hooks {
        QWidget *window = nullptr; // the top-level window
        QVideoSink *sink = nullptr;
        std::function<void(const QByteArray &way)> pause;
        std::function<void()> quit;
    };

    // Watches every event of the GUI thread and starts reading commands.
    explicit Probe(Hooks hooks);

    // An engine report ("position", "state"), told on stderr in verbose mode; each program
    // connects its own engine's reports.
    void engine_report(const char *what, long long value) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void read_commands();
    void run(const QByteArray &command);
    void report();

    Hooks hooks_;
    bool exposed_ = false;
    bool counting_ = false;
    bool verbose_ = false; // BENCH_PROBE_VERBOSE set: each counted event is also told on stderr
    int paints_ = 0;
    int updates_ = 0;
    std::array<const char *, 6> painted_{};     // the classes of the first widgets painted
    QSocketNotifier *input_notifier_ = nullptr; // standard input, owned by the probe
    QByteArray input_;
    std::atomic<qint64> first_frame_ns_{0};
    std::atomic<qint64> last_frame_ns_{0};
    std::atomic<int> frames_{0};
    int frames_before_pause_ = 0;
};

} // namespace bench
