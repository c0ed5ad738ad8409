// The desktop media controls driven by the real "playerctl" client over a private session bus,
// and the window's keep-awake requests seen by a stand-in screen saver on the same bus.

#include "test_support.h"

#include "player/media_player.h"
#include "player/mpris.h"
#include "widgets/volume_slider.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

using nuvra::test::data_file;

namespace {

// Runs real player windows on the test's own thread and checks them from outside, through a client
// process, raw bus calls, or listeners with their own bus connections. Because the window answers
// the bus from this same thread, waiting for a reply has to keep the event loop turning, and the
// helpers below are built around that. Expected values are read from the window's session and
// engine, then compared with what the bus reports. The address held here is shared by the
// listeners that open further connections; while it is empty, init() skips the tests.
QString bus_address;

// Runs "playerctl --player=nuvra ARGS" while this thread keeps answering the bus.
QString playerctl(const QStringList &args) {
    // The wait for the client's exit goes through qWaitFor, not waitForFinished, because the
    // player it questions lives in this thread and could not reply while it was blocked. Failures
    // come back as bracketed words that match no expected output, so a comparison fails and shows
    // the cause. Standard output is trimmed, so a command that prints nothing gives an empty
    // string.
    QProcess process;
    process.start("playerctl", QStringList{"--player=nuvra"} + args);
    if (!process.waitForStarted(5000))
        return "<not started>";
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
        process.kill();
        process.waitForFinished(2000);
        return "<timed out>";
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool wait_for_state(MediaPlayer &window, nuvra::MediaEngine::State state) {
    return QTest::qWaitFor([&] { return window.session().engine()->state() == state; }, 10000);
}

// Two waits in a row, each up to 10 s; the second is skipped if playback never starts. Tests that
// compare lengths or seek need a duration above 0, which the Playing state alone is not taken to
// guarantee.
bool playing_with_duration(MediaPlayer &window) {
    return wait_for_state(window, nuvra::MediaEngine::State::Playing) &&
           QTest::qWaitFor([&] { return window.session().engine()->duration() > 0; }, 10000);
}

// The screen saver stand-in: answers in a thread of its own, on a connection of its own.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls() {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

public slots:
    // Exported as a slot, so its name and signature are what callers see on the bus. The cookie is
    // raised before it is logged and returned: the first request logs "Inhibit 1" and gets 1, the
    // second gets 2, even if the first was released in between.
    uint Inhibit(const QString &, const QString &) {
        QMutexLocker lock(&mutex_);
        calls_.append(QString("Inhibit %1").arg(++cookie_));
        return cookie_;
    }
    void UnInhibit(uint cookie) {
        QMutexLocker lock(&mutex_);
        calls_.append(QString("UnInhibit %1").arg(cookie));
    }

private:
    // Guards the log and the cookie: the slots run in the service's thread while the test reads
    // calls() from its own.
    QMutex mutex_;
    QStringList calls_;
    uint cookie_ = 0;
};

class ScreenSaverService {
public:
    ScreenSaverService() {
        thread_.start();
        // Bus calls are delivered in the thread the object belongs to. Moving it away from the
        // test's thread lets it reply even while that thread is blocked on a request.
        saver_.moveToThread(&thread_);
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_address, "screen-saver"));
        // The object is exported before the name is claimed, so nobody can find the service by
        // name and miss the object behind it. Either step failing leaves registered() false.
        registered_ = bus_->registerObject("/org/freedesktop/ScreenSaver", &saver_,
                                           QDBusConnection::ExportAllSlots) &&
                      bus_->registerService("org.freedesktop.ScreenSaver");
    }
    ~ScreenSaverService() {
        bus_->unregisterService("org.freedesktop.ScreenSaver");
        bus_->unregisterObject("/org/freedesktop/ScreenSaver");
        // The handle is dropped before the connection is closed by name, since a connection stays
        // open while a handle still refers to it. The thread is stopped last, and the members are
        // destroyed only after it has ended.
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

const QString plain_name = QStringLiteral("org.mpris.MediaPlayer2.nuvra");

// The process that owns `name` on the bus, or 0.
uint owner_pid(const QString &name) {
    // The bus daemon itself answers this, not the player. A name without an owner gives an error
    // reply, which becomes 0, a number no player process has.
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().interface()->servicePid(name);
    return reply.isValid() ? reply.value() : 0;
}

// What a desktop widget following the player has been told, gathered from PropertiesChanged on a
// connection of its own; and what Metadata held when PlaybackStatus first said Playing.
class Follower : public QObject {
    Q_OBJECT

public:
    // The connection name must be the one the destructor closes; the next data row then gets a
    // fresh connection under it.
    Follower() : bus_(QDBusConnection::connectToBus(bus_address, "follower")) {
        // The empty service name accepts the signal from any sender, so a follower can subscribe
        // before a player has registered.
        bus_.connect(QString(), "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties",
                     "PropertiesChanged", this, SLOT(changed(QString, QVariantMap, QStringList)));
    }
    ~Follower() override { QDBusConnection::disconnectFromBus("follower"); }
    QVariantMap told;
    std::optional<QVariantMap> metadata_when_playing;

public slots:
    void changed(const QString &, const QVariantMap &properties, const QStringList &) {
        // An announcement carries only what changed, so each one is merged into what was told
        // before.
        for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
            // A map nested inside a variant arrives still marshalled; without the cast its entries
            // could not be looked up.
            if (it.key() == "Metadata")
                told.insert("Metadata", qdbus_cast<QVariantMap>(it.value()));
            else
                told.insert(it.key(), it.value());
        }
        // Checked after the whole announcement is merged, so metadata sent together with the
        // status counts as told in time. The snapshot is taken once: later announcements cannot
        // fill in what was absent. If no metadata had been told, it holds an empty map, and the
        // test's comparisons fail.
        if (!metadata_when_playing && told.value("PlaybackStatus") == "Playing")
            metadata_when_playing = told.value("Metadata").toMap();
    }

private:
    QDBusConnection bus_;
};

} // namespace

class TestMpris : public QObject {
    Q_OBJECT

private slots:
    void init() {
        nuvra::test::home().wipe();
        if (bus_address.isEmpty())
            QSKIP("dbus-daemon is not installed: no private session bus to test against");
    }

    void identity_status_and_play_pause() {
        if (QStandardPaths::findExecutable("playerctl").isEmpty())
            QSKIP("playerctl is not installed: no real client to drive the player with");
        MediaPlayer window;
        // The controls register once the event loop runs, after the window's first picture.
        QTRY_VERIFY(window.mpris_service);
        QCOMPARE(playerctl({"status"}), QString("Stopped")); // nothing loaded yet
        QCOMPARE(playerctl({"metadata", "xesam:title"}), QString());

        window.session().open(data_file("long.ogg"));
        QVERIFY(playing_with_duration(window));
        QCOMPARE(playerctl({"status"}), QString("Playing"));

        // The command prints nothing, so the empty result also rules out a client that did not
        // start or timed out. The state is then compared without waiting: the pause must have
        // taken effect by the time the client exits.
        QCOMPARE(playerctl({"play-pause"}), QString());
        QCOMPARE(window.session().engine()->state(), nuvra::MediaEngine::State::Paused);
        QVERIFY(!window.session().is_playing());
        QCOMPARE(playerctl({"status"}), QString("Paused"));

        playerctl({"pause"}); // already paused: stays paused
        QCOMPARE(window.session().engine()->state(), nuvra::MediaEngine::State::Paused);
        playerctl({"play"});
        QVERIFY(window.session().is_playing());
        playerctl({"play"}); // already playing: stays playing
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
        QCOMPARE(playerctl({"status"}), QString("Playing"));

        // A following client learns of changes from the announcements alone.
        QProcess follower;
        follower.start("playerctl", {"--player=nuvra", "--follow", "status"});
        QVERIFY(follower.waitForStarted(5000));
        QByteArray followed;
        // Output is accumulated and only its end is compared. After the first toggle it reads
        // "Playing\nPaused\n", so the later wait for "Playing" cannot be satisfied by the line
        // already there; it needs a new one after "Paused".
        const auto follow = [&](const QByteArray &line) {
            return QTest::qWaitFor(
                [&] {
                    followed += follower.readAllStandardOutput();
                    return followed.endsWith(line + "\n");
                },
                10000);
        };
        QVERIFY(follow("Playing"));
        window.session().toggle_play();
        QVERIFY2(follow("Paused"), followed.constData());
        window.session().toggle_play();
        QVERIFY2(follow("Playing"), followed.constData());
        follower.kill();
        follower.waitForFinished(2000);

        // Moves well away from the start first, so that a position below 1000 ms after the stop
        // proves a return and not merely a film that had hardly begun.
        window.seek_position(5000);
        QTRY_VERIFY(window.session().engine()->position() >= 5000);
        playerctl({"stop"}); // the window's stop: paused at the start
        QVERIFY(!window.session().is_playing());
        QTRY_VERIFY(window.session().engine()->position() < 1000);
    }

    // Each window has the desktop's controls: the second under the instance name of its process,
    // and under the plain name once the first has quit.
    void second_window_registers_and_takes_the_plain_name() {
        // A real second process is needed, because the names are told apart by process id.
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(QStringLiteral(NUVRA_PLAYER_PROGRAM), {});
        QVERIFY(first.waitForStarted(10000));
        // The other process must own the plain name before the window below exists; otherwise this
        // process could claim it first and the roles would be swapped.
        QTRY_COMPARE_WITH_TIMEOUT(owner_pid(plain_name), uint(first.processId()), 15000);

        MediaPlayer window;
        QTRY_VERIFY(window.mpris_service && window.mpris_service->is_registered());
        const uint own_pid = uint(QCoreApplication::applicationPid());
        // With process id 4321 this is "org.mpris.MediaPlayer2.nuvra.instance4321".
        const QString instance = plain_name + ".instance" + QString::number(own_pid);
        QCOMPARE(owner_pid(instance), own_pid);
        QCOMPARE(owner_pid(plain_name), uint(first.processId()));
        // A desktop client lists both players.
        if (!QStandardPaths::findExecutable("playerctl").isEmpty()) {
            QProcess list;
            list.start("playerctl", {"--list-all"});
            QVERIFY(QTest::qWaitFor([&] { return list.state() == QProcess::NotRunning; }, 10000));
            const QStringList players =
                QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            // The client lists players without the common prefix. Section 3 onwards drops "org",
            // "mpris" and "MediaPlayer2", leaving for example "nuvra.instance4321".
            QVERIFY2(players.contains("nuvra") && players.contains(instance.section('.', 3)),
                     qPrintable(players.join(' ')));
        }

        // The first window quits through its own controls.
        QDBusInterface(plain_name, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2")
            .asyncCall("Quit");
        QVERIFY(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 15000));
        // The name passes to this process without a new window being made, and the instance name
        // is given up, so the player does not end up listed twice.
        QTRY_COMPARE_WITH_TIMEOUT(owner_pid(plain_name), own_pid, 5000);
        QTRY_COMPARE(owner_pid(instance), uint(0));

        // Still the same controls: they answer under the plain name.
        window.session().open(data_file("tone.ogg"));
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
        QDBusInterface player(plain_name, "/org/mpris/MediaPlayer2",
                              "org.mpris.MediaPlayer2.Player");
        // Sent without blocking, since the player that must reply runs in this thread; the wait
        // below turns the event loop until it has.
        QDBusPendingReply<> pause = player.asyncCall("Pause");
        QVERIFY(QTest::qWaitFor([&] { return pause.isFinished(); }, 5000));
        QVERIFY(!pause.isError());
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Paused));
    }

    // A desktop widget that reads the media when it is first told Playing finds it complete.
    void metadata_is_complete_when_playing_is_first_told() {
        QFETCH(QString, file);
        // Created before the window, so that it hears the announcements from the first one on.
        Follower follower;
        MediaPlayer window;
        QTRY_VERIFY(window.mpris_service && window.mpris_service->is_registered());
        const QString path = data_file(file);
        window.session().open(path);
        QTRY_VERIFY_WITH_TIMEOUT(follower.metadata_when_playing.has_value(), 15000);
        const QVariantMap metadata = *follower.metadata_when_playing;
        QCOMPARE(metadata.value("xesam:url").toString(),
                 QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());
        QVERIFY2(metadata.value("mpris:length").toLongLong() > 0,
                 qPrintable(QStringList(metadata.keys()).join(' ')));
        // The engine counts milliseconds and the bus property microseconds: 20000 ms must be told
        // as 20000000.
        QCOMPARE(metadata.value("mpris:length").toLongLong(),
                 window.session().engine()->duration() * 1000);
    }
    void metadata_is_complete_when_playing_is_first_told_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("audio") << "long.ogg";
        QTest::newRow("film") << "clip.webm";
    }

    void metadata_position_volume_and_loop() {
        if (QStandardPaths::findExecutable("playerctl").isEmpty())
            QSKIP("playerctl is not installed: no real client to drive the player with");
        MediaPlayer window;
        const QString file = data_file("long.ogg");
        window.session().open(file);
        QVERIFY(playing_with_duration(window));
        // Paused so that the position stays where a seek puts it while the client is started and
        // read.
        window.session().toggle_play();

        QCOMPARE(playerctl({"metadata", "xesam:title"}), QString("long.ogg"));
        QCOMPARE(playerctl({"metadata", "xesam:url"}),
                 QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString());
        QCOMPARE(playerctl({"metadata", "mpris:length"}),
                 QString::number(window.session().engine()->duration() * 1000));
        QCOMPARE(
            playerctl({"metadata", "mpris:trackid"}), // an object path, quoted by playerctl
            QString("'/org/nuvra/MediaPlayer/Track/%1'").arg(window.session().playlist().index()));

        playerctl({"position", "12"}); // absolute, in seconds
        QTRY_VERIFY(window.session().engine()->position() >= 12000);
        QVERIFY(window.session().engine()->position() < 13000);
        // The client prints seconds with a fraction, so the value is rounded: 12.04 gives 12.
        QCOMPARE(qRound(playerctl({"position"}).toDouble()), 12);
        // From about 12 s this should land near 9 s. The bounds of 8.5 and 10 s leave room for an
        // inexact seek, while a wrongly absolute jump to 3 s would fail the lower one.
        playerctl({"position", "3-"}); // relative
        QTRY_VERIFY(window.session().engine()->position() < 10000);
        QVERIFY(window.session().engine()->position() >= 8500);

        // The bus uses a fraction where the session and the slider use 0 to 100, so 0.3 becomes
        // 30. The other way round, one volume_up() takes 30 to 40, which the client reads as 0.4.
        playerctl({"volume", "0.3"});
        QCOMPARE(window.session().volume(), 30);
        QCOMPARE(window.volume_slider->value(), 30);
        window.volume_up();
        QCOMPARE(playerctl({"volume"}).toDouble(), 0.4);

        QCOMPARE(playerctl({"loop"}), QString("None"));
        playerctl({"loop", "Track"});
        QVERIFY(window.session().repeat());
        playerctl({"loop", "Track"}); // no change: the mode is not toggled back
        QVERIFY(window.session().repeat());
        window.session().set_repeat(!window.session().repeat());
        QCOMPARE(playerctl({"loop"}), QString("None"));
    }

    void next_and_previous_walk_the_folder() {
        if (QStandardPaths::findExecutable("playerctl").isEmpty())
            QSKIP("playerctl is not installed: no real client to drive the player with");
        // A folder holding just these two files makes the playlist's size and both of its ends
        // known. Opening the first file alone must bring in its neighbour.
        QTemporaryDir folder;
        const QString first = folder.filePath("a.webm");
        const QString second = folder.filePath("b.webm");
        QVERIFY(QFile::copy(data_file("clip.webm"), first));
        QVERIFY(QFile::copy(data_file("clip.webm"), second));

        MediaPlayer window;
        window.session().open(first);
        QVERIFY(playing_with_duration(window));
        QCOMPARE(window.session().playlist().entries().size(), 2);
        QCOMPARE(playerctl({"metadata", "xesam:title"}), QString("a.webm"));

        playerctl({"next"});
        QCOMPARE(QFileInfo(window.session().current()).fileName(), QString("b.webm"));
        // The client is run again on each try, because the announced title may follow the change
        // of file a little later.
        QTRY_COMPARE(playerctl({"metadata", "xesam:title"}), QString("b.webm"));
        playerctl({"next"}); // the last entry: nothing happens
        QCOMPARE(QFileInfo(window.session().current()).fileName(), QString("b.webm"));
        playerctl({"previous"});
        QCOMPARE(QFileInfo(window.session().current()).fileName(), QString("a.webm"));

        // The previous step went back to the first file, so finding the second one current shows
        // that the address was really opened.
        playerctl({"open", QUrl::fromLocalFile(second).toString()});
        QCOMPARE(QFileInfo(window.session().current()).fileName(), QString("b.webm"));
    }

    // A file the engine cannot decode: the desktop's controls say "Stopped" and the play button
    // shows "play" as soon as the error is known, while its box is still open.
    void state_is_right_while_the_error_box_is_open() {
        if (QStandardPaths::findExecutable("playerctl").isEmpty())
            QSKIP("playerctl is not installed: no real client to ask the player's state");
        MediaPlayer window;
        window.show();
        // Registered after the window's first picture: on a loaded machine that may come after
        // the error, and playerctl then finds no player at all.
        QTRY_VERIFY(window.mpris_service && window.mpris_service->is_registered());
        // The icons are told apart by cache key inside the box; if both had the same key, that
        // check would pass whichever one was shown.
        QVERIFY(window.play_icon.cacheKey() != window.pause_icon.cacheKey());
        QString status_in_box;
        // This flag and the next start at the opposite of what is expected, so a check that never
        // ran cannot pass.
        bool play_icon_in_box = false;
        bool playing_in_box = true;
        int boxes = 0;
        QTimer poll;
        poll.setInterval(20);
        // A modal box runs its own event loop, in which this timer keeps firing; that is how the
        // test can act while the box is still open.
        connect(&poll, &QTimer::timeout, &window, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped before the client is run: playerctl() turns the event loop, and another tick
            // would find the same box and count it again.
            poll.stop();
            ++boxes;
            // Asked from inside the box's own event loop, before it is answered.
            status_in_box = playerctl({"status"});
            play_icon_in_box = window.play_btn->icon().cacheKey() == window.play_icon.cacheKey();
            playing_in_box = window.session().is_playing();
            // Closed only after the three answers are taken, since they must describe the player
            // with the error still unanswered.
            box->close();
        });
        poll.start();
        window.session().open(data_file("undecodable/unknown_codec.mkv"));
        QTRY_COMPARE_WITH_TIMEOUT(boxes, 1, 15000);
        QCOMPARE(status_in_box, QString("Stopped"));
        QVERIFY(play_icon_in_box);
        QVERIFY(!playing_in_box);
        QCOMPARE(playerctl({"status"}), QString("Stopped"));
    }

    void keeps_one_inhibition_while_playing() {
        ScreenSaverService saver;
        QVERIFY(saver.registered());
        {
            // This window lives in a block of its own, so whatever it sends while being destroyed
            // is logged before the count below is taken.
            MediaPlayer window;
            window.session().open(data_file("long.ogg"));
            QVERIFY(playing_with_duration(window));
            QCOMPARE(saver.calls(), QStringList{"Inhibit 1"}); // asked again and again, held once

            window.session().toggle_play();
            QCOMPARE(saver.calls(), QStringList({"Inhibit 1", "UnInhibit 1"}));
            window.session().toggle_play();
            QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
            window.session().stop();
            // Each release names the cookie of its own request, and starting again after a release
            // makes a new request instead of reusing the old cookie.
            QCOMPARE(saver.calls(),
                     QStringList({"Inhibit 1", "UnInhibit 1", "Inhibit 2", "UnInhibit 2"}));
            window.session().toggle_play();
            QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
            window.close();
            // Three requests and three releases: closing the window while it plays must give back
            // the third.
            QCOMPARE(saver.calls().size(), 6);
            QCOMPARE(saver.calls().last(), QString("UnInhibit 3"));
        }

        // The baseline for the second window. With keep-awake off, playing and then pausing must
        // add neither a request nor a release to the log.
        const int before = saver.calls().size();
        MediaPlayer window;
        window.session().set_keep_awake(false);
        window.session().open(data_file("clip.webm"));
        QVERIFY(playing_with_duration(window));
        window.session().toggle_play();
        QCOMPARE(saver.calls().size(), before);
    }
};

NUVRA_TEST_MAIN_ON_PRIVATE_BUS(TestMpris, bus_address)

#include "tst_mpris.moc"
