// One window for the desktop: a second start of the real player hands its files to the first,
// over the user's local socket, when the setting asks for it; and only then.

#include "test_support.h"

#include "dialogs/settings_dialog.h"
#include "platform/single_instance.h"
#include "player/media_player.h"
#include "storage/file_manager.h"
#include "storage/settings_keys.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString server_name() {
    return nuvra::hand_over_server_name(FileManager::get_app_data_path());
}

void set_option(bool on) {
    QSettings settings(FileManager::get_settings_path(), QSettings::IniFormat);
    settings.setValue(settings_keys::open_in_running_window, on);
    settings.sync();
}

QStringList stored_recent_files() {
    return QSettings(FileManager::get_settings_path(), QSettings::IniFormat)
        .value("recent_files")
        .toStringList();
}

// A player process with this test's HOME, killed when the object goes.
class Player {
public:
    explicit Player(const QStringList &arguments, const QString &folder = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        process.setProcessEnvironment(environment);
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.start(QStringLiteral(NUVRA_PLAYER_PROGRAM), arguments);
        process.waitForStarted(10000);
    }
    ~Player() { stop(); }
    void stop() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool running() const { return process.state() == QProcess::Running; }
    bool ended_with_zero(int timeout_ms = 10000) {
        return process.waitForFinished(timeout_ms) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QString output() {
        return QString::fromLocal8Bit(process.readAllStandardOutput() +
                                      process.readAllStandardError());
    }
    QProcess process;
};

// Waits until something accepts connections under the server name.
bool wait_until_listening(int timeout_ms = 15000) {
    return QTest::qWaitFor(
        [] {
            QLocalSocket probe;
            probe.connectToServer(server_name());
            const bool connected = probe.waitForConnected(200);
            probe.abort();
            return connected;
        },
        timeout_ms);
}

// Sends raw bytes as a second start would, and answers whether the listener acknowledged them.
bool send_raw(const QByteArray &bytes) {
    QLocalSocket socket;
    socket.connectToServer(server_name());
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    // The listener drops what it does not take; it never answers it.
    const bool settled = QTest::qWaitFor(
        [&] {
            return socket.bytesAvailable() > 0 || socket.state() != QLocalSocket::ConnectedState;
        },
        3000);
    return settled && socket.bytesAvailable() > 0;
}

QByteArray with_length(quint32 length, const QByteArray &body) {
    QByteArray header(4, '\0');
    qToBigEndian(length, header.data());
    return header + body;
}

} // namespace

class TestSingleWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void second_start_hands_over_when_the_option_is_on();
    void second_start_opens_its_own_window_when_the_option_is_off();
    void socket_left_by_a_crash_is_taken_over();
    void first_window_that_does_not_answer_never_blocks_a_second();
    void malformed_and_oversized_messages_are_ignored();
    void settings_dialog_switches_listening();

private:
    std::unique_ptr<QTemporaryDir> media;
    QString tone;
};

void TestSingleWindow::init() {
    nuvra::test::home().wipe();
    QLocalServer::removeServer(server_name());
    media = std::make_unique<QTemporaryDir>();
    QVERIFY(media->isValid());
    tone = media->filePath("tone.ogg");
    QVERIFY(QFile::copy(nuvra::test::data_file("tone.ogg"), tone));
}

void TestSingleWindow::cleanup() {
    // Killed players leave their socket behind.
    QLocalServer::removeServer(server_name());
}

void TestSingleWindow::second_start_hands_over_when_the_option_is_on() {
    set_option(true);
    Player first({});
    QVERIFY(wait_until_listening());

    // A relative path reaches the first window made absolute against the second's folder.
    Player second({"tone.ogg"}, media->path());
    QVERIFY2(second.ended_with_zero(), qPrintable(second.output()));
    QTRY_COMPARE_WITH_TIMEOUT(stored_recent_files(), QStringList{tone}, 10000);

    // Without files the second start only brings the window forward.
    Player third({});
    QVERIFY2(third.ended_with_zero(), qPrintable(third.output()));
    QVERIFY(first.running());
}

void TestSingleWindow::second_start_opens_its_own_window_when_the_option_is_off() {
    set_option(false);
    Player first({});
    QTest::qWait(2000); // long enough for a window that would listen to have done so
    QVERIFY(first.running());
    QVERIFY(!wait_until_listening(500));

    Player second({tone});
    QTRY_COMPARE_WITH_TIMEOUT(stored_recent_files(), QStringList{tone}, 15000);
    QVERIFY(second.running());
    QVERIFY(first.running());
}

void TestSingleWindow::socket_left_by_a_crash_is_taken_over() {
    set_option(true);
    // A socket file nobody listens on, as a killed player leaves it.
    const QByteArray socket_path = QDir(QDir::tempPath()).filePath(server_name()).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(socket_path.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, socket_path.constData(), size_t(socket_path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    QVERIFY(QFile::exists(QString::fromLocal8Bit(socket_path)));
    QVERIFY(!wait_until_listening(300));

    Player first({});
    QVERIFY(wait_until_listening());
    Player second({tone});
    QVERIFY2(second.ended_with_zero(), qPrintable(second.output()));
    QTRY_COMPARE_WITH_TIMEOUT(stored_recent_files(), QStringList{tone}, 10000);
}

void TestSingleWindow::first_window_that_does_not_answer_never_blocks_a_second() {
    set_option(true);
    // Something holds the name and accepts connections but never reads: a hung first window.
    QLocalServer hung;
    hung.setMaxPendingConnections(10);
    QVERIFY(hung.listen(server_name()));

    // The second start gives up waiting and plays the file in a window of its own.
    Player second({tone});
    QTRY_COMPARE_WITH_TIMEOUT(stored_recent_files(), QStringList{tone}, 15000);
    QVERIFY(second.running());
}

void TestSingleWindow::malformed_and_oversized_messages_are_ignored() {
    set_option(true);
    Player first({});
    QVERIFY(wait_until_listening());

    const QByteArray relative = QByteArray("tone.ogg");
    const QByteArray not_utf8 = QByteArray("/tmp/\xff\xfe.ogg");
    const QByteArray control = QByteArray("/tmp/a\nb.ogg");
    for (const QByteArray &bytes :
         {with_length(quint32(relative.size()), relative),
          with_length(quint32(not_utf8.size()), not_utf8),
          with_length(quint32(control.size()), control),
          with_length(quint32(nuvra::max_hand_over_size + 1), QByteArray(64 * 1024, 'a')),
          with_length(0xffffffffu, QByteArray()), QByteArray("\x00\x00", 2)})
        QVERIFY(!send_raw(bytes));
    QVERIFY(stored_recent_files().isEmpty());

    // The window still takes a good message afterwards.
    QVERIFY(send_raw(nuvra::encode_hand_over({tone})));
    QTRY_COMPARE_WITH_TIMEOUT(stored_recent_files(), QStringList{tone}, 10000);
    QVERIFY(first.running());

    first.stop();
    QCOMPARE(first.output().count("Ignored a malformed message"), 1);
}

// The Playback tab's check box takes effect on OK, without a restart.
void TestSingleWindow::settings_dialog_switches_listening() {
    MediaPlayer window;
    QVERIFY(!window.hand_over_server);
    for (const bool on : {true, false}) {
        SettingsDialog &dialog = *window.create_settings_dialog();
        QVERIFY(dialog.open_in_running_window_check->isChecked() != on);
        dialog.open_in_running_window_check->setChecked(on);
        dialog.save_settings();
        QCOMPARE(QSettings(FileManager::get_settings_path(), QSettings::IniFormat)
                     .value(settings_keys::open_in_running_window)
                     .toBool(),
                 on);
        QCOMPARE(window.hand_over_server != nullptr, on);
        QCOMPARE(wait_until_listening(on ? 5000 : 300), on);
    }
}

NUVRA_TEST_MAIN(TestSingleWindow)
#include "tst_single_window.moc"
