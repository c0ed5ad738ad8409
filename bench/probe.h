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
//   next <ns>       after the command "next": the time just before the program was told to
//                   start the next file of its folder (the player: its Next key, Ctrl+Right;
//                   the bare program: setSource of the next file and play);
//   opened <ns>     after the command "open URL": the time just before the program was handed
//                   the URL (a local file or an http address);
//   switched <ns> <pts_ms>
//                   after "next" or "open": the first valid frame of the new media reaching the
//                   sink (a frame whose time lies before that of the last frame of the media
//                   before, or any frame when none had come), and its own time;
//   stall <ns> <ticks>
//                   after "watch" then "stall": the longest delay of a 1 ms timer on the GUI
//                   thread between the two commands (the longest the GUI thread did not answer),
//                   and how many times it fired;
//   active <0|1>    after "activate": whether the window became the active one (the Space and
//                   Next keys go through its shortcuts);
//   sized <w> <h> <window id> <x> <y> <moves>
//                   after "size WxH" or "size fullscreen": the video area (Hooks::video) is
//                   that size, or the whole screen (the window in fullscreen as its key puts it,
//                   then given the screen's geometry, as a window manager would, and the
//                   program's own controls gone: a bar still there 8 s on is given a move of the
//                   pointer every 8 s, <moves> of them), or 30 s have passed; its size then, the
//                   top-level window's X id and the video area's place in it;
//   cue <start_ms> <clock_ms>
//                   for every embedded text cue the program reports (engine_cue): the cue's start
//                   and the playback clock when the band first paints it, taken from the last
//                   frame that reached the sink (its own time plus the time since it came);
// and it reads the commands "pause WAY", "report", "next", "open URL", "activate", "watch",
// "stall", "size WxH|fullscreen", any
// command the program adds (Hooks::command) and "quit" on standard input (end of input quits
// too, so that a probe never outlives its runner). With BENCH_PROBE_VERBOSE set in its
// environment, each counted paint and update is also written on stderr, with its time in ms.

#include <QObject>

#include <array>
#include <atomic>
#include <functional>

class QSocketNotifier;
class QTimer;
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
        std::function<void()> next;                      // starts the next file of the folder
        std::function<void(const QByteArray &url)> open; // opens a file or a URL and plays it
        // A command the probe does not know; false when the program does not know it either.
        std::function<bool(const QByteArray &command)> command;
        QWidget *band = nullptr;  // where embedded text cues show (the player's subtitle band)
        QWidget *video = nullptr; // the video area; the window itself when null
        std::function<void()> fullscreen; // enters fullscreen as the program's own key does
    };

    // Watches every event of the GUI thread and starts reading commands.
    explicit Probe(Hooks hooks);

    // An engine report ("position", "state"), told on stderr in verbose mode; each program
    // connects its own engine's reports.
    void engine_report(const char *what, long long value) const;
    // An embedded text cue starting at `start_ms` has been handed to the band; its first paint
    // is reported with the playback clock of that moment.
    void engine_cue(qint64 start_ms);
    // The playback clock in ms from the last frame that reached the sink; -1 before any frame.
    qint64 frame_clock_ms() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void read_commands();
    void run(const QByteArray &command);
    void report();
    void watchdog_tick();
    void resize_video(const QByteArray &size);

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
    // The frames' own times (µs; -1 when a frame has none) and the media switch awaited.
    std::atomic<qint64> last_frame_pts_us_{-1};
    std::atomic<qint64> switch_before_pts_us_{-1};
    std::atomic<bool> awaiting_switch_{false};
    // The 1 ms watchdog of the GUI thread.
    QTimer *watchdog_ = nullptr;
    qint64 watchdog_last_ns_ = 0;
    qint64 watchdog_worst_ns_ = 0;
    long watchdog_ticks_ = 0;
    // The cue waiting for the band's first paint; -1 for none.
    qint64 pending_cue_ms_ = -1;
    // The video area's size asked for by "size", followed until it holds.
    QTimer *resize_poll_ = nullptr;
};

} // namespace bench
