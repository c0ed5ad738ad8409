// One window for the desktop: a second start of the real player hands its files to the first,
// over a socket in a folder only the user can enter, when the setting asks for it; and only then,
// only to a window of the same user, and only one window serves at a time.

#include "test_support.h"

#include "dialogs/settings_dialog.h"
#include "platform/single_instance.h"
#include "player/media_player.h"
#include "storage/file_manager.h"
#include "storage/settings_keys.h"

#include "engine/media_engine.h"
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The user's runtime folder for this test program and the players it starts.
QTemporaryDir &runtime_folder() {
    static QTemporaryDir folder;
    return folder;
}

nuvra::HandOverPlace place() {
    QString problem;
    const std::optional<nuvra::HandOverPlace> found =
        nuvra::hand_over_place(FileManager::get_app_data_path(), &problem);
    if (!found)
        qFatal("no hand-over place: %s", qPrintable(problem));
    return *found;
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

// A player process with this test's HOME and runtime folder, killed when the object goes.
class Player {
public:
    explicit Player(const QStringList &arguments, const QString &folder = {},
                    const QProcessEnvironment &changes = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        for (const QString &name : changes.keys()) {
            if (changes.value(name).isEmpty())
                environment.remove(name);
            else
                environment.insert(name, changes.value(name));
        }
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
    qint64 pid() const { return process.processId(); }
    // Waits with the event loop running, so a window of this test program can answer meanwhile.
    bool ended_with_zero(int timeout_ms = 10000) {
        return QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; },
                               timeout_ms) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QString output() {
        text += QString::fromLocal8Bit(process.readAllStandardOutput() +
                                       process.readAllStandardError());
        return text;
    }
    QProcess process;
    QString text;
};

// The process that answers at the place, or -1 when nothing does.
qint64 serving_pid() {
    QLocalSocket probe;
    probe.connectToServer(place().socket_path);
    if (!probe.waitForConnected(200))
        return -1;
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    const bool known = ::getsockopt(int(probe.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                                    &credentials, &size) == 0;
    probe.abort();
    return known ? qint64(credentials.pid) : -1;
}

// The process that holds the lock beside the socket, or -1 when none is recorded.
qint64 lock_holder_pid() {
    qint64 pid = -1;
    QString host;
    QString application;
    QLockFile lock(place().lock_path);
    return lock.getLockInfo(&pid, &host, &application) ? pid : -1;
}

bool wait_until_listening(int timeout_ms = 15000) {
    return QTest::qWaitFor([] { return serving_pid() > 0; }, timeout_ms);
}

// Sends raw bytes as a second start would, and answers whether the listener acknowledged them.
bool send_raw(const QByteArray &bytes) {
    QLocalSocket socket;
    socket.connectToServer(place().socket_path);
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

// Serves one file over HTTP on the loopback address to every GET, whole or from the start of a
// "Range: bytes=N-" (the Ogg demuxer seeks to read the length).
class FileServer : public QObject {
public:
    explicit FileServer(const QString &file) : body_(nuvra::test::read_file(file)) {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }
    QString url(const QString &name) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(name);
    }
    int requests = 0;

private:
    void answer(QTcpSocket *socket) {
        QByteArray &head = heads_[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        ++requests;
        static const QRegularExpression range("range:\\s*bytes=(\\d+)-",
                                              QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = range.match(QString::fromLatin1(head));
        const qint64 start =
            match.hasMatch() ? qBound<qint64>(0, match.captured(1).toLongLong(), body_.size()) : 0;
        const QByteArray part = body_.mid(start);
        QByteArray reply = match.hasMatch()
                               ? "HTTP/1.1 206 Partial Content\r\n" +
                                     QStringLiteral("Content-Range: bytes %1-%2/%3\r\n")
                                         .arg(start)
                                         .arg(body_.size() - 1)
                                         .arg(body_.size())
                                         .toLatin1()
                               : QByteArray("HTTP/1.1 200 OK\r\n");
        reply += "Accept-Ranges: bytes\r\nContent-Type: audio/ogg\r\nContent-Length: " +
                 QByteArray::number(part.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(reply + part);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray body_;
    QHash<QTcpSocket *, QByteArray> heads_;
};

QByteArray with_length(quint32 length, const QByteArray &body) {
    QByteArray header(4, '\0');
    qToBigEndian(length, header.data());
    return header + body;
}

// A socket that accepts connections (the system queues them) but never reads nor answers: a
// hung window. It is closed without removing its file, which another window may own by then.
class SilentListener {
public:
    explicit SilentListener(const QString &path) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
             ::listen(fd, 16) == 0;
    }
    ~SilentListener() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    bool ok = false;
};

// Everything one connection brought until its sender closed it.
QByteArray read_until_closed(QLocalSocket &connection) {
    QByteArray received;
    do
        received += connection.readAll();
    while (connection.waitForReadyRead(3000));
    return received + connection.readAll();
}

} // namespace

class TestSingleWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void second_start_hands_over_when_the_option_is_on();
    void second_start_opens_its_own_window_when_the_option_is_off();
    void second_start_hands_over_a_stream_address();
    void socket_left_by_an_ended_window_is_taken_over_data();
    void socket_left_by_an_ended_window_is_taken_over();
    void first_window_that_does_not_answer_is_given_up_within_a_second();
    void folder_open_to_others_is_never_used_data();
    void folder_open_to_others_is_never_used();
    void window_of_another_user_is_sent_nothing();
    void windows_started_together_leave_one_serving();
    void missing_paths_are_named_once_and_playback_goes_on_data();
    void missing_paths_are_named_once_and_playback_goes_on();
    void malformed_and_oversized_messages_are_ignored();
    void settings_dialog_switches_listening();

private:
    std::unique_ptr<QTemporaryDir> media;
    QString tone;
};

void TestSingleWindow::initTestCase() {
    QVERIFY(runtime_folder().isValid());
    QCOMPARE(QFile::permissions(runtime_folder().path()) & 0x0077, QFileDevice::Permissions());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_folder().path()));
    QCOMPARE(QFileInfo(place().socket_path).absolutePath(), runtime_folder().path());
}

void TestSingleWindow::init() {
    nuvra::test::home().wipe();
    media = std::make_unique<QTemporaryDir>();
    QVERIFY(media->isValid());
    tone = media->filePath("tone.ogg");
    QVERIFY(QFile::copy(nuvra::test::data_file("tone.ogg"), tone));
}

void TestSingleWindow::cleanup() {
    // Killed players leave their socket and lock behind.
    QFile::remove(place().socket_path);
    QFile::remove(place().lock_path);
}

void TestSingleWindow::second_start_hands_over_when_the_option_is_on() {
    set_option(true);
    Player first({});
    QVERIFY(wait_until_listening());
    QCOMPARE(lock_holder_pid(), first.pid());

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

// A stream's address goes to the running window as the address, not as a path in the second
// start's folder, and plays there.
void TestSingleWindow::second_start_hands_over_a_stream_address() {
    set_option(true);
    FileServer server(nuvra::test::data_file("long.ogg"));
    MediaPlayer window;
    QTRY_VERIFY(window.hand_over_server && window.hand_over_server->is_listening());

    const QString url = server.url("radio/long.ogg");
    nuvra::test::ModalWatcher boxes(15000);
    Player second({url}, media->path());
    QVERIFY2(second.ended_with_zero(), qPrintable(second.output()));
    QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), url, 10000);
    QCOMPARE(window.session().engine()->source(), QUrl(url));
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->state() ==
                                     nuvra::MediaEngine::State::Playing &&
                                 window.session().engine()->position() > 0,
                             15000);
    QVERIFY(server.requests > 0);
    QVERIFY2(!boxes.seen(), qPrintable(boxes.text()));
}

void TestSingleWindow::socket_left_by_an_ended_window_is_taken_over_data() {
    QTest::addColumn<bool>("killed_window");
    QTest::newRow("socket and lock of a killed window") << true;
    QTest::newRow("socket without a lock") << false;
}

void TestSingleWindow::socket_left_by_an_ended_window_is_taken_over() {
    QFETCH(bool, killed_window);
    set_option(true);
    if (killed_window) {
        Player crashed({});
        QVERIFY(wait_until_listening());
        crashed.stop();
        QVERIFY(QFile::exists(place().lock_path));
    } else {
        // A socket file nobody listens on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(place().socket_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    QVERIFY(QFile::exists(place().socket_path));
    QCOMPARE(serving_pid(), -1);

    Player first({});
    QTRY_COMPARE_WITH_TIMEOUT(serving_pid(), first.pid(), 15000);
    QCOMPARE(lock_holder_pid(), first.pid());
    Player second({tone});
    QVERIFY2(second.ended_with_zero(), qPrintable(second.output()));
    QTRY_COMPARE_WITH_TIMEOUT(stored_recent_files(), QStringList{tone}, 10000);
}

void TestSingleWindow::first_window_that_does_not_answer_is_given_up_within_a_second() {
    set_option(true);
    // Something at the place accepts connections but never reads: a hung first window.
    QLocalServer hung;
    QVERIFY(hung.listen(place().socket_path));

    Player second({tone});
    QVERIFY(hung.waitForNewConnection(15000));
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<QLocalSocket> connection(hung.nextPendingConnection());
    QVERIFY(connection);
    // The second start gives up within hand_over_timeout_ms of connecting, under a second; the
    // margin is for a loaded machine (what this guards against waits 30 s, Qt's default, or for
    // ever).
    QVERIFY(connection->waitForDisconnected(10000));
    QVERIFY2(waited.elapsed() < 1000 + 1000, qPrintable(QString::number(waited.elapsed())));

    // And plays the file in a window of its own.
    QTRY_COMPARE_WITH_TIMEOUT(stored_recent_files(), QStringList{tone}, 15000);
    QVERIFY(second.running());
}

void TestSingleWindow::folder_open_to_others_is_never_used_data() {
    QTest::addColumn<bool>("runtime");    // $XDG_RUNTIME_DIR, else our folder in the temporary one
    QTest::addColumn<bool>("link");       // the folder is a link to a private folder
    QTest::addColumn<int>("permissions"); // else it is a real folder with these rights
    QTest::newRow("runtime folder open to others") << true << false << 0755;
    QTest::newRow("runtime folder through a link") << true << true << 0;
    QTest::newRow("own folder open to others") << false << false << 0777;
    QTest::newRow("own folder writable by the group") << false << false << 0730;
    QTest::newRow("own folder through a link") << false << true << 0;
}

// As when another account created the folder first: the second start opens its own window, and
// what listens in that folder never hears from it.
void TestSingleWindow::folder_open_to_others_is_never_used() {
    QFETCH(bool, runtime);
    QFETCH(bool, link);
    QFETCH(int, permissions);
    set_option(true);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString folder =
        runtime ? scratch.filePath("runtime")
                : scratch.filePath("nuvra-media-player-" + QString::number(::getuid()));
    QString listening_folder = folder;
    if (link) {
        listening_folder = scratch.filePath("private");
        QVERIFY(QDir().mkdir(listening_folder));
        QCOMPARE(::chmod(QFile::encodeName(listening_folder).constData(), 0700), 0);
        QVERIFY(QFile::link(listening_folder, folder));
    } else {
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(permissions)), 0);
    }
    QLocalServer stranger;
    QVERIFY(stranger.listen(
        QDir(listening_folder).filePath(QFileInfo(place().socket_path).fileName())));

    QProcessEnvironment changes;
    if (runtime) {
        changes.insert("XDG_RUNTIME_DIR", folder);
    } else {
        changes.insert("XDG_RUNTIME_DIR", ""); // removed
        changes.insert("TMPDIR", scratch.path());
    }
    Player second({tone}, {}, changes);
    QTRY_COMPARE_WITH_TIMEOUT(stored_recent_files(), QStringList{tone}, 15000);
    QVERIFY(second.running());
    QVERIFY(!stranger.waitForNewConnection(0));
    QVERIFY(!stranger.hasPendingConnections());
    QTRY_VERIFY(second.output().contains("Files from a second start cannot be taken"));
}

// Whoever answers at the place must run as this user: the seam is the owner the place names,
// here another user's number, compared with the credentials of a real window of this user.
void TestSingleWindow::window_of_another_user_is_sent_nothing() {
    set_option(true);
    Player first({});
    QVERIFY(wait_until_listening());

    nuvra::HandOverPlace elsewhere = place();
    elsewhere.owner = place().owner + 1;
    QCOMPARE(nuvra::hand_over_to_running_window(elsewhere, {tone}), nuvra::HandOverResult::Refused);

    // What the window receives next is all it receives.
    const QString other = media->filePath("other.ogg");
    QVERIFY(QFile::copy(tone, other));
    QCOMPARE(nuvra::hand_over_to_running_window(place(), {other}),
             nuvra::HandOverResult::Delivered);
    QTRY_COMPARE_WITH_TIMEOUT(stored_recent_files(), QStringList{other}, 10000);
    QVERIFY(first.running());

    // The same with the listener here: not one byte reaches it.
    first.stop();
    QFile::remove(place().socket_path);
    QLocalServer stranger;
    QVERIFY(stranger.listen(place().socket_path));
    QCOMPARE(nuvra::hand_over_to_running_window(elsewhere, {tone}), nuvra::HandOverResult::Refused);
    QVERIFY(stranger.waitForNewConnection(1000));
    std::unique_ptr<QLocalSocket> connection(stranger.nextPendingConnection());
    QCOMPARE(read_until_closed(*connection), QByteArray());
}

void TestSingleWindow::windows_started_together_leave_one_serving() {
    set_option(true);
    const QString not_serving = "Another window already takes files from second starts";
    // Both starts wait on a hung listener, give up at the same moment and open a window each.
    const SilentListener hung(place().socket_path);
    QVERIFY(hung.ok);
    Player a({});
    Player b({});
    QTRY_VERIFY_WITH_TIMEOUT(a.output().contains(not_serving) || b.output().contains(not_serving),
                             20000);
    QVERIFY(a.running() && b.running());
    Player &serving = a.output().contains(not_serving) ? b : a;
    Player &other = &serving == &a ? b : a;
    QVERIFY(!serving.output().contains(not_serving));
    QTRY_COMPARE_WITH_TIMEOUT(serving_pid(), serving.pid(), 10000);
    QCOMPARE(lock_holder_pid(), serving.pid());

    // A window that closes without serving leaves the server's socket alone.
    other.stop();
    {
        MediaPlayer late;
        // The window starts its server once the event loop runs.
        QTRY_VERIFY(late.hand_over_server);
        QVERIFY(!late.hand_over_server->is_listening());
        QVERIFY(late.close());
    }
    QCOMPARE(serving_pid(), serving.pid());
    Player third({tone});
    QVERIFY2(third.ended_with_zero(), qPrintable(third.output()));
    QTRY_COMPARE_WITH_TIMEOUT(stored_recent_files(), QStringList{tone}, 10000);
    QVERIFY(serving.running());
}

void TestSingleWindow::missing_paths_are_named_once_and_playback_goes_on_data() {
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<bool>("with_a_found_file");
    QTest::newRow("a typo") << QStringList{"flim.ogg"} << false;
    QTest::newRow("two missing paths") << QStringList{"flim.ogg", "nothing/here.ogg"} << false;
    QTest::newRow("missing paths among a found file")
        << QStringList{"flim.ogg", "nothing/here.ogg"} << true;
}

// A typo in a second start: the window names what it could not find, in one message, and goes on
// playing what it played, or plays what was found.
void TestSingleWindow::missing_paths_are_named_once_and_playback_goes_on() {
    QFETCH(QStringList, missing);
    QFETCH(bool, with_a_found_file);
    set_option(true);
    const QString film = media->filePath("long.ogg");
    QVERIFY(QFile::copy(nuvra::test::data_file("long.ogg"), film));

    MediaPlayer window;
    QTRY_VERIFY(window.hand_over_server && window.hand_over_server->is_listening());
    window.session().open(film);
    QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->state(),
                              nuvra::MediaEngine::State::Playing, 15000);

    for (QString &path : missing)
        path = media->filePath(path);
    QStringList arguments = missing;
    if (with_a_found_file)
        arguments.insert(1, tone);
    nuvra::test::ModalWatcher boxes(30000);
    Player second(arguments);
    QVERIFY2(second.ended_with_zero(), qPrintable(second.output()));
    QVERIFY(boxes.wait(10000));
    QCOMPARE(boxes.count(), 1);
    for (const QString &path : missing)
        QVERIFY2(boxes.text().contains(path), qPrintable(boxes.text()));
    QVERIFY(!boxes.text().contains(tone));

    const QString playing = with_a_found_file ? tone : film;
    QCOMPARE(window.session().current(), playing);
    QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->state(),
                              nuvra::MediaEngine::State::Playing, 10000);
    QCOMPARE(window.session().engine()->source(), QUrl::fromLocalFile(playing));
    QCOMPARE(boxes.count(), 1);
}

void TestSingleWindow::malformed_and_oversized_messages_are_ignored() {
    set_option(true);
    Player first({});
    QVERIFY(wait_until_listening());

    const QByteArray relative = QByteArray("tone.ogg");
    const QByteArray not_utf8 = QByteArray("/tmp/\xff\xfe.ogg");
    const QByteArray control = QByteArray("/tmp/a\nb.ogg");
    // Only the stream addresses the player opens, exactly as it opens them.
    const QByteArray other_scheme = QByteArray("ftp://127.0.0.1/tone.ogg");
    const QByteArray padded = QByteArray(" http://127.0.0.1/tone.ogg");
    const QByteArray no_host = QByteArray("http:///tone.ogg");
    for (const QByteArray &bytes :
         {with_length(quint32(relative.size()), relative),
          with_length(quint32(other_scheme.size()), other_scheme),
          with_length(quint32(padded.size()), padded),
          with_length(quint32(no_host.size()), no_host),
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
        // Switched off, the window gives its socket and its lock up.
        QCOMPARE(QFile::exists(place().socket_path), on);
        QCOMPARE(QFile::exists(place().lock_path), on);
    }
}

NUVRA_TEST_MAIN(TestSingleWindow)
#include "tst_single_window.moc"
