// The sound server going away under a playing file, and coming back: a private PulseAudio with a
// null sink, started, killed and started again by the test (its own runtime folder, no autospawn,
// nothing of the desktop's own sound server touched).

#include "test_support.h"

#include "engine/media_engine.h"
#include "player/media_player.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

using nuvra::test::data_file;
using State = nuvra::MediaEngine::State;

namespace {

class PrivatePulseAudio {
public:
    PrivatePulseAudio() {
        QFile config(dir_.filePath("client.conf"));
        if (config.open(QIODevice::WriteOnly))
            config.write("autospawn = no\n");
    }
    ~PrivatePulseAudio() { stop(); }

    static bool installed() {
        return !QStandardPaths::findExecutable("pulseaudio").isEmpty() &&
               !QStandardPaths::findExecutable("pactl").isEmpty();
    }
    QString socket() const { return dir_.filePath("pulse/native"); }
    // What this process's sound clients connect to, instead of the desktop's server.
    void point_clients_here() const {
        qputenv("PULSE_SERVER", ("unix:" + socket()).toUtf8());
        qputenv("PULSE_CLIENTCONFIG", dir_.filePath("client.conf").toUtf8());
    }

    bool start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", dir_.path());
        environment.insert("PULSE_RUNTIME_PATH", dir_.filePath("pulse"));
        environment.insert("HOME", dir_.path());
        environment.remove("PULSE_SERVER");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        daemon_.setProcessEnvironment(environment);
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                       "--log-target=stderr", "--log-level=error", "-L",
                       "module-native-protocol-unix", "-L", "module-null-sink"});
        if (!daemon_.waitForStarted(5000))
            return false;
        return QTest::qWaitFor([this] { return QFileInfo::exists(socket()) && answers(); }, 10000);
    }
    // The server goes as a crashed or restarted one does: at once, its clients cut off.
    void kill() {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    void stop() {
        if (daemon_.state() == QProcess::NotRunning)
            return;
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000))
            kill();
    }
    // The streams playing into the server now.
    int playing_streams() const {
        QProcess pactl;
        pactl.start("pactl", {"-s", "unix:" + socket(), "list", "short", "sink-inputs"});
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
            return -1;
        return int(pactl.readAllStandardOutput().count('\n'));
    }

private:
    bool answers() const { return playing_streams() >= 0; }
    QTemporaryDir dir_;
    QProcess daemon_;
};

} // namespace

class TestSoundOutput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!PrivatePulseAudio::installed())
            QSKIP("pulseaudio and pactl are not installed");
        pulse.point_clients_here();
    }
    void server_lost_is_no_file_error_and_play_goes_on_when_it_is_back();

private:
    PrivatePulseAudio pulse;
};

void TestSoundOutput::server_lost_is_no_file_error_and_play_goes_on_when_it_is_back() {
    QVERIFY(pulse.start());
    MediaPlayer window;
    if (window.session().engine()->name() != QLatin1String("gstreamer"))
        QSKIP("Qt's engine does not rebuild its sound output");
    window.show();
    window.session().open(data_file("long.ogg"));
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 1500, 15000);
    // It really plays through the private server.
    QTRY_COMPARE_WITH_TIMEOUT(pulse.playing_streams(), 1, 5000);

    nuvra::test::ModalWatcher box(15000);
    pulse.kill();
    QVERIFY(box.wait(15000));
    QCOMPARE(box.title(), QString("Playback Error"));
    QCOMPARE(box.text(), QString("The sound output was lost."));
    QTRY_VERIFY(!window.session().is_playing());
    const qint64 lost_at = window.session().engine()->position();
    QVERIFY2(lost_at >= 1500, qPrintable(QString::number(lost_at)));
    QCOMPARE(window.session().current(), data_file("long.ogg"));

    // Back: Play rebuilds the sound output and goes on from there, not from the start.
    QVERIFY(pulse.start());
    QSignalSpy positions(window.session().engine(), &nuvra::MediaEngine::position_changed);
    window.session().toggle_play();
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > lost_at + 500, 15000);
    QCOMPARE(window.session().engine()->state(), State::Playing);
    QVERIFY(window.session().is_playing());
    for (const QList<QVariant> &position : positions)
        QVERIFY2(position.value(0).toLongLong() >= lost_at - 250,
                 qPrintable(QString::number(position.value(0).toLongLong())));
    QTRY_COMPARE_WITH_TIMEOUT(pulse.playing_streams(), 1, 5000);
    QCOMPARE(box.count(), 1);
}

NUVRA_TEST_MAIN(TestSoundOutput)
#include "tst_sound_output.moc"
