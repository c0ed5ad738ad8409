#pragma once

// What the runners (runner.cpp, playback.cpp) use to start the programs they measure and to read
// what the kernel says of them: one program talking the probe's line protocol (probe.h), its CPU
// time and its peak memory.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace host {

qint64 monotonic_ns();
void sleep_until(qint64 deadline_ns);
// A line on stderr, at once.
void progress(const QString &text);
QByteArray read_proc(const QString &path);

// VmHWM of the process in MiB, or nullopt.
std::optional<double> peak_memory_mib(qint64 pid);
// utime + stime of the process in seconds (/proc/<pid>/stat, in clock ticks).
std::optional<double> cpu_seconds_stat(qint64 pid);
// utime + stime of each thread of the process in seconds, summed by thread name with its
// trailing digits left out (GStreamer's "multiqueue0:src", Mesa's "llvmpipe-3").
std::map<QByteArray, double> thread_cpu_seconds(qint64 pid);

// Empties WORK/logs and makes WORK/cache; the environment every measured program starts from
// (each run adds a HOME of its own), or nullopt when the folders cannot be made. Settings,
// positions and everything else a program keeps go under its own HOME; only the caches
// (GStreamer's plugin registry, fonts, shaders) are shared between the runs, as on a desktop
// where the programs have run before.
std::optional<QProcessEnvironment> prepare_work(const QString &work);

// One program under measurement; its stdout is read line by line (the probe's protocol).
class Child {
public:
    Child(const QString &program, const QStringList &arguments, const QString &log_path,
          const QProcessEnvironment &environment);
    ~Child();

    bool start();
    qint64 started_ns() const { return started_ns_; }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }

    // The rest of the first line that starts with `key` and a space; nullopt after `timeout_ms`
    // or when the program ends.
    std::optional<QByteArray> wait_for(const QByteArray &key, int timeout_ms);
    // The next line the program prints, nullopt after `timeout_ms` or when the program ends.
    std::optional<QByteArray> read_line(int timeout_ms);
    void send(const QByteArray &command);
    // Asks the program to close its window and waits; true when it ended by itself with 0.
    bool quit();
    // SIGTERM, as a desktop ends a program that has no probe; true when it ended within 10 s.
    bool terminate();

private:
    QProcess process_;
    qint64 started_ns_ = 0;
};

} // namespace host
