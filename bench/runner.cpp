// Runs the benchmark suite and prints one table (see README.md): the player (bench_player) and the
// bare engine window (bench_bare), each paused once by the Space key and once by the play button,
// in turn on a generated clip; then bench_subtitles and bench_positions. Progress
// goes to stderr, the table to stdout; the programs' own stderr goes to WORK/logs, emptied first.
// Usage: bench_runner --bin DIR --clip FILE --work DIR [--runs N]
// Needs a display (bench/run starts it under xvfb-run); every run of a program gets its own
// temporary HOME.

#include "timing.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

// The start-up rules wait on purpose before the command-line file plays: it is handed over 100 ms
// after construction and played 500 ms later.
constexpr double player_deliberate_delay_ms = 600;
constexpr int play_before_memory_ms = 5000;
// The playing CPU is taken over the last 4 s of those 5, after the start-up's own work.
constexpr int play_cpu_from_ms = 1000;
constexpr int paused_window_ms = 10000;
constexpr int trace_window_ms = 3000;
constexpr double start_ratio_target = 1.15;
constexpr double playing_ratio_target = 1.10;
constexpr double paused_cpu_limit_s = 0.08;
constexpr double paused_frames_limit = 1;

qint64 monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void sleep_until(qint64 deadline_ns) {
    timespec until{};
    until.tv_sec = time_t(deadline_ns / 1000000000);
    until.tv_nsec = long(deadline_ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

void progress(const QString &text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

QByteArray read_proc(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// VmHWM of the process in MiB, or nullopt.
std::optional<double> peak_memory_mib(qint64 pid) {
    for (const QByteArray &line : read_proc(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return std::nullopt;
}

// utime + stime of the process in seconds (/proc/<pid>/stat, in clock ticks).
std::optional<double> cpu_seconds_stat(qint64 pid) {
    const QByteArray stat = read_proc(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype name_end = stat.lastIndexOf(')');
    if (name_end < 0)
        return std::nullopt;
    // After the name come the fields from the third on: utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = stat.mid(name_end + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// One program under measurement, talking the probe's line protocol (probe.h).
class Child {
public:
    Child(const QString &program, const QStringList &arguments, const QString &log_path,
          const QProcessEnvironment &environment) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setProcessEnvironment(environment);
        process_.setStandardErrorFile(log_path, QIODevice::Append);
    }

    ~Child() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool start() {
        started_ns_ = monotonic_ns();
        process_.start();
        return process_.waitForStarted(10000);
    }

    qint64 started_ns() const { return started_ns_; }
    qint64 pid() const { return process_.processId(); }

    // The rest of the first line that starts with `key` and a space; nullopt after `timeout_ms`
    // or when the program ends.
    std::optional<QByteArray> wait_for(const QByteArray &key, int timeout_ms) {
        const qint64 deadline = monotonic_ns() + qint64(timeout_ms) * 1000000;
        while (true) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line.startsWith(key + ' '))
                    return line.mid(key.size() + 1);
            }
            const qint64 left_ms = (deadline - monotonic_ns()) / 1000000;
            if (left_ms <= 0 || process_.state() != QProcess::Running)
                return std::nullopt;
            process_.waitForReadyRead(int(std::min<qint64>(left_ms, 1000)));
        }
    }

    void send(const QByteArray &command) {
        process_.write(command + '\n');
        process_.waitForBytesWritten(1000);
    }

    // Asks the program to close its window and waits; true when it ended by itself with 0.
    bool quit() {
        send("quit");
        if (!process_.waitForFinished(15000))
            return false;
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

private:
    QProcess process_;
    qint64 started_ns_ = 0;
};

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
    QString name;  // the program and the way it is paused, e.g. "player space"
    QString group; // "player" or "bare": the rows of both ways together
    QString path;
    QByteArray pause_way; // "space" or "button" (probe.h)
    double deliberate_delay_ms = 0;
};

class Runner {
public:
    Runner(QString bin, QString clip, QString work) : bin_(bin), clip_(clip), work_(work) {}

    bool prepare() {
        QDir(work_ + "/logs").removeRecursively();
        if (!QDir().mkpath(work_ + "/logs") || !QDir().mkpath(work_ + "/cache"))
            return false;
        environment_ = QProcessEnvironment::systemEnvironment();
        // Settings, positions and everything else a program keeps goes under its own HOME; only
        // the caches (GStreamer's plugin registry, fonts, shaders) are shared between the runs,
        // as on a desktop where the programs have run before.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            environment_.remove(name);
        environment_.insert("XDG_CACHE_HOME", work_ + "/cache");
        environment_.insert("QT_QPA_PLATFORM", "xcb");
        if (!environment_.contains("XDG_RUNTIME_DIR")) {
            const QString runtime = work_ + "/runtime";
            QDir().mkpath(runtime);
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment_.insert("XDG_RUNTIME_DIR", runtime);
        }
        return true;
    }

    std::optional<RunResult> run_program(const Program &program, bool trace, int timeout_ms) {
        QTemporaryDir home(QDir::tempPath() + "/nuvra-bench-home-XXXXXX");
        if (!home.isValid())
            return std::nullopt;
        QProcessEnvironment environment = environment_;
        environment.insert("HOME", home.path());
        const QString log = work_ + "/logs/" + program.group + ".log";

        Child child(program.path, QStringList{clip_}, log, environment);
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

private:
    std::optional<RunResult> fail(const Program &program, const char *what) {
        progress(QStringLiteral("%1 %2; see %3/logs/%4.log")
                     .arg(program.name, what, work_, program.group));
        return std::nullopt;
    }

    QProcessEnvironment environment_;
};

Timing stats_of(const std::vector<double> &values) {
    return summarise(0, values);
}

// ---- The table ----

QString number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

void print_table_row(const QString &figure, const QString &unit, const QString &ours,
                     const QString &bare, const QString &ratio, const QString &target,
                     const QString &result) {
    std::printf("%-44s %-6s %-26s %-26s %-6s %-11s %s\n", qPrintable(figure), qPrintable(unit),
                qPrintable(ours), qPrintable(bare), qPrintable(ratio), qPrintable(target),
                qPrintable(result));
}

QString triple(const Timing &s, int decimals) {
    return QStringLiteral("%1 %2 %3")
        .arg(number(s.median, decimals), 8)
        .arg(number(s.min, decimals), 8)
        .arg(number(s.max, decimals), 8);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QString bin, clip, work;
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
    }
    if (bin.isEmpty() || clip.isEmpty() || work.isEmpty()) {
        std::fprintf(stderr, "usage: bench_runner --bin DIR --clip FILE --work DIR [--runs N]\n");
        return 2;
    }

    Runner runner(QDir(bin).absolutePath(), QFileInfo(clip).absoluteFilePath(),
                  QDir(work).absolutePath());
    if (!runner.prepare())
        return 1;
    const std::vector<Program> programs = {
        {"player space", "player", runner.bin_ + "/bench_player", "space",
         player_deliberate_delay_ms},
        {"player button", "player", runner.bin_ + "/bench_player", "button",
         player_deliberate_delay_ms},
        {"bare space", "bare", runner.bin_ + "/bench_bare", "space", 0},
        {"bare button", "bare", runner.bin_ + "/bench_bare", "button", 0}};
    const QByteArray load_before = read_proc("/proc/loadavg").split(' ').first();

    // One warm-up run of each program (caches filled; its figures are dropped, but strace watches
    // it while paused), then the timed runs, rotating which goes first.
    std::map<QString, std::optional<FileCalls>> file_calls;
    for (const Program *program : {&programs[0], &programs[2]}) {
        progress("warm-up: " + program->group);
        const auto result = runner.run_program(*program, true, 120000);
        if (!result)
            return 1;
        file_calls[program->group] = result->file_calls;
    }
    // By program ("player", "bare") and by program and way ("player space", ...).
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
    progress("subtitle readers and lookup");
    if (!runner.run_rows("bench_subtitles", std::max(runs, 9)))
        return 1;
    progress("positions file rewrite");
    if (!runner.run_rows("bench_positions", std::max(runs, 9)))
        return 1;
    const QByteArray load_after = read_proc("/proc/loadavg").split(' ').first();

    auto series = [&results](const QString &name, double RunResult::*field) {
        std::vector<double> values;
        for (const RunResult &result : results[name])
            values.push_back(result.*field);
        return stats_of(values);
    };

    std::printf("Nuvra Media Player benchmarks: %d interleaved runs of each program and way of "
                "pausing on a 1920x1080 H.264 + AAC clip; load average %s before, %s after\n",
                runs, load_before.constData(), load_after.constData());
    print_table_row("figure", "unit", "player: median min max", "bare: median min max", "ratio",
                    "target", "result");

    bool all_met = true;
    auto verdict = [&all_met](bool met) {
        all_met = all_met && met;
        return QString(met ? "met" : "MISSED");
    };
    auto compared = [&](const QString &figure, const QString &unit, double RunResult::*field,
                        int decimals, double target) {
        const Timing ours = series("player", field);
        const Timing floor = series("bare", field);
        const double ratio = floor.median > 0 ? ours.median / floor.median : 0;
        print_table_row(figure, unit, triple(ours, decimals), triple(floor, decimals),
                        number(ratio, 2) + "x", "<= " + number(target, 2) + "x",
                        verdict(ratio <= target));
    };
    // A limit on the player's median, for the runs of `way` ("" for all runs).
    auto absolute = [&](const QString &figure, const QString &unit, const QString &way,
                        double RunResult::*field, int decimals, double limit,
                        const QString &target) {
        const QString suffix = way.isEmpty() ? QString() : " " + way;
        const Timing ours = series("player" + suffix, field);
        const Timing floor = series("bare" + suffix, field);
        print_table_row(figure, unit, triple(ours, decimals), triple(floor, decimals), "", target,
                        verdict(ours.median <= limit));
    };
    auto information = [&](const QString &figure, const QString &unit, double RunResult::*field) {
        print_table_row(figure, unit, triple(series("player", field), 0),
                        triple(series("bare", field), 0), "", "", "");
    };
    auto single = [&](const QByteArray &key, const QString &figure, const QString &unit,
                      double limit, const QString &target) {
        const Timing s = runner.rows_[key];
        print_table_row(figure, unit, triple(s, 2), "", "", target, verdict(s.median < limit));
    };

    compared("start-up to window shown", "ms", &RunResult::window_ms, 1, start_ratio_target);
    compared("start-up to first video frame (-600 ms)", "ms", &RunResult::frame_ms, 1,
             start_ratio_target);
    compared("peak memory (VmHWM), 5 s of 1080p play", "MiB", &RunResult::peak_mib, 1,
             playing_ratio_target);
    compared("CPU per second of 1080p play", "s", &RunResult::playing_cpu_per_s, 3,
             playing_ratio_target);
    for (const char *way : {"space", "button"}) {
        const QString by = way == QLatin1String("space") ? "Space key" : "play button";
        absolute("CPU in 10 s paused by the " + by, "s", way, &RunResult::paused_cpu_s, 3,
                 paused_cpu_limit_s, "<= 0.08 s");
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
        const std::optional<FileCalls> &ours = file_calls["player"];
        print_table_row("GUI-thread file calls while paused, 3 s", "count", shown(ours),
                        shown(file_calls["bare"]), "", "0", verdict(ours && ours->gui_thread == 0));
    }
    single("srt_parse", "SubRip parse, 50,000 cues", "ms", 20, "< 20 ms");
    single("vtt_parse", "WebVTT parse, 50,000 cues", "ms", 40, "< 40 ms");
    single("ttml_parse", "TTML parse, 50,000 cues", "ms", 80, "< 80 ms");
    single("vtt_crlf_parse", "WebVTT parse, 50,000 cues, CR LF", "ms", 40, "< 40 ms");
    single("ttml_nested_parse", "TTML parse, 50,000 cues, dur, nested", "ms", 80, "< 80 ms");
    single("line_feeds_20mb", "CR LF to LF, 20 MB text", "ms", 100, "< 100 ms");
    single("subtitle_lookup", "subtitle lookup at the last of 50,000 cues", "us", 100, "< 100 us");
    single("positions_rewrite", "set_position, 10,000-entry file rewritten", "ms", 20, "< 20 ms");

    std::printf("first runs of their processes, left out above: SubRip %.1f ms, WebVTT %.1f ms, "
                "TTML %.1f ms, lookup %.1f us, set_position %.1f ms\n",
                runner.rows_["srt_parse"].cold, runner.rows_["vtt_parse"].cold,
                runner.rows_["ttml_parse"].cold, runner.rows_["subtitle_lookup"].cold,
                runner.rows_["positions_rewrite"].cold);
    for (const RunResult &result : results["player"]) {
        if (!result.painted.isEmpty()) {
            std::printf("painted while paused: %s\n", result.painted.constData());
            break;
        }
    }
    std::fflush(stdout);
    return all_met ? 0 : 3;
}
