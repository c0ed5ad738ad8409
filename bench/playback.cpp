// What playing costs at a given video size, beside the peers: the player (bench_player) with its
// window sized so that its video area is exactly WxH, the bare Qt Multimedia window
// (bench_bare) sized the same, mpv with its X11 output and with its default one, and GStreamer's
// own pipeline as the floor (gst-launch-1.0 playbin3 decoding only, and decoding, scaling and
// converting to BGRx at WxH), at 716x392 (the player's starting video area), 1280x720 and
// 1920x1080 (fullscreen). In each round every program plays once at each size, the programs
// alternating; the CPU per second of play and the peak memory are taken for each run. With
// --ass-clip, the player also plays a film with the six-event ASS track, the track on and off in
// turn: the CPU per second and the GUI thread's longest stall. Sound goes to a null sink of a
// PulseAudio server of the run's own, for every program. Prints its tables on stdout, progress
// and each run's figures (threads included) on stderr, the programs' own messages in WORK/logs.
// Usage: bench_playback --bin DIR --clip FILE --work DIR [--runs N] [--outputs LIST]
//                       [--ass-clip FILE]
// (--outputs: the player's presentation paths to force, e.g. "software,gl", each a row of its own
// through NUVRA_VIDEO_OUTPUT; without it the player runs once, on the path it picks itself.)
// Needs a display of 1920x1080 (bench/run starts it under xvfb-run). Exit status 0 when every
// target is met, 3 when one is missed, 1 when a measurement could not be made.

#include "host.h"
#include "timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace host;

namespace {

// The playing CPU is taken over 8 s, from 1 s after the video area has its size (the player and
// the bare program) or from 3 s after the start (the programs without a probe, whose first frame
// comes well within that); the peak memory at the end of those 8 s.
constexpr int settle_ms = 1000;
constexpr int external_settle_ms = 3000;
constexpr int measure_ms = 8000;
// The player at most this much above mpv's X11 output and GStreamer's scaling pipeline, and its
// peak memory at most mpv's default output's.
constexpr double mpv_ratio_target = 1.10;
constexpr double gstreamer_ratio_target = 1.30;
constexpr double memory_ratio_target = 1.0;
// The GUI thread's longest stall with the ASS track drawn.
constexpr double ass_stall_limit_ms = 20;

struct Size {
    QString name; // "716x392", or "1920x1080 (fullscreen)"
    int width = 0;
    int height = 0;
    bool fullscreen = false;
};

struct Program {
    QString name;
    bool probe = false;  // talks the probe's protocol (bench_player, bench_bare)
    bool judged = false; // the player: its rows are held to the targets
    QString path;
    std::function<QStringList(const Size &)> arguments;
    std::map<QString, QString> environment;
};

struct Sample {
    double cpu_per_s = 0;
    double peak_mib = 0;
    std::map<QByteArray, double> threads; // cores by thread name
};

struct AssSample {
    double cpu_per_s = 0;
    double stall_ms = 0;
};

QString number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// "median (min-max)" of `values`; "-" for none.
QString cell(const std::vector<double> &values, int decimals) {
    if (values.empty())
        return QStringLiteral("-");
    const Timing t = summarise(0, values);
    return QStringLiteral("%1 (%2-%3)")
        .arg(number(t.median, decimals), number(t.min, decimals), number(t.max, decimals));
}

double median_of(const std::vector<double> &values) {
    return summarise(0, values).median;
}

double load_average() {
    return read_proc("/proc/loadavg").split(' ').first().toDouble();
}

// A program's output of a few lines, or empty when it failed.
QByteArray output_of(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// Width and height of an X window as xwininfo gives them.
std::optional<QSize> window_size(const QByteArray &id) {
    const QByteArray info = output_of("xwininfo", {"-id", QString::fromLatin1(id)});
    const QRegularExpression width("Width: (\\d+)"), height("Height: (\\d+)");
    const auto w = width.match(QString::fromLatin1(info));
    const auto h = height.match(QString::fromLatin1(info));
    if (!w.hasMatch() || !h.hasMatch())
        return std::nullopt;
    return QSize(w.captured(1).toInt(), h.captured(1).toInt());
}

class Playback {
public:
    Playback(QString bin, QString clip, QString work) : bin_(bin), clip_(clip), work_(work) {}

    ~Playback() {
        if (pulse_.state() != QProcess::NotRunning) {
            pulse_.terminate();
            if (!pulse_.waitForFinished(5000))
                pulse_.kill();
            pulse_.waitForFinished(5000);
        }
    }

    bool prepare() {
        const auto environment = prepare_work(work_);
        if (!environment || !pulse_dir_.isValid())
            return false;
        environment_ = *environment;
        return start_pulse();
    }

    // One run of `program` at `size`; nullopt after telling what failed.
    std::optional<Sample> run(const Program &program, const Size &size) {
        QTemporaryDir home(QDir::tempPath() + "/nuvra-bench-home-XXXXXX");
        Child child(program.path, program.arguments(size), log_of(program),
                    environment_of(program, home));
        if (!child.start())
            return fail(program, "did not start");
        QString geometry;
        if (program.probe) {
            if (!child.wait_for("frame", 30000))
                return fail(program, "showed no video frame");
            const auto sized = set_size(child, size, geometry);
            if (!sized)
                return fail(program, "could not be sized: " + geometry.toUtf8());
        } else {
            sleep_until(child.started_ns() + qint64(external_settle_ms) * 1000000);
            if (!external_window(child, size, geometry))
                return fail(program, "did not show its window at the size: " + geometry.toUtf8());
        }
        const auto sample = measure(child);
        if (!sample)
            return fail(program, "ended while playing");
        if (program.probe ? !child.quit() : !child.terminate())
            return fail(program, "did not end cleanly");
        progress(QStringLiteral("  %1 cores, %2 MiB; %3; threads: %4")
                     .arg(number(sample->cpu_per_s, 3), number(sample->peak_mib, 1), geometry,
                          busiest(sample->threads)));
        return sample;
    }

    // The player on the ASS film, its track on or off.
    std::optional<AssSample> run_ass(const Program &program, bool on, const QString &screenshot) {
        QTemporaryDir home(QDir::tempPath() + "/nuvra-bench-home-XXXXXX");
        Child child(program.path, {ass_clip_}, log_of(program), environment_of(program, home));
        if (!child.start() || !child.wait_for("frame", 30000))
            return fail(program, "showed no video frame of the ASS film");
        QString geometry;
        if (!set_size(child, Size{"716x392", 716, 392, false}, geometry))
            return fail(program, "could not be sized: " + geometry.toUtf8());
        child.send(on ? "subtitle track:0" : "subtitle off");
        sleep_until(monotonic_ns() + 1500000000LL);
        child.send("watch");
        const auto sample = measure(child);
        child.send("stall");
        const auto stall = child.wait_for("stall", 5000);
        if (!sample || !stall)
            return fail(program, "ended while playing the ASS film");
        if (!screenshot.isEmpty())
            output_of("import", {"-window", "root", screenshot});
        if (!child.quit())
            return fail(program, "did not end cleanly");
        AssSample result{sample->cpu_per_s, stall->split(' ').first().toDouble() / 1e6};
        progress(QStringLiteral("  %1 cores, longest stall %2 ms; threads: %3")
                     .arg(number(result.cpu_per_s, 3), number(result.stall_ms, 1),
                          busiest(sample->threads)));
        return result;
    }

    const QString bin_, clip_, work_;
    QString ass_clip_;

private:
    // The run's environment: a fresh HOME (the program does not start without a valid one) and
    // the program's own variables.
    QProcessEnvironment environment_of(const Program &program, const QTemporaryDir &home) const {
        QProcessEnvironment environment = environment_;
        environment.insert("HOME", home.isValid() ? home.path() : QString());
        for (const auto &[name, value] : program.environment)
            environment.insert(name, value);
        return environment;
    }

    bool start_pulse() {
        const QString socket = pulse_dir_.filePath("native");
        QProcessEnvironment environment = environment_;
        environment.insert("XDG_RUNTIME_DIR", pulse_dir_.path());
        environment.insert("PULSE_RUNTIME_PATH", pulse_dir_.filePath("pulse"));
        environment.insert("PULSE_STATE_PATH", pulse_dir_.filePath("state"));
        environment.insert("HOME", pulse_dir_.path());
        pulse_.setProcessEnvironment(environment);
        pulse_.setStandardOutputFile(work_ + "/logs/pulseaudio.log");
        pulse_.setStandardErrorFile(work_ + "/logs/pulseaudio.log");
        pulse_.start("pulseaudio",
                     {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                      "--log-level=error", "--load=module-null-sink sink_name=bench rate=48000",
                      "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        if (!pulse_.waitForStarted(5000))
            return false;
        for (int attempt = 0; attempt < 200 && !QFileInfo::exists(socket); ++attempt)
            sleep_until(monotonic_ns() + 50000000);
        if (!QFileInfo::exists(socket)) {
            progress("PulseAudio did not start; see " + work_ + "/logs/pulseaudio.log");
            return false;
        }
        environment_.insert("PULSE_SERVER", "unix:" + socket);
        return true;
    }

    // Asks the probe for the video area's size and checks the window with xwininfo; describes
    // what it found in `geometry`.
    std::optional<QSize> set_size(Child &child, const Size &size, QString &geometry) {
        child.send("size " + (size.fullscreen ? QByteArray("fullscreen")
                                              : QByteArray::number(size.width) + 'x' +
                                                    QByteArray::number(size.height)));
        const auto sized = child.wait_for("sized", 40000);
        const QList<QByteArray> fields = sized ? sized->split(' ') : QList<QByteArray>();
        if (fields.size() != 6) {
            geometry = QStringLiteral("no answer");
            return std::nullopt;
        }
        const QSize video(fields[0].toInt(), fields[1].toInt());
        const QByteArray id = "0x" + QByteArray::number(fields[2].toULongLong(), 16);
        const auto window = window_size(id);
        geometry =
            QStringLiteral("video area %1x%2 at %3,%4 of window %5 (xwininfo: %6)")
                .arg(video.width())
                .arg(video.height())
                .arg(QString::fromLatin1(fields[3]), QString::fromLatin1(fields[4]),
                     QString::fromLatin1(id),
                     window ? QStringLiteral("%1x%2").arg(window->width()).arg(window->height())
                            : QStringLiteral("not found"));
        // A native window of the video area's size inside it (Qt Multimedia's video window).
        const QByteArray tree = output_of("xwininfo", {"-tree", "-id", QString::fromLatin1(id)});
        const QString child_geometry =
            QStringLiteral("%1x%2+%3+%4")
                .arg(video.width())
                .arg(video.height())
                .arg(QString::fromLatin1(fields[3]), QString::fromLatin1(fields[4]));
        if (tree.contains(' ' + child_geometry.toLatin1() + ' '))
            geometry += QStringLiteral(", native child %1").arg(child_geometry);
        if (fields[5].toInt() > 0)
            geometry += QStringLiteral(", after %1 moves of the pointer")
                            .arg(QString::fromLatin1(fields[5]));
        if (video != QSize(size.width, size.height) || !window || window->width() < video.width() ||
            window->height() < video.height())
            return std::nullopt;
        return video;
    }

    // The window of a program without a probe (none for gst-launch-1.0's fake sink), by xdotool
    // and xwininfo; false when it has one of another size.
    bool external_window(Child &child, const Size &size, QString &geometry) {
        const QByteArray ids =
            output_of("xdotool", {"search", "--pid", QString::number(child.pid())});
        if (ids.trimmed().isEmpty()) {
            geometry = QStringLiteral("no window");
            return child.running();
        }
        for (const QByteArray &id : ids.trimmed().split('\n')) {
            const auto window = window_size(id.trimmed());
            if (!window)
                continue;
            geometry = QStringLiteral("window %1x%2 (xwininfo)")
                           .arg(window->width())
                           .arg(window->height());
            if (*window == QSize(size.width, size.height))
                return true;
        }
        return false;
    }

    std::optional<Sample> measure(Child &child) {
        const qint64 pid = child.pid();
        sleep_until(monotonic_ns() + qint64(settle_ms) * 1000000);
        const auto threads_begin = thread_cpu_seconds(pid);
        const auto cpu_begin = cpu_seconds_stat(pid);
        const qint64 begin = monotonic_ns();
        sleep_until(begin + qint64(measure_ms) * 1000000);
        const auto cpu_end = cpu_seconds_stat(pid);
        const qint64 end = monotonic_ns();
        const auto threads_end = thread_cpu_seconds(pid);
        const auto peak = peak_memory_mib(pid);
        max_load_ = std::max(max_load_, load_average());
        if (!cpu_begin || !cpu_end || !peak)
            return std::nullopt;
        const double seconds = double(end - begin) / 1e9;
        Sample sample{(*cpu_end - *cpu_begin) / seconds, *peak, {}};
        for (const auto &[name, cpu] : threads_end) {
            const auto before = threads_begin.find(name);
            sample.threads[name] =
                (cpu - (before == threads_begin.end() ? 0 : before->second)) / seconds;
        }
        return sample;
    }

    static QString busiest(const std::map<QByteArray, double> &threads) {
        std::vector<std::pair<double, QByteArray>> sorted;
        for (const auto &[name, cores] : threads)
            sorted.push_back({cores, name});
        std::sort(sorted.rbegin(), sorted.rend());
        QStringList shown;
        for (size_t i = 0; i < sorted.size() && i < 6 && sorted[i].first >= 0.005; ++i)
            shown << QStringLiteral("%1 %2").arg(QString::fromLatin1(sorted[i].second),
                                                 number(sorted[i].first, 3));
        return shown.join(", ");
    }

    std::nullopt_t fail(const Program &program, const QByteArray &what) {
        progress(QStringLiteral("%1 %2; see %3")
                     .arg(program.name, QString::fromUtf8(what), log_of(program)));
        return std::nullopt;
    }

    QString log_of(const Program &program) const {
        QString name = program.name;
        name.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        return work_ + "/logs/" + name + ".log";
    }

    QProcessEnvironment environment_;
    QTemporaryDir pulse_dir_{QDir::tempPath() + "/nuvra-bench-pulse-XXXXXX"};
    QProcess pulse_;

public:
    double max_load_ = 0;
};

void print_row(const QString &first, const QStringList &cells) {
    std::printf("%-44s", qPrintable(first));
    for (const QString &text : cells)
        std::printf(" %-24s", qPrintable(text));
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QString bin, clip, work, ass_clip;
    QStringList outputs;
    int runs = 5;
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
        else if (arguments[i] == "--outputs")
            outputs = arguments[i + 1].split(',', Qt::SkipEmptyParts);
        else if (arguments[i] == "--ass-clip")
            ass_clip = QFileInfo(arguments[i + 1]).absoluteFilePath();
    }
    if (bin.isEmpty() || clip.isEmpty() || work.isEmpty()) {
        std::fprintf(stderr, "usage: bench_playback --bin DIR --clip FILE --work DIR [--runs N] "
                             "[--outputs LIST] [--ass-clip FILE]\n");
        return 2;
    }
    Playback playback(QDir(bin).absolutePath(), QFileInfo(clip).absoluteFilePath(),
                      QDir(work).absolutePath());
    playback.ass_clip_ = ass_clip;
    if (!playback.prepare())
        return 1;

    const QString file = playback.clip_;
    const QString uri = QUrl::fromLocalFile(file).toString();
    const std::vector<Size> sizes = {{"716x392", 716, 392, false},
                                     {"1280x720", 1280, 720, false},
                                     {"1920x1080 (fullscreen)", 1920, 1080, true}};
    std::vector<Program> programs;
    const auto probe_arguments = [file](const Size &) { return QStringList{file}; };
    if (outputs.isEmpty())
        outputs << QString();
    for (const QString &output : outputs) {
        Program player{output.isEmpty() ? "player" : "player, NUVRA_VIDEO_OUTPUT=" + output,
                       true,
                       true,
                       playback.bin_ + "/bench_player",
                       probe_arguments,
                       {{"NUVRA_ENGINE", "gstreamer"}}};
        if (!output.isEmpty())
            player.environment["NUVRA_VIDEO_OUTPUT"] = output;
        programs.push_back(player);
    }
    programs.push_back(
        {"bare Qt program", true, false, playback.bin_ + "/bench_bare", probe_arguments, {}});
    const auto mpv = [file](const QStringList &output) {
        return [file, output](const Size &size) {
            return QStringList{"--no-config"} + output +
                   QStringList{"--ao=pulse", "--really-quiet",
                               size.fullscreen ? QStringLiteral("--fs")
                                               : QStringLiteral("--geometry=%1x%2+0+0")
                                                     .arg(size.width)
                                                     .arg(size.height),
                               file};
        };
    };
    programs.push_back({"mpv --vo=x11", false, false, "mpv", mpv({"--vo=x11"}), {}});
    programs.push_back({"mpv, default output", false, false, "mpv", mpv({}), {}});
    programs.push_back({"GStreamer: decode + scale + convert to BGRx",
                        false,
                        false,
                        "gst-launch-1.0",
                        [uri](const Size &size) {
                            return QStringList{
                                "-q", "playbin3", "uri=" + uri,
                                QStringLiteral("video-sink=videoconvert ! videoscale ! "
                                               "video/x-raw,format=BGRx,width=%1,height=%2 ! "
                                               "fakesink sync=true")
                                    .arg(size.width)
                                    .arg(size.height),
                                "audio-sink=pulsesink"};
                        },
                        {}});
    programs.push_back({"GStreamer: decode only",
                        false,
                        false,
                        "gst-launch-1.0",
                        [uri](const Size &) {
                            return QStringList{"-q", "playbin3", "uri=" + uri,
                                               "video-sink=fakesink sync=true",
                                               "audio-sink=pulsesink"};
                        },
                        {}});
    const Program &mpv_x11 = programs[outputs.size() + 1];
    const Program &mpv_default = programs[outputs.size() + 2];
    const Program &gst_convert = programs[outputs.size() + 3];

    const double load_before = load_average();
    // One warm-up run of each (caches filled: GStreamer's registry, fonts, shaders), dropped.
    for (const Program &program : programs) {
        progress("warm-up: " + program.name);
        playback.run(program, sizes.front());
    }
    // By program name and size name.
    std::map<QString, std::map<QString, std::vector<Sample>>> samples;
    std::map<QString, std::map<QString, int>> failed; // runs that could not be made, twice
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        for (size_t s = 0; s < sizes.size(); ++s) {
            for (size_t i = 0; i < programs.size(); ++i) {
                const Program &program = programs[(i + size_t(run) + s) % programs.size()];
                progress(QStringLiteral("run %1/%2, %3: %4")
                             .arg(run + 1)
                             .arg(runs)
                             .arg(sizes[s].name, program.name));
                auto sample = playback.run(program, sizes[s]);
                // Once more when a run could not be made (on a loaded machine a window now and
                // then misses its size, or a program its start); the log tells every failure.
                if (!sample) {
                    progress("  once more");
                    sample = playback.run(program, sizes[s]);
                }
                // Still none: the cell goes without it, and the table says so.
                if (sample) {
                    samples[program.name][sizes[s].name].push_back(*sample);
                } else {
                    ++failed[program.name][sizes[s].name];
                    ++failures;
                }
            }
        }
    }
    // The ASS film on each of the player's paths, the track on and off in turn.
    std::map<QString, std::map<bool, std::vector<AssSample>>> ass;
    if (!ass_clip.isEmpty()) {
        for (int run = 0; run < runs; ++run) {
            for (const Program &program : programs) {
                if (!program.judged)
                    continue;
                for (const bool on :
                     run % 2 ? std::vector{false, true} : std::vector{true, false}) {
                    progress(QStringLiteral("ASS %1/%2, track %3: %4")
                                 .arg(run + 1)
                                 .arg(runs)
                                 .arg(on ? "on" : "off", program.name));
                    QString shot;
                    if (on && run == 0) {
                        shot =
                            QString(program.name).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
                        shot = playback.work_ + "/logs/ass-" + shot + ".png";
                    }
                    const auto sample = playback.run_ass(program, on, shot);
                    if (!sample)
                        return 1;
                    ass[program.name][on].push_back(*sample);
                }
            }
        }
    }
    const double load_after = load_average();

    // ---- The tables ----
    auto column = [&](const Program &program, const Size &size, auto field) {
        std::vector<double> values;
        for (const Sample &sample : samples[program.name][size.name])
            values.push_back(field(sample));
        return values;
    };
    const auto cpu = [](const Sample &sample) { return sample.cpu_per_s; };
    const auto peak = [](const Sample &sample) { return sample.peak_mib; };
    QStringList size_names;
    for (const Size &size : sizes)
        size_names << size.name;

    std::printf("Playback at exact video sizes: %d rounds, the programs alternating, of a "
                "1920x1080 H.264 (High, 30 fps) + AAC clip; sound to a null sink of a private "
                "PulseAudio; load average %.2f before, %.2f after, at most %.2f at the end of a "
                "run\n",
                runs, load_before, load_after, playback.max_load_);
    const auto table = [&](const char *title, auto field, int decimals) {
        std::printf(title, measure_ms / 1000);
        print_row("program", size_names);
        for (const Program &program : programs) {
            QStringList cells;
            for (const Size &size : sizes) {
                const int missing = failed[program.name][size.name];
                cells << cell(column(program, size, field), decimals) +
                             (missing ? QStringLiteral(" [%1 failed]").arg(missing) : QString());
            }
            print_row(program.name, cells);
        }
    };
    table("\nCPU per second of play (cores, all threads, %d s): median (min-max)\n", cpu, 3);
    table("\npeak memory (VmHWM at the end of the %d s, MiB): median (min-max)\n", peak, 1);

    bool all_met = true;
    std::printf("\ntargets, ratios of the medians: CPU <= %.2fx mpv --vo=x11 and <= %.2fx "
                "GStreamer's decode + scale + convert; peak memory <= %.2fx mpv's default "
                "output\n",
                mpv_ratio_target, gstreamer_ratio_target, memory_ratio_target);
    print_row("", size_names);
    for (const Program &program : programs) {
        if (!program.judged)
            continue;
        QStringList to_mpv, to_gst, to_memory, missed;
        for (const Size &size : sizes) {
            if (column(program, size, cpu).empty()) {
                to_mpv << "-";
                to_gst << "-";
                to_memory << "-";
                all_met = false;
                continue;
            }
            const double mine = median_of(column(program, size, cpu));
            const double x11 = mine / median_of(column(mpv_x11, size, cpu));
            const double gst = mine / median_of(column(gst_convert, size, cpu));
            const double memory =
                median_of(column(program, size, peak)) / median_of(column(mpv_default, size, peak));
            to_mpv << number(x11, 2) + "x" + (x11 <= mpv_ratio_target ? "" : " MISSED");
            to_gst << number(gst, 2) + "x" + (gst <= gstreamer_ratio_target ? "" : " MISSED");
            to_memory << number(memory, 2) + "x" + (memory <= memory_ratio_target ? "" : " MISSED");
            if (x11 > mpv_ratio_target || gst > gstreamer_ratio_target ||
                memory > memory_ratio_target)
                all_met = false;
        }
        print_row(program.name + ": CPU / mpv --vo=x11", to_mpv);
        print_row(program.name + ": CPU / GStreamer scaling", to_gst);
        print_row(program.name + ": memory / mpv default", to_memory);
    }

    std::printf("\nthreads by name (cores, median of the runs; the six busiest of each)\n");
    for (const Program &program : programs) {
        for (const Size &size : sizes) {
            std::map<QByteArray, std::vector<double>> by_name;
            for (const Sample &sample : samples[program.name][size.name])
                for (const auto &[name, cores] : sample.threads)
                    by_name[name].push_back(cores);
            std::vector<std::pair<double, QByteArray>> sorted;
            for (const auto &[name, list] : by_name)
                sorted.push_back({median_of(list), name});
            std::sort(sorted.rbegin(), sorted.rend());
            QStringList shown;
            for (size_t i = 0; i < sorted.size() && i < 6 && sorted[i].first >= 0.005; ++i)
                shown << QStringLiteral("%1 %2").arg(QString::fromLatin1(sorted[i].second),
                                                     number(sorted[i].first, 3));
            std::printf("  %s, %s: %s\n", qPrintable(program.name), qPrintable(size.name),
                        qPrintable(shown.join(", ")));
        }
    }

    if (!ass.empty()) {
        std::printf("\nthe six-event ASS film (1080p, track embedded in Matroska) at the player's "
                    "starting video area, 716x392, %d s: median (min-max)\n",
                    measure_ms / 1000);
        print_row("", {"CPU, track on (cores)", "CPU, track off (cores)", "on / off",
                       "GUI stall, on (ms)", "GUI stall, off (ms)", "target"});
        for (const auto &[name, by_on] : ass) {
            const auto list = [&by_on = by_on](bool on, double AssSample::*field) {
                std::vector<double> values;
                for (const AssSample &sample : by_on.at(on))
                    values.push_back(sample.*field);
                return values;
            };
            const auto cpu_on = list(true, &AssSample::cpu_per_s);
            const auto cpu_off = list(false, &AssSample::cpu_per_s);
            const auto stall_on = list(true, &AssSample::stall_ms);
            const auto stall_off = list(false, &AssSample::stall_ms);
            const bool met = median_of(stall_on) <= ass_stall_limit_ms;
            all_met = all_met && met;
            print_row(name, {cell(cpu_on, 3), cell(cpu_off, 3),
                             number(median_of(cpu_on) / median_of(cpu_off), 2) + "x",
                             cell(stall_on, 1), cell(stall_off, 1),
                             QStringLiteral("stall <= %1 ms: %2")
                                 .arg(number(ass_stall_limit_ms, 0), met ? "met" : "MISSED")});
        }
    }
    std::fflush(stdout);
    if (failures > 0)
        return 1;
    return all_met ? 0 : 3;
}
