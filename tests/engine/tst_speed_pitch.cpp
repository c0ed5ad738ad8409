// The pitch at other speeds: a 1 kHz tone played at 0.5x and 2.0x still sounds at 1 kHz, as in mpv
// and VLC. The sound goes to a PulseAudio server of the test's own (a null sink), whose monitor is
// recorded and the tone's frequency counted.

#include "engine/media_engine.h"
#include "test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using nuvra::MediaEngine;
using nuvra::test::data_file;

namespace {

constexpr int load_timeout_ms = 10000;
constexpr int sample_rate = 48000;

// The frequency of a recorded tone (16-bit mono), from its rising zero crossings; the silence
// before and after the tone is left out. 0 when there is no tone.
double tone_frequency(const QByteArray &raw) {
    const auto *samples = reinterpret_cast<const qint16 *>(raw.constData());
    const qsizetype count = raw.size() / 2;
    qsizetype first = 0;
    qsizetype last = count - 1;
    while (first < count && std::abs(samples[first]) < 2000)
        ++first;
    while (last > first && std::abs(samples[last]) < 2000)
        --last;
    qsizetype crossings = 0;
    qsizetype first_crossing = -1;
    qsizetype last_crossing = -1;
    for (qsizetype i = first + 1; i <= last; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (first_crossing < 0)
                first_crossing = i;
            last_crossing = i;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return double(crossings - 1) * sample_rate / double(last_crossing - first_crossing);
}

// Runs pactl on the test's server, its output dropped; true when it succeeded.
bool pactl(const QStringList &arguments) {
    QProcess process;
    process.start("pactl", arguments);
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

class TestSpeedPitch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pitch_kept_data();
    void pitch_kept();

private:
    QTemporaryDir runtime_;
    QProcess server_;
    bool started_ = false;
};

void TestSpeedPitch::initTestCase() {
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
        QStandardPaths::findExecutable("parec").isEmpty())
        QSKIP("PulseAudio and its tools (pulseaudio, pulseaudio-utils) are not installed");
    // A server of the test's own, in a folder of its own: nothing reaches the desktop's sound.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    qputenv("PULSE_RUNTIME_PATH", QFile::encodeName(runtime_.path()));
    const QString socket = runtime_.filePath("native");
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + socket));
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start("pulseaudio",
                  {"--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
                   "--disable-shm=true", "-n",
                   "--load=module-native-protocol-unix socket=" + socket,
                   "--load=module-null-sink sink_name=nuvra_out rate=48000 channels=1",
                   "--load=module-always-sink"});
    QVERIFY(server_.waitForStarted());
    started_ = true;
    QVERIFY(QTest::qWaitFor([] { return pactl({"info"}); }, 10000));
    QVERIFY(pactl({"set-default-sink", "nuvra_out"}));
}

void TestSpeedPitch::cleanupTestCase() {
    if (started_) {
        server_.terminate();
        server_.waitForFinished(3000);
    }
}

void TestSpeedPitch::pitch_kept_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<double>("rate");
    for (const QString &name : nuvra::available_media_engines()) {
        for (double rate : {1.0, 0.5, 2.0})
            QTest::newRow(qPrintable(QString("%1 %2x").arg(name).arg(rate))) << name << rate;
    }
}

void TestSpeedPitch::pitch_kept() {
    QFETCH(QString, engine);
    QFETCH(double, rate);
    std::unique_ptr<MediaEngine> player = nuvra::create_media_engine(engine);
    player->open(QUrl::fromLocalFile(data_file("tone_1k.ogg")));
    QVERIFY(QTest::qWaitFor([&] { return player->status() == MediaEngine::Status::Loaded; },
                            load_timeout_ms));
    player->set_rate(rate);
    player->play();
    QVERIFY(QTest::qWaitFor([&] { return player->position() > 500 * rate; }, load_timeout_ms));
    // A second of what the sink plays.
    QProcess recorder;
    recorder.start("parec", {"-d", "nuvra_out.monitor", "--raw", "--format=s16le",
                             QString("--rate=%1").arg(sample_rate), "--channels=1"});
    QVERIFY(recorder.waitForStarted());
    QTest::qWait(1000);
    recorder.terminate();
    QVERIFY(recorder.waitForFinished(3000));
    const QByteArray raw = recorder.readAllStandardOutput();
    QVERIFY2(raw.size() > sample_rate, qPrintable(QString::number(raw.size())));
    const double frequency = tone_frequency(raw);
    // The recordings measured by sox (sox -t raw -r 48000 -e signed -b 16 -c 1 - -n stat, "Rough
    // frequency"): 999 Hz at 1.0x, 0.5x and 2.0x on the GStreamer engine (this count: 1000, 999.9,
    // 1000); on the Qt engine, which keeps no pitch, 2002 Hz at 2.0x (this count: 2003).
    if (engine == QLatin1String("qt") && rate != 1.0)
        QSKIP(qPrintable(QString("Qt Multimedia 6.4 has no pitch compensation (QMediaPlayer has "
                                 "none before Qt 6.10): the tone plays at %1 Hz")
                             .arg(qRound(frequency))));
    QVERIFY2(qAbs(frequency - 1000) < 30, qPrintable(QString::number(frequency)));
}

NUVRA_TEST_MAIN(TestSpeedPitch)
#include "tst_speed_pitch.moc"
