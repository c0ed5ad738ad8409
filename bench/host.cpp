/*
 * Launches the programs to be measured, exchanges lines with them over pipes, and takes their CPU
 * time and peak memory from /proc. Start times, sleeps and time-outs share one monotonic clock, so
 * they can be compared and a change of the wall clock does not disturb them. prepare_work() clears
 * the logs that a Child appends to, so it has to run before the first one starts. After start(),
 * send() writes commands, while wait_for() and read_line() consume the same stream of answers.
 */
#include "host.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include <unistd.h>

namespace host {

qint64 monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void sleep_until(qint64 deadline_ns) {
    timespec until{};
    until.tv_sec = time_t(deadline_ns / 1000000000);
    until.tv_nsec = long(deadline_ns % 1000000000);
    // The deadline is absolute, so a sleep cut short by a signal resumes with the same value and
    // does not grow longer.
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

std::optional<double> peak_memory_mib(qint64 pid) {
    // "VmHWM:   204800 kB" gives 204800 / 1024 = 200 MiB. A process that has gone reads as empty
    // text and ends in nullopt.
    for (const QByteArray &line : read_proc(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return std::nullopt;
}

namespace {

// The name and utime + stime in seconds of a /proc stat line.
std::optional<std::pair<QByteArray, double>> parse_stat(const QByteArray &stat) {
    // A thread may have spaces or parentheses in its name, so the name runs from the first '(' to
    // the last ')'; splitting the whole line at spaces would shift the fields.
    const qsizetype name_begin = stat.indexOf('(');
    const qsizetype name_end = stat.lastIndexOf(')');
    if (name_begin < 0 || name_end < name_begin)
        return std::nullopt;
    // After the name come the fields from the third on: utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = stat.mid(name_end + 2).split(' ');
    // fields[0] is the third field of the line, so the 14th and 15th are at 11 and 12, which takes
    // at least 13 entries.
    if (fields.size() < 13)
        return std::nullopt;
    return std::pair{stat.mid(name_begin + 1, name_end - name_begin - 1),
                     (fields[11].toDouble() + fields[12].toDouble()) /
                         double(sysconf(_SC_CLK_TCK))};
}

} // namespace

std::optional<double> cpu_seconds_stat(qint64 pid) {
    const auto parsed = parse_stat(read_proc(QStringLiteral("/proc/%1/stat").arg(pid)));
    if (!parsed)
        return std::nullopt;
    return parsed->second;
}

std::map<QByteArray, double> thread_cpu_seconds(qint64 pid) {
    std::map<QByteArray, double> by_name;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A thread can end between the listing and this read; it is then left out of the sums.
        const auto parsed = parse_stat(read_proc(tasks + '/' + task + "/stat"));
        if (!parsed)
            continue;
        QByteArray name = parsed->first;
        while (!name.isEmpty() && (std::isdigit(uchar(name.back())) || name.back() == '-'))
            name.chop(1);
        by_name[name.isEmpty() ? QByteArray("?") : name] += parsed->second;
    }
    return by_name;
}

std::optional<QProcessEnvironment> prepare_work(const QString &work) {
    QDir(work + "/logs").removeRecursively();
    if (!QDir().mkpath(work + "/logs") || !QDir().mkpath(work + "/cache"))
        return std::nullopt;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // If set, these would take precedence over the HOME of each run, and the runs would share
    // settings.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        environment.remove(name);
    environment.insert("XDG_CACHE_HOME", work + "/cache");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    if (!environment.contains("XDG_RUNTIME_DIR")) {
        const QString runtime = work + "/runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", runtime);
    }
    return environment;
}

Child::Child(const QString &program, const QStringList &arguments, const QString &log_path,
             const QProcessEnvironment &environment) {
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setProcessEnvironment(environment);
    // Runs that share a log path add to one file; stdout stays on the pipe for the line protocol.
    process_.setStandardErrorFile(log_path, QIODevice::Append);
}

Child::~Child() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool Child::start() {
    // Taken before the launch, so times counted from it include the process's start.
    started_ns_ = monotonic_ns();
    process_.start();
    return process_.waitForStarted(10000);
}

std::optional<QByteArray> Child::wait_for(const QByteArray &key, int timeout_ms) {
    const qint64 deadline = monotonic_ns() + qint64(timeout_ms) * 1000000;
    while (true) {
        // Buffered lines are searched before the time and the state are checked, so an answer
        // printed just before the program ended is still found. Lines that do not match are
        // dropped: waiting for keys in another order than they are printed loses the earlier ones.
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

std::optional<QByteArray> Child::read_line(int timeout_ms) {
    const qint64 deadline = monotonic_ns() + qint64(timeout_ms) * 1000000;
    while (!process_.canReadLine()) {
        const qint64 left_ms = (deadline - monotonic_ns()) / 1000000;
        if (left_ms <= 0 || process_.state() != QProcess::Running)
            return std::nullopt;
        process_.waitForReadyRead(int(std::min<qint64>(left_ms, 1000)));
    }
    return process_.readLine().trimmed();
}

void Child::send(const QByteArray &command) {
    process_.write(command + '\n');
    // Pushes the command out now: the caller may go on to sleep without an event loop, which would
    // leave it in QProcess's buffer.
    process_.waitForBytesWritten(1000);
}

bool Child::quit() {
    send("quit");
    if (!process_.waitForFinished(15000))
        return false;
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

bool Child::terminate() {
    process_.terminate();
    // The exit status is not looked at, because a program ended by SIGTERM itself does not count
    // as a normal exit.
    return process_.waitForFinished(10000);
}

} // namespace host
