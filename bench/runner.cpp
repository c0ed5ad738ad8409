// Runs the benchmark suite and prints one table (see README.md): the player (bench_player) on each
// of its engines and the bare engine window (bench_bare), each paused once by the Space key and
// once by the play button, in turn on a generated clip; the Next key in a folder of copies of the
// clip; an embedded subtitle track's cues; the seek bar's preview; a URL over loopback against the
// same file opened locally; the clip on a slow disk (bench_slow_io preloaded: opens of 2 s, reads
// of 150 ms); with --endurance, 1,500 files in a row on the GStreamer engine and 500 on Qt's
// (bench_endurance); then bench_subtitles, bench_positions and bench_ass. Progress goes to stderr,
// the table to stdout; the programs' own stderr goes to WORK/logs, emptied first. Usage:
// bench_runner --bin DIR --clip FILE --work DIR [--runs N] [--cues FILE]
//                     [--preview-clip FILE] [--endurance-clip FILE]
// (--cues: a film with an embedded SubRip track whose cues start at 1.0 s and 3.0 s;
// --preview-clip: a 1080p film with a key frame every 2 s; --endurance-clip: the media of the
// files in a row, which run only when it is given.)
// Needs a display (bench/run starts it under xvfb-run); every run of a program gets its own
// temporary HOME.

#include "host.h"
#include "timing.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace host;

namespace {

// The start-up rules wait on purpose before the command-line file plays: it is handed over 100 ms
// after construction and played 500 ms later.
constexpr double player_deliberate_delay_ms = 600;
constexpr int play_before_memory_ms = 5000;
// The playing CPU is taken over the last 4 s of those 5, after the start-up's own work.
constexpr int play_cpu_from_ms = 1000;
constexpr int paused_window_ms = 10000;
constexpr int trace_window_ms = 3000;
// The window appears as fast as the bare program's: what the first paint does not need waits.
constexpr double window_ratio_target = 1.10;
constexpr double start_ratio_target = 1.15;
constexpr double playing_ratio_target = 1.0;
constexpr double paused_cpu_limit_s = 0.05;
constexpr double paused_frames_limit = 1;
// The Next key during playback: the GUI thread's longest stall and the first frame of the next
// file.
constexpr double next_stall_limit_ms = 20;
constexpr double next_frame_limit_ms = 150;
// An embedded text cue shows within one frame (25 fps) of its start.
constexpr double cue_limit_ms = 40;
// The seek bar's preview: pointer rest to picture, and the stall while sweeping.
constexpr double preview_limit_ms = 150;
constexpr double sweep_stall_limit_ms = 20;
constexpr int sweep_ms = 3000;
// 500 files in a row: the memory at the end against that after the first 20.
constexpr double endurance_memory_ratio = 1.10;
// The longest the window may not answer while a file whose opens take 2 s each starts.
constexpr double slow_open_stall_limit_ms = 20;

struct FileCalls {
    int gui_thread = 0; // made by the GUI thread, the one that runs the window's code
    int all_threads = 0;
};

// The file system calls (open, stat, access, ...) of the process during `window_ms`, seen by
// strace attached to all its threads; nullopt when strace cannot attach.
std::optional<FileCalls> traced_file_calls(qint64 pid, int window_ms, const QString &output_path,
                                           const QString &log_path) {
    QFile::remove(output_path);
    QProcess strace;
    strace.setStandardErrorFile(log_path, QIODevice::Append);
    strace.start(QStringLiteral("strace"),
                 {"-f", "-qq", "-e", "trace=%file", "-o", output_path, "-p", QString::number(pid)});
    if (!strace.waitForStarted(5000))
        return std::nullopt;
    sleep_until(monotonic_ns() + qint64(window_ms) * 1000000);
    strace.terminate(); // strace detaches on SIGTERM
    if (!strace.waitForFinished(10000)) {
        strace.kill();
        strace.waitForFinished(5000);
        return std::nullopt;
    }
    QFile output(output_path);
    if (!output.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Each line starts with the thread id; the GUI thread's is the process id.
    FileCalls calls;
    const QByteArray gui_thread = QByteArray::number(pid) + ' ';
    for (const QByteArray &line : output.readAll().split('\n')) {
        if (line.trimmed().isEmpty() || line.contains("+++") || line.contains("---"))
            continue;
        ++calls.all_threads;
        if (line.startsWith(gui_thread))
            ++calls.gui_thread;
    }
    return calls;
}

struct RunResult {
    double window_ms = 0;
    double frame_ms = 0;
    double peak_mib = 0;
    double playing_cpu_per_s = 0; // CPU seconds per second of playback
    double paused_cpu_s = 0;      // CPU seconds over the 10 s paused
    double paused_frames = 0;     // frames that reached the sink from the pause on
    double paints = 0;
    double updates = 0;
    double allocations = 0;
    QByteArray painted;
    std::optional<FileCalls> file_calls; // measured in the warm-up runs only
};

struct Program {
    QString name;  // the program and the way it is paused, e.g. "gstreamer space"
    QString group; // "gstreamer", "qt" (the player on that engine) or "bare"
    QString path;
    QByteArray pause_way; // "space" or "button" (probe.h)
    double deliberate_delay_ms = 0;
    QString engine; // NUVRA_ENGINE for the player; empty for the bare program
};

// Files in a row: the GStreamer engine plays 1,500 (about 3 minutes), enough to meet a pipeline
// that never prerolls, had its reopen watchdog still been needed; Qt Multimedia's engine 500.
int endurance_files(const Program &program) {
    return program.engine == QLatin1String("gstreamer") ? 1500 : 500;
}

// The Next key while the first file of a folder of copies plays.
struct NextResult {
    double playing_stall_ms = 0; // the GUI thread's longest stall over 1 s of plain playback
    double next_stall_ms = 0;    // over the change of file, from before the key to 1 s after
    double key_to_frame_ms = 0;  // from the key press to the first frame of the next file
};

// The seek bar's preview while the film plays.
struct PreviewResult {
    std::vector<double> rests_ms; // pointer rest to picture, -1 for none
    double play_cpu_per_s = 0;    // CPU per second of playback before
    double sweep_cpu_per_s = 0;   // CPU per second of playback while sweeping
    double sweep_stall_ms = 0;    // the GUI thread's longest stall while sweeping
    double pictures = 0;          // pictures shown while sweeping
};

struct SlowOpenResult {
    double first_frame_ms = 0;
    double stall_ms = 0;
};

struct EnduranceResult {
    double ms_per_file = 0;
    double rss_after_20_mib = 0;
    double rss_at_end_mib = 0;
};

class Runner {
public:
    Runner(QString bin, QString clip, QString work) : bin_(bin), clip_(clip), work_(work) {}

    bool prepare() {
        const auto environment = prepare_work(work_);
        if (!environment)
            return false;
        environment_ = *environment;
        return true;
    }

    std::optional<RunResult> run_program(const Program &program, bool trace, int timeout_ms) {
        QTemporaryDir home(QDir::tempPath() + "/nuvra-bench-home-XXXXXX");
        if (!home.isValid())
            return std::nullopt;
        const QString log = work_ + "/logs/" + program.group + ".log";
        Child child(program.path, QStringList{clip_}, log, environment_for(program, home.path()));
        if (!child.start())
            return fail(program, "did not start");
        RunResult result;
        const auto exposed = child.wait_for("expose", timeout_ms);
        if (!exposed)
            return fail(program, "showed no window");
        result.window_ms = double(exposed->toLongLong() - child.started_ns()) / 1e6;
        const auto frame = child.wait_for("frame", timeout_ms);
        if (!frame)
            return fail(program, "showed no video frame");
        result.frame_ms =
            double(frame->toLongLong() - child.started_ns()) / 1e6 - program.deliberate_delay_ms;

        const qint64 pid = child.pid();
        const qint64 play_begin = frame->toLongLong() + qint64(play_cpu_from_ms) * 1000000;
        sleep_until(play_begin);
        const auto play_cpu_begin = cpu_seconds_stat(pid);
        sleep_until(frame->toLongLong() + qint64(play_before_memory_ms) * 1000000);
        const qint64 play_end = monotonic_ns();
        const auto play_cpu_end = cpu_seconds_stat(pid);
        const auto peak = peak_memory_mib(pid);
        if (!peak || !play_cpu_begin || !play_cpu_end)
            return fail(program, "ended while playing");
        result.peak_mib = *peak;
        result.playing_cpu_per_s =
            (*play_cpu_end - *play_cpu_begin) / (double(play_end - play_begin) / 1e9);

        // From the pause on, as a system monitor sees it: the process's CPU over 10 s, and every
        // frame that reaches the sink meanwhile (the paused frame included).
        const auto stat_begin = cpu_seconds_stat(pid);
        const qint64 begin = monotonic_ns();
        child.send("pause " + program.pause_way);
        if (!child.wait_for("paused", 30000))
            return fail(program, "did not pause");
        sleep_until(begin + qint64(paused_window_ms) * 1000000);
        const qint64 end = monotonic_ns();
        const auto stat_end = cpu_seconds_stat(pid);
        child.send("report");
        const auto report = child.wait_for("report", 10000);
        if (!stat_begin || !stat_end || !report)
            return fail(program, "ended while paused");
        // Scaled to exactly 10 s; the sleep overshoots by a few microseconds.
        result.paused_cpu_s =
            (*stat_end - *stat_begin) * (paused_window_ms / 1000.0) / (double(end - begin) / 1e9);
        for (const QByteArray &field : report->split(' ')) {
            const QByteArray value = field.mid(field.indexOf('=') + 1);
            if (field.startsWith("frames="))
                result.paused_frames = value.toDouble();
            else if (field.startsWith("paints="))
                result.paints = value.toDouble();
            else if (field.startsWith("updates="))
                result.updates = value.toDouble();
            else if (field.startsWith("allocs="))
                result.allocations = value.toDouble();
            else if (field.startsWith("painted="))
                result.painted = value;
        }

        if (trace) {
            result.file_calls = traced_file_calls(
                pid, trace_window_ms, work_ + "/logs/" + program.group + ".strace", log);
        }
        if (!child.quit())
            return fail(program, "did not close cleanly");
        return result;
    }

    // Plays the first of three copies of the clip, presses the Next key 2 s after the first
    // frame (the bare program sets the next file as its source), and times it.
    std::optional<NextResult> run_next(const Program &program) {
        QTemporaryDir home(QDir::tempPath() + "/nuvra-bench-home-XXXXXX");
        if (!home.isValid())
            return std::nullopt;
        Child child(program.path, QStringList{next_folder_ + "/clip 1.mp4"}, log_of(program),
                    environment_for(program, home.path()));
        if (!child.start() || !child.wait_for("expose", 30000))
            return fail(program, "showed no window");
        const auto frame = child.wait_for("frame", 30000);
        if (!frame)
            return fail(program, "showed no video frame");
        sleep_until(frame->toLongLong() + 1000000000LL);
        child.send("activate");
        if (child.wait_for("active", 5000) != QByteArray("1"))
            return fail(program, "did not become the active window");
        NextResult result;
        child.send("watch");
        sleep_until(monotonic_ns() + 1000000000LL);
        child.send("stall");
        const auto playing = child.wait_for("stall", 5000);
        if (!playing)
            return fail(program, "gave no stall report");
        result.playing_stall_ms = playing->split(' ').first().toDouble() / 1e6;

        child.send("watch");
        sleep_until(monotonic_ns() + 200000000LL);
        child.send("next");
        const auto next = child.wait_for("next", 10000);
        const auto switched = next ? child.wait_for("switched", 10000) : std::nullopt;
        if (!switched)
            return fail(program, "showed no frame of the next file");
        const qint64 switched_ns = switched->split(' ').first().toLongLong();
        result.key_to_frame_ms = double(switched_ns - next->toLongLong()) / 1e6;
        sleep_until(switched_ns + 1000000000LL);
        child.send("stall");
        const auto stall = child.wait_for("stall", 5000);
        if (!stall)
            return fail(program, "gave no stall report");
        result.next_stall_ms = stall->split(' ').first().toDouble() / 1e6;
        if (!child.quit())
            return fail(program, "did not close cleanly");
        return result;
    }

    // Plays the film with the embedded track, chooses the track once the first frame shows, and
    // gives for each of its two cues the playback clock at the band's first paint minus the cue's
    // start.
    std::optional<std::vector<double>> run_cues(const Program &program) {
        QTemporaryDir home(QDir::tempPath() + "/nuvra-bench-home-XXXXXX");
        if (!home.isValid())
            return std::nullopt;
        Child child(program.path, QStringList{cues_}, log_of(program),
                    environment_for(program, home.path()));
        if (!child.start() || !child.wait_for("frame", 30000))
            return fail(program, "showed no video frame");
        child.send("subtitle track:0");
        std::vector<double> lateness;
        for (int cue = 0; cue < 2; ++cue) {
            const auto line = child.wait_for("cue", 10000);
            if (!line)
                return fail(program, "showed no subtitle cue");
            const QList<QByteArray> fields = line->split(' ');
            if (fields.size() != 2 || fields[1].toLongLong() < 0)
                return fail(program, "showed a cue before any frame");
            lateness.push_back(fields[1].toDouble() - fields[0].toDouble());
        }
        if (!child.quit())
            return fail(program, "did not close cleanly");
        return lateness;
    }

    // Plays the preview clip; rests the pointer on the seek bar at ten places, then sweeps it
    // for 3 s, watching the GUI thread and the CPU.
    std::optional<PreviewResult> run_preview(const Program &program) {
        QTemporaryDir home(QDir::tempPath() + "/nuvra-bench-home-XXXXXX");
        if (!home.isValid())
            return std::nullopt;
        Child child(program.path, QStringList{preview_clip_}, log_of(program),
                    environment_for(program, home.path()));
        if (!child.start())
            return fail(program, "did not start");
        const auto frame = child.wait_for("frame", 30000);
        if (!frame)
            return fail(program, "showed no video frame");
        const qint64 pid = child.pid();
        PreviewResult result;
        const qint64 play_begin = frame->toLongLong() + 1000000000LL;
        sleep_until(play_begin);
        const auto play_cpu_begin = cpu_seconds_stat(pid);
        sleep_until(play_begin + 2000000000LL);
        const auto play_cpu_end = cpu_seconds_stat(pid);
        if (!play_cpu_begin || !play_cpu_end)
            return fail(program, "ended while playing");
        result.play_cpu_per_s = (*play_cpu_end - *play_cpu_begin) / 2.0;

        child.send("rests");
        while (true) {
            const auto line = child.read_line(30000);
            if (!line)
                return fail(program, "did not finish its rests on the seek bar");
            if (*line == "rested")
                break;
            if (line->startsWith("rest "))
                result.rests_ms.push_back(line->mid(5).toDouble());
        }

        child.send("watch");
        const auto sweep_cpu_begin = cpu_seconds_stat(pid);
        const qint64 sweep_begin = monotonic_ns();
        child.send("sweep " + QByteArray::number(sweep_ms));
        const auto swept = child.wait_for("swept", sweep_ms + 10000);
        const qint64 sweep_end = monotonic_ns();
        const auto sweep_cpu_end = cpu_seconds_stat(pid);
        child.send("stall");
        const auto stall = child.wait_for("stall", 5000);
        if (!swept || !stall || !sweep_cpu_begin || !sweep_cpu_end)
            return fail(program, "did not finish its sweep of the seek bar");
        result.pictures = swept->toDouble();
        result.sweep_cpu_per_s =
            (*sweep_cpu_end - *sweep_cpu_begin) / (double(sweep_end - sweep_begin) / 1e9);
        result.sweep_stall_ms = stall->split(' ').first().toDouble() / 1e6;
        if (!child.quit())
            return fail(program, "did not close cleanly");
        return result;
    }

    // Starts the program with nothing to play, lets it settle for 1.5 s, then hands it `target`
    // (a URL or a local path): the time from there to the first frame.
    std::optional<double> run_open(const Program &program, const QString &target) {
        QTemporaryDir home(QDir::tempPath() + "/nuvra-bench-home-XXXXXX");
        if (!home.isValid())
            return std::nullopt;
        const QStringList arguments = program.group == "bare" ? QStringList{"-"} : QStringList{};
        Child child(program.path, arguments, log_of(program),
                    environment_for(program, home.path()));
        if (!child.start())
            return fail(program, "did not start");
        const auto exposed = child.wait_for("expose", 30000);
        if (!exposed)
            return fail(program, "showed no window");
        sleep_until(exposed->toLongLong() + 1500000000LL);
        child.send("open " + target.toUtf8());
        const auto opened = child.wait_for("opened", 10000);
        const auto switched = opened ? child.wait_for("switched", 20000) : std::nullopt;
        if (!switched)
            return fail(program, "showed no frame of " + target.toUtf8());
        const double ms =
            double(switched->split(' ').first().toLongLong() - opened->toLongLong()) / 1e6;
        if (!child.quit())
            return fail(program, "did not close cleanly");
        return ms;
    }

    // As run_open for the local clip on a slow disk (bench_slow_io preloaded): each open of the
    // clip waits `open_ms`, each read `read_ms`. The time to the first frame, and the longest the
    // GUI thread did not answer meanwhile.
    std::optional<SlowOpenResult> run_slow_open(const Program &program, int open_ms, int read_ms) {
        QTemporaryDir home(QDir::tempPath() + "/nuvra-bench-home-XXXXXX");
        if (!home.isValid())
            return std::nullopt;
        QProcessEnvironment environment = environment_for(program, home.path());
        environment.insert("LD_PRELOAD", bin_ + "/libbench_slow_io.so");
        environment.insert("NUVRA_SLOW_IO_PATH", QFileInfo(clip_).absoluteFilePath());
        environment.insert("NUVRA_SLOW_IO_OPEN_MS", QString::number(open_ms));
        environment.insert("NUVRA_SLOW_IO_READ_MS", QString::number(read_ms));
        const QStringList arguments = program.group == "bare" ? QStringList{"-"} : QStringList{};
        Child child(program.path, arguments, log_of(program), environment);
        if (!child.start())
            return fail(program, "did not start");
        const auto exposed = child.wait_for("expose", 30000);
        if (!exposed)
            return fail(program, "showed no window");
        sleep_until(exposed->toLongLong() + 1500000000LL);
        child.send("watch");
        child.send("open " + QFileInfo(clip_).absoluteFilePath().toUtf8());
        const auto opened = child.wait_for("opened", 60000);
        const auto switched = opened ? child.wait_for("switched", 120000) : std::nullopt;
        if (!switched)
            return fail(program, "showed no frame of the slow file");
        child.send("stall");
        const auto stall = child.wait_for("stall", 10000);
        if (!stall)
            return fail(program, "gave no stall");
        SlowOpenResult result;
        result.first_frame_ms =
            double(switched->split(' ').first().toLongLong() - opened->toLongLong()) / 1e6;
        result.stall_ms = stall->split(' ').first().toDouble() / 1e6;
        if (!child.quit())
            return fail(program, "did not close cleanly");
        return result;
    }

    // `count` files in a row on the engine of `program`, by bench_endurance.
    std::optional<EnduranceResult> run_endurance(const Program &program, int count) {
        QTemporaryDir home(QDir::tempPath() + "/nuvra-bench-home-XXXXXX");
        if (!home.isValid())
            return std::nullopt;
        QProcess process;
        process.setProcessEnvironment(environment_for(program, home.path()));
        process.setStandardErrorFile(log_of(program), QIODevice::Append);
        process.start(bin_ + "/bench_endurance", {endurance_clip_, QString::number(count)});
        if (!process.waitForFinished(3600000) || process.exitCode() != 0)
            return fail(program, "did not play the files in a row");
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() == 4 && fields[0] == "endurance")
                return EnduranceResult{fields[1].toDouble(), fields[2].toDouble() / 1024.0,
                                       fields[3].toDouble() / 1024.0};
        }
        return fail(program, "gave no endurance report");
    }

    // A folder of three copies of the clip (the player makes its playlist of the folder).
    bool make_next_folder() {
        next_folder_ = work_ + "/next-folder";
        QDir(next_folder_).removeRecursively();
        if (!QDir().mkpath(next_folder_))
            return false;
        for (int i = 1; i <= 3; ++i)
            if (!QFile::copy(clip_, QStringLiteral("%1/clip %2.mp4").arg(next_folder_).arg(i)))
                return false;
        return true;
    }

    // Python's http.server on a free port of 127.0.0.1, serving the clip's folder; the clip's
    // URL, or empty when it could not start.
    QString start_http_server() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return QString();
        const quint16 port = probe.serverPort();
        probe.close();
        http_server_.setStandardOutputFile(work_ + "/logs/http-server.log");
        http_server_.setStandardErrorFile(work_ + "/logs/http-server.log");
        http_server_.start("python3", {"-m", "http.server", QString::number(port), "--bind",
                                       "127.0.0.1", "--directory", QFileInfo(clip_).path()});
        if (!http_server_.waitForStarted(5000))
            return QString();
        for (int attempt = 0; attempt < 100; ++attempt) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(100))
                return QStringLiteral("http://127.0.0.1:%1/%2")
                    .arg(port)
                    .arg(QFileInfo(clip_).fileName());
            sleep_until(monotonic_ns() + 50000000);
        }
        return QString();
    }

    void stop_http_server() {
        if (http_server_.state() != QProcess::NotRunning) {
            http_server_.terminate();
            if (!http_server_.waitForFinished(5000))
                http_server_.kill();
            http_server_.waitForFinished(5000);
        }
    }

    // Runs a program that prints "row" lines and collects them by key.
    bool run_rows(const QString &program, int runs) {
        QProcess process;
        process.setStandardErrorFile(work_ + "/logs/" + program + ".log", QIODevice::Append);
        process.start(bin_ + '/' + program, {QString::number(runs), "--rows"});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            progress(program + " failed; see " + work_ + "/logs/" + program + ".log");
            return false;
        }
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 7 && fields[0] == "row") {
                // row, key, unit, cold, median, min, max
                rows_[fields[1]] = {fields[3].toDouble(), fields[4].toDouble(),
                                    fields[5].toDouble(), fields[6].toDouble()};
            }
        }
        return true;
    }

    std::map<QByteArray, Timing> rows_; // the first, cold run of each is left out of the others

    const QString bin_, clip_, work_;
    QString cues_, preview_clip_, endurance_clip_;

private:
    // std::nullopt of any kind, after telling what failed.
    std::nullopt_t fail(const Program &program, const QByteArray &what) {
        progress(QStringLiteral("%1 %2; see %3")
                     .arg(program.name, QString::fromUtf8(what), log_of(program)));
        return std::nullopt;
    }

    QString log_of(const Program &program) const {
        return work_ + "/logs/" + program.group + ".log";
    }

    // A fresh HOME, and the player's engine.
    QProcessEnvironment environment_for(const Program &program, const QString &home) const {
        QProcessEnvironment environment = environment_;
        environment.insert("HOME", home);
        if (!program.engine.isEmpty())
            environment.insert("NUVRA_ENGINE", program.engine);
        return environment;
    }

    QString next_folder_;
    QProcess http_server_;

    QProcessEnvironment environment_;
};

Timing stats_of(const std::vector<double> &values) {
    return summarise(0, values);
}

// ---- The table ----

QString number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

void print_table_row(const QString &figure, const QString &unit, const QString &gstreamer,
                     const QString &qt, const QString &bare, const QString &ratio,
                     const QString &target, const QString &result) {
    std::printf("%-52s %-5s %-26s %-26s %-26s %-13s %-12s %s\n", qPrintable(figure),
                qPrintable(unit), qPrintable(gstreamer), qPrintable(qt), qPrintable(bare),
                qPrintable(ratio), qPrintable(target), qPrintable(result));
}

QString triple(const Timing &s, int decimals) {
    return QStringLiteral("%1 %2 %3")
        .arg(number(s.median, decimals), 8)
        .arg(number(s.min, decimals), 8)
        .arg(number(s.max, decimals), 8);
}

// The median, minimum and maximum of `values`; "-" for none.
QString cell(const std::vector<double> &values, int decimals) {
    return values.empty() ? QStringLiteral("       -") : triple(stats_of(values), decimals);
}

double median_of(const std::vector<double> &values) {
    return stats_of(values).median;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QString bin, clip, work, cues, preview_clip, endurance_clip;
    int runs = 7;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--bin")
            bin = arguments[i + 1];
        else if (arguments[i] == "--clip")
            clip = arguments[i + 1];
        else if (arguments[i] == "--work")
            work = arguments[i + 1];
        else if (arguments[i] == "--runs")
            runs = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == "--cues")
            cues = QFileInfo(arguments[i + 1]).absoluteFilePath();
        else if (arguments[i] == "--preview-clip")
            preview_clip = QFileInfo(arguments[i + 1]).absoluteFilePath();
        else if (arguments[i] == "--endurance-clip")
            endurance_clip = QFileInfo(arguments[i + 1]).absoluteFilePath();
    }
    if (bin.isEmpty() || clip.isEmpty() || work.isEmpty()) {
        std::fprintf(stderr, "usage: bench_runner --bin DIR --clip FILE --work DIR [--runs N] "
                             "[--cues FILE] [--preview-clip FILE] [--endurance-clip FILE]\n");
        return 2;
    }

    Runner runner(QDir(bin).absolutePath(), QFileInfo(clip).absoluteFilePath(),
                  QDir(work).absolutePath());
    runner.cues_ = cues;
    runner.preview_clip_ = preview_clip;
    runner.endurance_clip_ = endurance_clip;
    if (!runner.prepare() || !runner.make_next_folder())
        return 1;
    const QString player = runner.bin_ + "/bench_player";
    const QString bare = runner.bin_ + "/bench_bare";
    // The player on each engine and the bare program, each paused both ways.
    const std::vector<Program> programs = {
        {"gstreamer space", "gstreamer", player, "space", player_deliberate_delay_ms, "gstreamer"},
        {"gstreamer button", "gstreamer", player, "button", player_deliberate_delay_ms,
         "gstreamer"},
        {"qt space", "qt", player, "space", player_deliberate_delay_ms, "qt"},
        {"qt button", "qt", player, "button", player_deliberate_delay_ms, "qt"},
        {"bare space", "bare", bare, "space", 0, ""},
        {"bare button", "bare", bare, "button", 0, ""}};
    const Program &gstreamer = programs[0];
    const Program &qt = programs[2];
    const Program &bare_program = programs[4];
    const QByteArray load_before = read_proc("/proc/loadavg").split(' ').first();

    // One warm-up run of each program (caches filled; its figures are dropped, but strace watches
    // it while paused), then the timed runs, rotating which goes first.
    std::map<QString, std::optional<FileCalls>> file_calls;
    for (const Program *program : {&gstreamer, &qt, &bare_program}) {
        progress("warm-up: " + program->group);
        const auto result = runner.run_program(*program, true, 120000);
        if (!result)
            return 1;
        file_calls[program->group] = result->file_calls;
    }
    // By program ("gstreamer", "qt", "bare") and by program and way ("gstreamer space", ...).
    std::map<QString, std::vector<RunResult>> results;
    for (int run = 0; run < runs; ++run) {
        std::vector<const Program *> order;
        for (const Program &program : programs)
            order.push_back(&program);
        std::rotate(order.begin(), order.begin() + run % order.size(), order.end());
        for (const Program *program : order) {
            progress(QStringLiteral("run %1/%2: %3").arg(run + 1).arg(runs).arg(program->name));
            const auto result = runner.run_program(*program, false, 30000);
            if (!result)
                return 1;
            results[program->group].push_back(*result);
            results[program->name].push_back(*result);
        }
    }

    // The Next key, the embedded cues and the preview: the same rotation, one kind at a time.
    const std::vector<const Program *> three = {&gstreamer, &qt, &bare_program};
    std::map<QString, std::vector<NextResult>> next_results;
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < three.size(); ++i) {
            const Program &program = *three[(i + size_t(run)) % three.size()];
            progress(QStringLiteral("next %1/%2: %3").arg(run + 1).arg(runs).arg(program.group));
            const auto result = runner.run_next(program);
            if (!result)
                return 1;
            next_results[program.group].push_back(*result);
        }
    }
    std::map<QString, std::vector<double>> cue_lateness; // the worst of each run, absolute
    std::map<QString, std::vector<double>> cue_signed;   // every cue, signed
    if (!runner.cues_.isEmpty()) {
        for (int run = 0; run < runs; ++run) {
            for (const Program *program :
                 run % 2 ? std::vector{&qt, &gstreamer} : std::vector{&gstreamer, &qt}) {
                progress(
                    QStringLiteral("cues %1/%2: %3").arg(run + 1).arg(runs).arg(program->group));
                const auto result = runner.run_cues(*program);
                if (!result)
                    return 1;
                double worst = 0;
                for (double lateness : *result) {
                    worst = std::max(worst, std::abs(lateness));
                    cue_signed[program->group].push_back(lateness);
                }
                cue_lateness[program->group].push_back(worst);
            }
        }
    }
    std::map<QString, std::vector<PreviewResult>> preview_results;
    if (!runner.preview_clip_.isEmpty()) {
        for (int run = 0; run < runs; ++run) {
            for (const Program *program :
                 run % 2 ? std::vector{&qt, &gstreamer} : std::vector{&gstreamer, &qt}) {
                progress(
                    QStringLiteral("preview %1/%2: %3").arg(run + 1).arg(runs).arg(program->group));
                const auto result = runner.run_preview(*program);
                if (!result)
                    return 1;
                preview_results[program->group].push_back(*result);
            }
        }
    }
    // Open over loopback and locally, each program in turn.
    std::map<QString, std::vector<double>> open_url_ms, open_local_ms;
    const QString url = runner.start_http_server();
    if (url.isEmpty()) {
        progress("the HTTP server did not start; see " + runner.work_ + "/logs/http-server.log");
        return 1;
    }
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < three.size(); ++i) {
            const Program &program = *three[(i + size_t(run)) % three.size()];
            for (const bool remote : {run % 2 == 0, run % 2 != 0}) {
                progress(QStringLiteral("open %1 %2/%3: %4")
                             .arg(remote ? "URL" : "file")
                             .arg(run + 1)
                             .arg(runs)
                             .arg(program.group));
                const auto ms = runner.run_open(program, remote ? url : runner.clip_);
                if (!ms) {
                    runner.stop_http_server();
                    return 1;
                }
                (remote ? open_url_ms : open_local_ms)[program.group].push_back(*ms);
            }
        }
    }
    runner.stop_http_server();
    // The clip on a slow disk: opens of 2 s each, then reads of 150 ms each (a few runs: each
    // takes seconds).
    std::map<QString, std::vector<double>> slow_open_stall_ms, slow_read_frame_ms;
    for (int run = 0; run < std::min(runs, 3); ++run) {
        for (const Program *program : {&gstreamer, &qt}) {
            progress(QStringLiteral("slow disk %1/%2: %3")
                         .arg(run + 1)
                         .arg(std::min(runs, 3))
                         .arg(program->group));
            const auto opens = runner.run_slow_open(*program, 2000, 0);
            const auto reads = runner.run_slow_open(*program, 0, 150);
            if (!opens || !reads)
                return 1;
            slow_open_stall_ms[program->group].push_back(opens->stall_ms);
            slow_read_frame_ms[program->group].push_back(reads->first_frame_ms);
        }
    }
    // A failure here leaves the rest of the table standing: the row says so.
    std::map<QString, EnduranceResult> endurance;
    QStringList endurance_failed;
    if (!runner.endurance_clip_.isEmpty()) {
        for (const Program *program : {&gstreamer, &qt}) {
            progress(QString::number(endurance_files(*program)) +
                     " files in a row: " + program->group);
            const auto result = runner.run_endurance(*program, endurance_files(*program));
            if (result)
                endurance[program->group] = *result;
            else
                endurance_failed << program->group;
        }
    }

    progress("subtitle readers and lookup");
    if (!runner.run_rows("bench_subtitles", std::max(runs, 9)))
        return 1;
    progress("positions file rewrite");
    if (!runner.run_rows("bench_positions", std::max(runs, 9)))
        return 1;
    progress("ASS frame");
    if (!runner.run_rows("bench_ass", std::max(runs, 9)))
        return 1;
    const QByteArray load_after = read_proc("/proc/loadavg").split(' ').first();

    // ---- The table ----
    auto values = [&results](const QString &name, double RunResult::*field) {
        std::vector<double> list;
        for (const RunResult &result : results[name])
            list.push_back(result.*field);
        return list;
    };
    const QStringList engines = {"gstreamer", "qt"};

    std::printf("Nuvra Media Player benchmarks: %d interleaved runs of each program and way of "
                "pausing on a 1920x1080 H.264 + AAC clip; load average %s before, %s after\n",
                runs, load_before.constData(), load_after.constData());
    print_table_row("figure", "unit", "player, GStreamer engine", "player, Qt engine",
                    "bare Qt program", "ratio gst/qt", "target", "result");
    print_table_row("", "", "  median      min      max", "  median      min      max",
                    "  median      min      max", "", "", "");

    bool all_met = true;
    // "met", or "MISSED" with the engines that missed.
    auto verdict = [&all_met](const std::vector<std::pair<QString, bool>> &checks) {
        QStringList missed;
        for (const auto &[name, met] : checks)
            if (!met)
                missed << name;
        if (missed.isEmpty())
            return QStringLiteral("met");
        all_met = false;
        missed.removeAll(QString());
        return missed.isEmpty() ? QStringLiteral("MISSED")
                                : QStringLiteral("MISSED (%1)").arg(missed.join(", "));
    };
    // The player on each engine against the bare program: the ratio of the medians.
    auto compared = [&](const QString &figure, const QString &unit, double RunResult::*field,
                        int decimals, double target) {
        const double floor = median_of(values("bare", field));
        std::vector<std::pair<QString, bool>> checks;
        QStringList ratios;
        for (const QString &engine : engines) {
            const double ratio = floor > 0 ? median_of(values(engine, field)) / floor : 0;
            ratios << number(ratio, 2) + "x";
            checks.push_back({engine, ratio <= target});
        }
        print_table_row(figure, unit, cell(values("gstreamer", field), decimals),
                        cell(values("qt", field), decimals), cell(values("bare", field), decimals),
                        ratios.join('/'), "<= " + number(target, 2) + "x", verdict(checks));
    };
    // A limit on the player's median on each engine, for the runs of `way` ("" for all runs).
    auto absolute = [&](const QString &figure, const QString &unit, const QString &way,
                        double RunResult::*field, int decimals, double limit,
                        const QString &target) {
        const QString suffix = way.isEmpty() ? QString() : " " + way;
        std::vector<std::pair<QString, bool>> checks;
        for (const QString &engine : engines)
            checks.push_back({engine, median_of(values(engine + suffix, field)) <= limit});
        print_table_row(figure, unit, cell(values("gstreamer" + suffix, field), decimals),
                        cell(values("qt" + suffix, field), decimals),
                        cell(values("bare" + suffix, field), decimals), "", target,
                        verdict(checks));
    };
    auto information = [&](const QString &figure, const QString &unit, double RunResult::*field) {
        print_table_row(figure, unit, cell(values("gstreamer", field), 0),
                        cell(values("qt", field), 0), cell(values("bare", field), 0), "", "", "");
    };
    // A row of figures by program, with a limit on the medians of the programs in `judged`.
    auto by_program = [&](const QString &figure, const QString &unit,
                          std::map<QString, std::vector<double>> &by, int decimals,
                          const QStringList &judged, double limit, const QString &target) {
        std::vector<std::pair<QString, bool>> checks;
        for (const QString &name : judged)
            checks.push_back({name, !by[name].empty() && median_of(by[name]) <= limit});
        print_table_row(figure, unit, cell(by["gstreamer"], decimals), cell(by["qt"], decimals),
                        cell(by["bare"], decimals), "", target,
                        judged.isEmpty() ? QString() : verdict(checks));
    };

    compared("start-up to window shown", "ms", &RunResult::window_ms, 1, window_ratio_target);
    compared("start-up to first video frame (-600 ms)", "ms", &RunResult::frame_ms, 1,
             start_ratio_target);
    compared("peak memory (VmHWM), 5 s of 1080p play", "MiB", &RunResult::peak_mib, 1,
             playing_ratio_target);
    compared("CPU per second of 1080p play", "s", &RunResult::playing_cpu_per_s, 3,
             playing_ratio_target);
    for (const char *way : {"space", "button"}) {
        const QString by = way == QLatin1String("space") ? "Space key" : "play button";
        absolute("CPU in 10 s paused by the " + by, "s", way, &RunResult::paused_cpu_s, 3,
                 paused_cpu_limit_s, "<= 0.05 s");
        absolute("frames shown in 10 s paused by the " + by, "count", way,
                 &RunResult::paused_frames, 0, paused_frames_limit, "<= 1");
    }
    absolute("widget repaints while paused, 10 s", "count", "", &RunResult::paints, 0, 0, "0");
    information("window update requests while paused, 10 s", "count", &RunResult::updates);
    information("GUI-thread allocations while paused, 10 s", "count", &RunResult::allocations);
    {
        auto shown = [](const std::optional<FileCalls> &calls) {
            return calls ? QStringLiteral("%1 (all threads %2)")
                               .arg(calls->gui_thread)
                               .arg(calls->all_threads)
                         : QStringLiteral("n/a");
        };
        std::vector<std::pair<QString, bool>> checks;
        for (const QString &engine : engines)
            checks.push_back({engine, file_calls[engine] && file_calls[engine]->gui_thread == 0});
        print_table_row("GUI-thread file calls while paused, 3 s", "count",
                        shown(file_calls["gstreamer"]), shown(file_calls["qt"]),
                        shown(file_calls["bare"]), "", "0", verdict(checks));
    }

    {
        std::map<QString, std::vector<double>> playing, stall, frame;
        for (const auto &[name, list] : next_results) {
            for (const NextResult &result : list) {
                playing[name].push_back(result.playing_stall_ms);
                stall[name].push_back(result.next_stall_ms);
                frame[name].push_back(result.key_to_frame_ms);
            }
        }
        by_program("GUI thread's longest stall, 1 s of 1080p play", "ms", playing, 1, {}, 0, "");
        by_program("GUI thread's longest stall, Next key while playing", "ms", stall, 1,
                   {"gstreamer"}, next_stall_limit_ms, "<= 20 ms gst");
        by_program("Next key to the next file's first frame", "ms", frame, 1, {"gstreamer"},
                   next_frame_limit_ms, "<= 150 ms gst");
    }
    if (!cue_lateness.empty())
        by_program("embedded cue painted vs its start, worst |x| of 2", "ms", cue_lateness, 1,
                   engines, cue_limit_ms, "<= 40 ms");
    if (!preview_results.empty()) {
        std::map<QString, std::vector<double>> rests, stall, play_cpu, sweep_cpu;
        std::map<QString, int> missing;
        for (const auto &[name, list] : preview_results) {
            for (const PreviewResult &result : list) {
                for (double rest : result.rests_ms) {
                    // A rest without a picture counts as its whole wait.
                    rests[name].push_back(rest < 0 ? 2000 : rest);
                    missing[name] += rest < 0;
                }
                stall[name].push_back(result.sweep_stall_ms);
                play_cpu[name].push_back(result.play_cpu_per_s);
                sweep_cpu[name].push_back(result.sweep_cpu_per_s);
            }
        }
        by_program("preview: pointer rest to picture (all rests)", "ms", rests, 1, engines,
                   preview_limit_ms, "<= 150 ms");
        by_program("preview: GUI thread's longest stall, sweeping", "ms", stall, 1, engines,
                   sweep_stall_limit_ms, "<= 20 ms");
        by_program("preview: CPU per second of play, before", "s", play_cpu, 3, {}, 0, "");
        by_program("preview: CPU per second of play, sweeping", "s", sweep_cpu, 3, {}, 0, "");
        if (missing["gstreamer"] + missing["qt"] > 0)
            std::printf("preview: rests without a picture within 2 s: GStreamer %d, Qt %d\n",
                        missing["gstreamer"], missing["qt"]);
    }
    by_program("open URL (loopback HTTP) to first frame", "ms", open_url_ms, 1, {}, 0, "");
    by_program("open the same file locally to first frame", "ms", open_local_ms, 1, {}, 0, "");
    by_program("longest GUI stall opening a file whose opens take 2 s", "ms", slow_open_stall_ms, 1,
               {"gstreamer"}, slow_open_stall_limit_ms, "<= 20 ms");
    {
        // The GStreamer engine at most as slow as Qt Multimedia's on a disk of 150 ms reads.
        const bool met =
            !slow_read_frame_ms["gstreamer"].empty() && !slow_read_frame_ms["qt"].empty() &&
            median_of(slow_read_frame_ms["gstreamer"]) <= median_of(slow_read_frame_ms["qt"]);
        print_table_row("first frame of a file whose reads take 150 ms", "ms",
                        cell(slow_read_frame_ms["gstreamer"], 0), cell(slow_read_frame_ms["qt"], 0),
                        "", "", "<= Qt engine", verdict({{"gstreamer", met}}));
    }
    if (endurance.empty() && endurance_failed.isEmpty()) {
        print_table_row("files in a row (GStreamer 1,500, Qt 500)", "",
                        "not run (bench/run --endurance)", "", "", "", "", "");
    } else {
        std::map<QString, std::vector<double>> per_file, after_20, at_end;
        std::vector<std::pair<QString, bool>> checks;
        QStringList ratios;
        for (const auto &[name, result] : endurance) {
            per_file[name].push_back(result.ms_per_file);
            after_20[name].push_back(result.rss_after_20_mib);
            at_end[name].push_back(result.rss_at_end_mib);
        }
        for (const QString &engine : engines) {
            if (endurance_failed.contains(engine)) {
                ratios << "failed";
                checks.push_back({engine, false});
                continue;
            }
            const EnduranceResult &result = endurance[engine];
            const double ratio =
                result.rss_after_20_mib > 0 ? result.rss_at_end_mib / result.rss_after_20_mib : 0;
            ratios << number(ratio, 2) + "x";
            checks.push_back({engine, ratio > 0 && ratio <= endurance_memory_ratio});
        }
        by_program("files in a row (GStreamer 1,500, Qt 500): time per file", "ms", per_file, 1, {},
                   0, "");
        by_program("files in a row (GStreamer 1,500, Qt 500): VmRSS after the first 20", "MiB",
                   after_20, 1, {}, 0, "");
        print_table_row("files in a row (GStreamer 1,500, Qt 500): VmRSS at the end", "MiB",
                        cell(at_end["gstreamer"], 1), cell(at_end["qt"], 1), "", ratios.join('/'),
                        "<= 1.10x", verdict(checks));
        for (const QString &engine : endurance_failed)
            std::printf("files in a row on the %s engine failed; see %s/logs/%s.log\n",
                        qPrintable(engine), qPrintable(runner.work_), qPrintable(engine));
    }

    // The core library's rows: one figure each, in the first column.
    auto single = [&](const QByteArray &key, const QString &figure, const QString &unit,
                      double limit, const QString &target) {
        const Timing s = runner.rows_[key];
        print_table_row(figure, unit, triple(s, 2), "", "", "", target,
                        verdict({{"", s.median < limit}}));
    };
    // A figure without a target.
    auto information_row = [&](const QByteArray &key, const QString &figure) {
        print_table_row(figure, "ms", triple(runner.rows_[key], 2), "", "", "", "(information)",
                        "");
    };
    print_table_row("core library (no engine)", "", "  median      min      max", "", "", "", "",
                    "");
    single("srt_parse", "SubRip parse, 50,000 cues", "ms", 20, "< 20 ms");
    single("vtt_parse", "WebVTT parse, 50,000 cues", "ms", 40, "< 40 ms");
    single("ttml_parse", "TTML parse, 50,000 cues", "ms", 80, "< 80 ms");
    single("vtt_crlf_parse", "WebVTT parse, 50,000 cues, CR LF", "ms", 40, "< 40 ms");
    single("ttml_nested_parse", "TTML parse, 50,000 cues, dur, nested", "ms", 80, "< 80 ms");
    single("line_feeds_20mb", "CR LF to LF, 20 MB text", "ms", 100, "< 100 ms");
    information_row("first_touch_result", "  machine floor: first touch of a fresh result");
    single("subtitle_lookup", "subtitle lookup at the last of 50,000 cues", "us", 100, "< 100 us");
    single("positions_rewrite", "set_position, 10,000-entry file rewritten", "ms", 20, "< 20 ms");
    // Drawn off the GUI thread; a frame's budget at 25 frames a second is 40 ms.
    single("ass_frame_small", "ASS frame, six events, 716x403 (libass + blend)", "ms", 10,
           "< 10 ms");
    single("ass_frame_1080", "ASS frame, six events, 1920x1080 (libass + blend)", "ms", 20,
           "< 20 ms");
    // The GUI thread's part of the same frame: the overlay takes the picture and paints it.
    information_row("ass_composite_small", "  overlay's paint, 716x403 (GUI thread)");
    information_row("ass_composite_shaped_small", "  shaped overlay's shape + paint, 716x403");
    information_row("ass_composite_1080", "  overlay's paint, 1920x1080 (GUI thread)");
    information_row("ass_composite_shaped_1080", "  shaped overlay's shape + paint, 1920x1080");

    std::printf("first runs of their processes, left out above: SubRip %.1f ms, WebVTT %.1f ms, "
                "TTML %.1f ms, lookup %.1f us, set_position %.1f ms\n",
                runner.rows_["srt_parse"].cold, runner.rows_["vtt_parse"].cold,
                runner.rows_["ttml_parse"].cold, runner.rows_["subtitle_lookup"].cold,
                runner.rows_["positions_rewrite"].cold);
    for (const QString &engine : engines) {
        if (!cue_signed[engine].empty()) {
            QStringList shown;
            for (double lateness : cue_signed[engine])
                shown << QString::number(lateness, 'f', 0);
            std::printf("embedded cues, painted minus start (ms), %s: %s\n", qPrintable(engine),
                        qPrintable(shown.join(' ')));
        }
    }
    for (const QString &engine : engines) {
        for (const RunResult &result : results[engine]) {
            if (!result.painted.isEmpty()) {
                std::printf("painted while paused (%s): %s\n", qPrintable(engine),
                            result.painted.constData());
                break;
            }
        }
    }
    std::fflush(stdout);
    return all_met ? 0 : 3;
}
