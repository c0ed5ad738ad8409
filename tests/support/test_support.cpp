/*
 * Gives tests surroundings of their own and ways to observe a program from within its own process.
 * The objects for the home folder, session bus and sound server change environment variables of
 * the whole process, so they must exist before the code that reads those variables. The modal
 * watcher and several of the waits depend on a running Qt event loop, whereas the named pipe uses
 * a thread of its own and keeps working while the main thread is blocked. Most of the cleanup is
 * in destructors, so the lifetime of each object sets how long its effect lasts.
 */
#include "test_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nuvra::test {

IsolatedHome::IsolatedHome() : old_home_(qgetenv("HOME")) {
    // Ends the process here, since going on would run the tests without a temporary home.
    if (!dir_.isValid())
        qFatal("cannot create a temporary home folder");
    qputenv("HOME", dir_.path().toLocal8Bit());
    QDir(dir_.path()).mkpath("Documents");
}

IsolatedHome::~IsolatedHome() {
    qputenv("HOME", old_home_);
}

QString IsolatedHome::data_folder() const {
    return QDir(dir_.path()).filePath("Documents/NuvraMediaPlayer");
}

void IsolatedHome::wipe() const {
    QDir documents(QDir(dir_.path()).filePath("Documents"));
    documents.removeRecursively();
    QDir(dir_.path()).mkpath("Documents");
}

// Built on the first call, which is therefore the moment HOME changes. The test mains call it
// before they create the QApplication.
IsolatedHome &home() {
    static IsolatedHome instance;
    return instance;
}

QString data_file(const QString &name) {
    return QDir(NUVRA_TEST_DATA_DIR).filePath(name);
}

QByteArray read_file(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray random_bytes(int size, quint32 seed) {
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(seed);
    // The upper bound is exclusive, so the values run from 0 to 255.
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

bool running_as_root() {
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

// The first look happens at once, and each look then arranges the next one 20 ms later. With 10000
// ms that makes 500 further looks.
ModalWatcher::ModalWatcher(int timeout_ms) : remaining_ms_(timeout_ms) {
    poll();
}

void ModalWatcher::poll() {
    if (QWidget *widget = QApplication::activeModalWidget()) {
        // Title and text are read before the box is answered, because answering it may destroy it.
        if (count_++ == 0) {
            title_ = widget->windowTitle();
            if (auto *box = qobject_cast<QMessageBox *>(widget))
                text_ = box->text();
        }
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            // Tries the default button, then the escape button, then the first one listed. A box
            // without buttons yields null from value(0) and is closed instead.
            QAbstractButton *button = box->defaultButton();
            if (!button)
                button = box->escapeButton();
            if (!button)
                button = box->buttons().value(0);
            if (button)
                button->click();
            else
                box->close();
        } else {
            widget->close();
        }
    }
    if (remaining_ms_ <= 0)
        return;
    remaining_ms_ -= 20;
    // A modal box runs an event loop of its own, so this timer still fires while the code that
    // opened the box is blocked. Having this object as its context, the timer is dropped when the
    // watcher is destroyed.
    QTimer::singleShot(20, this, [this] { poll(); });
}

bool ModalWatcher::wait(int timeout_ms) {
    return QTest::qWaitFor([this] { return count_ > 0; }, timeout_ms);
}

StdoutCapture::StdoutCapture() {
#ifdef Q_OS_UNIX
    // Text already waiting in the stdio buffer belongs to the old output; without the flush it
    // would end up in the capture.
    std::fflush(stdout);
    if (file_.open()) {
        saved_ = dup(STDOUT_FILENO);
        dup2(file_.handle(), STDOUT_FILENO);
    }
#endif
}

StdoutCapture::~StdoutCapture() {
    finish();
}

QByteArray StdoutCapture::finish() {
#ifdef Q_OS_UNIX
    // Only the first call restores the output. Later ones, including the destructor's, find saved_
    // at -1 and return the text kept from before.
    if (saved_ >= 0) {
        // Must come before the descriptor is switched back, or text still in the buffer would miss
        // the file.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
        // The duplicated descriptor shares its offset with the file, so after the writes it stands
        // at the end.
        file_.seek(0);
        text_ = file_.readAll();
    }
#endif
    return text_;
}

QStringList capture_stdout(const std::function<void()> &action) {
    StdoutCapture capture;
    action();
    QStringList lines = QString::fromUtf8(capture.finish()).split(QLatin1Char('\n'));
    // "a\n\nb\n" splits into "a", "", "b" and "", and only the last is dropped. No output at all
    // gives one empty string, and so an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

PrivateSessionBus::PrivateSessionBus() {
    if (!QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
        // Without forking, the daemon stays the direct child of this process, so the destructor's
        // kill reaches it. It prints its address as a line of output, which is read below.
        daemon_.start("dbus-daemon", {"--session", "--print-address", "--nofork", "--nopidfile"});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    if (address_.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

QString shown_text(const QLabel *label) {
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
}

NamedPipe::NamedPipe(const QString &path) : path_(path) {
#ifdef Q_OS_UNIX
    // Fails if something already exists at the path; then no thread is started and the destructor
    // leaves what is there alone.
    made_ = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#endif
    if (made_)
        watcher_ = std::thread([this] { watch(); });
}

NamedPipe::~NamedPipe() {
    // The thread uses this object's members, so it is told to stop and joined before they go away.
    // It notices the flag after its current pause, 50 ms at most.
    stop_ = true;
    if (watcher_.joinable())
        watcher_.join();
    if (made_)
        QFile::remove(path_);
}

void NamedPipe::watch() {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path_);
    while (!stop_) {
        // Succeeds only while someone has the pipe open for reading, or waits to.
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            // Counted before the close, so the number has already risen when the reader sees the
            // end of the pipe.
            ++readers_;
            ::close(fd);
        }
        ::usleep(fd >= 0 ? 50000 : 5000);
    }
#endif
}

QString playerctl(const QStringList &args) {
    QProcess process;
    process.start(QStringLiteral("playerctl"),
                  QStringList{QStringLiteral("--player=nuvra")} + args);
    if (!process.waitForStarted(5000))
        return QStringLiteral("<not started>");
    // playerctl needs replies from the player in this process. A blocking waitForFinished would
    // stop this thread from giving them, so the event loop is kept running.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
        process.kill();
        process.waitForFinished(2000);
        return QStringLiteral("<timed out>");
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

PrivateSoundServer::PrivateSoundServer() {
    // Saved before any early return, because the destructor restores it even when no server was
    // started.
    old_server_ = qgetenv("PULSE_SERVER");
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty() || !dir_.isValid())
        return;
    const QString socket = dir_.filePath(QStringLiteral("native"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These folders are set for the server process only; this process learns of the server through
    // PULSE_SERVER.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"),
                       dir_.filePath(QStringLiteral("pulse")));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), dir_.filePath(QStringLiteral("state")));
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
         QStringLiteral("--log-level=error"),
         QStringLiteral("--load=module-null-sink sink_name=nuvra_test rate=44100"),
         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    if (!server_.waitForStarted(5000))
        return;
    // A started process may not be listening yet, so the socket's appearance is taken as the sign
    // that it can be reached.
    running_ = QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 10000);
    if (running_)
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
}

PrivateSoundServer::~PrivateSoundServer() {
    recorder_.kill();
    recorder_.waitForFinished(2000);
    server_.terminate();
    if (!server_.waitForFinished(3000)) {
        server_.kill();
        server_.waitForFinished(2000);
    }
    // A null value means the variable was not set before, which differs from one set to an empty
    // string.
    if (old_server_.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", old_server_);
}

void PrivateSoundServer::start_recording() {
    recorded_.clear();
    // Connected before the start, so no output is missed; stop_recording disconnects it again,
    // leaving one connection for each recording.
    QObject::connect(&recorder_, &QProcess::readyReadStandardOutput, &recorder_,
                     [this] { recorded_ += recorder_.readAllStandardOutput(); });
    recorder_.start(QStringLiteral("parec"),
                    {QStringLiteral("--server=") + QString::fromLocal8Bit(qgetenv("PULSE_SERVER")),
                     QStringLiteral("--device=nuvra_test.monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=5")});
    // From the first sound the monitor gives on.
    if (recorder_.waitForStarted(5000))
        (void)QTest::qWaitFor([this] { return !recorded_.isEmpty(); }, 5000);
    // Drops what came in while waiting, so the samples kept begin at about the time this function
    // returns.
    recorded_.clear();
}

std::vector<qint16> PrivateSoundServer::stop_recording() {
    recorded_ += recorder_.readAllStandardOutput();
    recorder_.kill();
    recorder_.waitForFinished(2000);
    // Picks up what arrived between the first read and the end of the recorder.
    recorded_ += recorder_.readAllStandardOutput();
    QObject::disconnect(&recorder_, nullptr, nullptr, nullptr);
    // Each sample takes two bytes and an odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<qint16> samples(size_t(recorded_.size() / 2));
    std::memcpy(samples.data(), recorded_.constData(), samples.size() * 2);
    return samples;
}

std::vector<qint16> PrivateSoundServer::record(int ms) {
    start_recording();
    QTest::qWait(ms);
    return stop_recording();
}

double rms(const std::vector<qint16> &samples, size_t from, qsizetype count) {
    // The range is cut at the end of the samples: with 1000 samples, from 900 and count 200, the
    // mean covers the last 100. An empty range returns 0.0 below, which avoids dividing by zero.
    const size_t end = count < 0 ? samples.size() : std::min(samples.size(), from + size_t(count));
    if (from >= end)
        return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < end; ++i) {
        const double value = samples[i] / 32768.0;
        sum += value * value;
    }
    return std::sqrt(sum / double(end - from));
}

} // namespace nuvra::test
