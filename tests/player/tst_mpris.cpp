// The desktop media controls driven by the real "playerctl" client over a private session bus,
// and the window's keep-awake requests seen by a stand-in screen saver on the same bus.

#include "test_support.h"

#include "player/media_player.h"
#include "widgets/volume_slider.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <memory>

using nuvra::test::data_file;

namespace {

// main() fills this in before the tests run. An empty value means there is no private bus, and
// init() then skips the test about to start.
QString bus_address;

// Runs "playerctl --player=nuvra ARGS" while this thread keeps answering the bus.
QString playerctl(const QStringList &args) {
    QProcess process;
    // The window lives in this thread, so blocking in waitForFinished() would leave the client's
    // requests unanswered. Waiting with qWaitFor() below keeps the event loop turning until the
    // client exits.
    process.start("playerctl", QStringList{"--player=nuvra"} + args);
    if (!process.waitForStarted(5000))
        return "<not started>";
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
        process.kill();
        process.waitForFinished(2000);
        return "<timed out>";
    }
    // Only standard output comes back. The exit code and error text are dropped, so a command that
    // prints nothing and one that fails both give an empty string.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool wait_for_state(MediaPlayer &window, nuvra::MediaEngine::State state) {
    return QTest::qWaitFor([&] { return window.engine->state() == state; }, 10000);
}

// The duration may become known later than the Playing state, and the tests compare and seek
// against it. The two waits have separate limits, so this can take up to 20 seconds before it
// returns false.
bool playing_with_duration(MediaPlayer &window) {
    return wait_for_state(window, nuvra::MediaEngine::State::Playing) &&
           QTest::qWaitFor([&] { return window.engine->duration() > 0; }, 10000);
}

// The screen saver stand-in: answers in a thread of its own, on a connection of its own.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // The test thread calls this while the slots run in the saver's thread, so it hands out a copy
    // taken under the lock.
    QStringList calls() {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

public slots:
    // The cookie is raised before use: the first request logs "Inhibit 1" and returns 1, the next
    // gives 2. Numbered entries let a test match a release to its request.
    uint Inhibit(const QString &, const QString &) {
        QMutexLocker lock(&mutex_);
        calls_.append(QString("Inhibit %1").arg(++cookie_));
        return cookie_;
    }
    // Logs the cookie exactly as received, without checking that it was handed out, so a wrong one
    // shows up in the test's comparison.
    void UnInhibit(uint cookie) {
        QMutexLocker lock(&mutex_);
        calls_.append(QString("UnInhibit %1").arg(cookie));
    }

private:
    QMutex mutex_;
    QStringList calls_;
    uint cookie_ = 0;
};

class ScreenSaverService {
public:
    ScreenSaverService() {
        thread_.start();
        // Done before the object is exported, so that calls from the bus run in the started thread
        // and are answered even while the test thread is blocked.
        saver_.moveToThread(&thread_);
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_address, "screen-saver"));
        // The object is registered before the name, so a client that sees the service can already
        // reach it. If the object fails, the name is not requested.
        registered_ = bus_->registerObject("/org/freedesktop/ScreenSaver", &saver_,
                                           QDBusConnection::ExportAllSlots) &&
                      bus_->registerService("org.freedesktop.ScreenSaver");
    }
    // Takes things down in reverse: the name, the object, the connection, and last the thread. The
    // thread must have finished before the members go, since destroying a running QThread aborts
    // the program.
    ~ScreenSaverService() {
        bus_->unregisterService("org.freedesktop.ScreenSaver");
        bus_->unregisterObject("/org/freedesktop/ScreenSaver");
        bus_.reset();
        QDBusConnection::disconnectFromBus("screen-saver");
        thread_.quit();
        thread_.wait();
    }
    bool registered() const { return registered_; }
    QStringList calls() { return saver_.calls(); }

private:
    QThread thread_;
    FakeScreenSaver saver_;
    std::unique_ptr<QDBusConnection> bus_;
    bool registered_ = false;
};

} // namespace

class TestMpris : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function; skipping here keeps that function from running.
    void init() {
        nuvra::test::home().wipe();
        if (bus_address.isEmpty())
            QSKIP("dbus-daemon is not installed: no private session bus to test against");
    }

    void identity_status_and_play_pause() {
        if (QStandardPaths::findExecutable("playerctl").isEmpty())
            QSKIP("playerctl is not installed: no real client to drive the player with");
        MediaPlayer window;
        QCOMPARE(playerctl({"status"}), QString("Stopped")); // nothing loaded yet
        QCOMPARE(playerctl({"metadata", "xesam:title"}), QString());

        window.play_media(data_file("long.ogg"));
        QVERIFY(playing_with_duration(window));
        QCOMPARE(playerctl({"status"}), QString("Playing"));

        // The state is compared without a wait: the pause must have taken effect by the time the
        // client has exited.
        QCOMPARE(playerctl({"play-pause"}), QString());
        QCOMPARE(window.engine->state(), nuvra::MediaEngine::State::Paused);
        QVERIFY(!window.is_playing);
        QCOMPARE(playerctl({"status"}), QString("Paused"));

        playerctl({"pause"}); // already paused: stays paused
        QCOMPARE(window.engine->state(), nuvra::MediaEngine::State::Paused);
        playerctl({"play"});
        QVERIFY(window.is_playing);
        playerctl({"play"}); // already playing: stays playing
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
        QCOMPARE(playerctl({"status"}), QString("Playing"));

        // A following client learns of changes from the announcements alone.
        QProcess follower;
        follower.start("playerctl", {"--player=nuvra", "--follow", "status"});
        QVERIFY(follower.waitForStarted(5000));
        QByteArray followed;
        // Collects the output and looks only at its end. After "Playing\nPaused\n", a wait for
        // "Playing" fails until a third line arrives, so the first line cannot satisfy it.
        const auto follow = [&](const QByteArray &line) {
            return QTest::qWaitFor(
                [&] {
                    followed += follower.readAllStandardOutput();
                    return followed.endsWith(line + "\n");
                },
                10000);
        };
        // Waiting for the first line proves the follower is connected before the state changes.
        QVERIFY(follow("Playing"));
        window.toggle_play();
        QVERIFY2(follow("Paused"), followed.constData());
        window.toggle_play();
        QVERIFY2(follow("Playing"), followed.constData());
        follower.kill();
        follower.waitForFinished(2000);

        // Moves well away from the start, so that a position below 1000 ms after the stop shows a
        // real jump back.
        window.seek_position(5000);
        QTRY_VERIFY(window.engine->position() >= 5000);
        playerctl({"stop"}); // the window's stop: paused at the start
        QVERIFY(!window.is_playing);
        QTRY_VERIFY(window.engine->position() < 1000);
    }

    void metadata_position_volume_and_loop() {
        if (QStandardPaths::findExecutable("playerctl").isEmpty())
            QSKIP("playerctl is not installed: no real client to drive the player with");
        MediaPlayer window;
        const QString file = data_file("long.ogg");
        window.play_media(file);
        QVERIFY(playing_with_duration(window));
        // Paused so that the position stands still while the clients below start and exit; the
        // narrow ranges depend on it.
        window.toggle_play();

        QCOMPARE(playerctl({"metadata", "xesam:title"}), QString("long.ogg"));
        QCOMPARE(playerctl({"metadata", "xesam:url"}),
                 QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString());
        // The engine counts in milliseconds and MPRIS in microseconds: 30000 ms would be reported
        // as 30000000.
        QCOMPARE(playerctl({"metadata", "mpris:length"}),
                 QString::number(window.engine->duration() * 1000));
        QCOMPARE(playerctl({"metadata", "mpris:trackid"}), // an object path, quoted by playerctl
                 QString("'/org/nuvra/MediaPlayer/Track/%1'").arg(window.current_playlist_index));

        playerctl({"position", "12"}); // absolute, in seconds
        QTRY_VERIFY(window.engine->position() >= 12000);
        QVERIFY(window.engine->position() < 13000);
        QCOMPARE(qRound(playerctl({"position"}).toDouble()), 12);
        // Three seconds back from 12000–12999 ms lands at 9000–9999 ms. The upper bound rules out
        // the old position, and the lower one allows 500 ms of seek error.
        playerctl({"position", "3-"}); // relative
        QTRY_VERIFY(window.engine->position() < 10000);
        QVERIFY(window.engine->position() >= 8500);

        // MPRIS volume is a fraction and the window's a percentage, so 0.3 becomes 30. One
        // volume_up() adds 10, which reads back as 0.4.
        playerctl({"volume", "0.3"});
        QCOMPARE(window.volume, 30);
        QCOMPARE(window.volume_slider->value(), 30);
        window.volume_up();
        QCOMPARE(playerctl({"volume"}).toDouble(), 0.4);

        QCOMPARE(playerctl({"loop"}), QString("None"));
        playerctl({"loop", "Track"});
        QVERIFY(window.auto_repeat);
        playerctl({"loop", "Track"}); // no change: the mode is not toggled back
        QVERIFY(window.auto_repeat);
        window.toggle_repeat();
        QCOMPARE(playerctl({"loop"}), QString("None"));
    }

    void next_and_previous_walk_the_folder() {
        if (QStandardPaths::findExecutable("playerctl").isEmpty())
            QSKIP("playerctl is not installed: no real client to drive the player with");
        // Declared before the window, so the files are deleted only after the window is gone.
        QTemporaryDir folder;
        const QString first = folder.filePath("a.webm");
        const QString second = folder.filePath("b.webm");
        QVERIFY(QFile::copy(data_file("clip.webm"), first));
        QVERIFY(QFile::copy(data_file("clip.webm"), second));

        MediaPlayer window;
        window.play_media(first);
        QVERIFY(playing_with_duration(window));
        // Only the first file was opened; its neighbour came from the folder.
        QCOMPARE(window.playlist.size(), 2);
        QCOMPARE(playerctl({"metadata", "xesam:title"}), QString("a.webm"));

        playerctl({"next"});
        QCOMPARE(QFileInfo(window.current_media).fileName(), QString("b.webm"));
        // The macro evaluates its expression again on each try, so a new client is started until
        // the title has caught up.
        QTRY_COMPARE(playerctl({"metadata", "xesam:title"}), QString("b.webm"));
        playerctl({"next"}); // the last entry: nothing happens
        QCOMPARE(QFileInfo(window.current_media).fileName(), QString("b.webm"));
        playerctl({"previous"});
        QCOMPARE(QFileInfo(window.current_media).fileName(), QString("a.webm"));

        playerctl({"open", QUrl::fromLocalFile(second).toString()});
        QCOMPARE(QFileInfo(window.current_media).fileName(), QString("b.webm"));
    }

    void keeps_one_inhibition_while_playing() {
        // Declared ahead of both windows, so it is on the bus before playback starts and outlives
        // them.
        ScreenSaverService saver;
        QVERIFY(saver.registered());
        {
            MediaPlayer window;
            window.play_media(data_file("long.ogg"));
            QVERIFY(playing_with_duration(window));
            QCOMPARE(saver.calls(), QStringList{"Inhibit 1"}); // asked again and again, held once

            window.toggle_play();
            QCOMPARE(saver.calls(), QStringList({"Inhibit 1", "UnInhibit 1"}));
            window.toggle_play();
            QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
            window.stop_playback();
            QCOMPARE(saver.calls(),
                     QStringList({"Inhibit 1", "UnInhibit 1", "Inhibit 2", "UnInhibit 2"}));
            window.toggle_play();
            QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
            // Closing during playback must release the third request too: three pairs make six
            // entries.
            window.close();
            QCOMPARE(saver.calls().size(), 6);
            QCOMPARE(saver.calls().last(), QString("UnInhibit 3"));
        }

        // Counted after the first window is destroyed, so whatever is added later comes from the
        // second.
        const int before = saver.calls().size();
        MediaPlayer window;
        // Set before playback starts; playing and pausing must then leave the log unchanged.
        window.prevent_sleep_during_playback = false;
        window.play_media(data_file("clip.webm"));
        QVERIFY(playing_with_duration(window));
        window.toggle_play();
        QCOMPARE(saver.calls().size(), before);
    }
};

// The bus is created before the application and outlives it: the inner block destroys the test
// object and the application first, and result carries the exit code out.
int main(int argc, char **argv) {
    nuvra::test::home();
    nuvra::test::PrivateSessionBus bus;
    bus_address = bus.address();
    int result = 0;
    {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        TestMpris tc;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&tc, argc, argv);
    }
    return result;
}

#include "tst_mpris.moc"
