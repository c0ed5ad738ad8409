#pragma once

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace nuvra::test {

// Points HOME at a fresh temporary folder (with "Documents" in it) for the life of the object, so
// a test never reads or writes the real user's data folder.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    QString path() const { return dir_.path(); }
    // The player's data folder inside the isolated home.
    QString data_folder() const;
    // Removes everything the player stored, leaving an empty "Documents" folder.
    void wipe() const;

private:
    QTemporaryDir dir_;
    QByteArray old_home_;
};

// The isolated home of the running test executable.
IsolatedHome &home();

// A committed media fixture from tests/data.
QString data_file(const QString &name);

// The bytes of a file, empty when it cannot be read.
QByteArray read_file(const QString &path);
// Writes `bytes` as the whole file; false when that failed.
bool write_file(const QString &path, const QByteArray &bytes);
// `size` bytes of noise, the same for the same seed.
QByteArray random_bytes(int size, quint32 seed);
// True for the superuser, who reads a file whatever its permissions.
bool running_as_root();

// Answers every modal box that opens while it lives (up to `timeout_ms`): records the title and
// text of the first, counts them all, and closes each with its default (or only) button.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(int timeout_ms = 10000);
    bool seen() const { return count_ > 0; }
    int count() const { return count_; }
    QString title() const { return title_; }
    QString text() const { return text_; }
    // Waits until a box was answered or the timeout passed; true when one was seen.
    bool wait(int timeout_ms = 10000);

private:
    void poll();
    int count_ = 0;
    QString title_;
    QString text_;
    int remaining_ms_;
};

// Collects what the process writes to standard output between construction and finish()
// (Unix only: it redirects the file descriptor).
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    QByteArray finish();
    QStringList lines() { return QString::fromUtf8(finish()).split('\n', Qt::SkipEmptyParts); }

private:
    QTemporaryFile file_;
    int saved_ = -1;
    QByteArray text_;
};

// Runs `action` with standard output captured and answers the lines it wrote (the last line
// break ends the last line; empty lines in between are kept).
QStringList capture_stdout(const std::function<void()> &action);

// A private session bus for the test executable, so nothing reaches the desktop the tests run
// on: starts dbus-daemon when it is installed and points DBUS_SESSION_BUS_ADDRESS at it (unsets
// it when there is none). Create it before the application; it ends the daemon when destroyed.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    // Empty when no bus could be started.
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// What "playerctl --player=nuvra ARGS" prints, run while this thread keeps answering the bus;
// "<not started>" or "<timed out>" when it did not answer.
QString playerctl(const QStringList &args);

// A sound server of the test's own: PulseAudio with one null sink, reached by this process
// through PULSE_SERVER (create it before the first sound is played), whose monitor records what
// the player plays, as 16-bit mono samples at 44.1 kHz.
class PrivateSoundServer {
public:
    static constexpr int rate = 44100;
    PrivateSoundServer();
    ~PrivateSoundServer();
    // False when PulseAudio or its tools are not installed or the server did not start.
    bool running() const { return running_; }
    void start_recording();
    std::vector<qint16> stop_recording();
    // Records for `ms` milliseconds of the event loop.
    std::vector<qint16> record(int ms);

private:
    QTemporaryDir dir_;
    QProcess server_;
    QProcess recorder_;
    QByteArray recorded_;
    QByteArray old_server_;
    bool running_ = false;
};

// The root mean square of `samples` from `from` on (all when `count` is -1), full scale 1.0.
double rms(const std::vector<qint16> &samples, size_t from = 0, qsizetype count = -1);

// What a rich-text label shows, as plain text with its line breaks as LF.
QString shown_text(const QLabel *label);

// A named pipe (Unix only) that nothing is meant to read. Whoever opens it for reading is let
// through at once (a writer opens and closes it, so the reader sees its end) and counted, so a
// test that opens it by mistake finishes and fails instead of hanging for ever.
class NamedPipe {
public:
    explicit NamedPipe(const QString &path);
    ~NamedPipe();
    bool made() const { return made_; }
    QString path() const { return path_; }
    // How many times it was opened for reading.
    int readers() const { return readers_; }

private:
    void watch();
    QString path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> readers_{0};
    std::thread watcher_;
};

} // namespace nuvra::test

// main() of a test executable: isolated HOME first, then the application and the test object.
#define NUVRA_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char **argv) {                                                              \
        nuvra::test::home();                                                                       \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// The same on a private session bus of the test program's own, whose address goes to
// `bus_address_field` (a QString the tests read, empty when no bus could be started); the bus
// outlives the application.
#define NUVRA_TEST_MAIN_ON_PRIVATE_BUS(TestObject, bus_address_field)                              \
    int main(int argc, char **argv) {                                                              \
        nuvra::test::home();                                                                       \
        nuvra::test::PrivateSessionBus bus;                                                        \
        bus_address_field = bus.address();                                                         \
        int result = 0;                                                                            \
        {                                                                                          \
            QApplication app(argc, argv);                                                          \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                               \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            result = QTest::qExec(&tc, argc, argv);                                                \
        }                                                                                          \
        return result;                                                                             \
    }
