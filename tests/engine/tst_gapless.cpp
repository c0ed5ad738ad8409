// Gapless playback on the GStreamer engine: the next media, handed over ahead of time, starts
// with the sample after the last one of the media before. The sound goes to a PulseAudio server
// of the test's own (a null sink), whose monitor is recorded and looked at for breaks in the tone.

#include "engine/media_engine.h"
#include "test_support.h"
#include "tone_breaks.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using nuvra::MediaEngine;
using nuvra::test::data_file;
using nuvra::test::PrivateSoundServer;

namespace {

constexpr int timeout_ms = 15000;
constexpr int rate = PrivateSoundServer::rate;

QUrl fixture(const QString &name) {
    return QUrl::fromLocalFile(data_file(name));
}

// One 1 kHz tone at 44.1 kHz cut in two at sample 52 931 (make-music-fixtures.sh): 2.4 s
// together, 2400 whole periods, so that the second half followed again by the first still
// continues the tone.
const QString first_half = QStringLiteral("music/gapless/part1.flac");
const QString second_half = QStringLiteral("music/gapless/part2.flac");

QString describe(const nuvra::test::ToneBreaks &breaks) {
    QStringList jumps;
    for (qsizetype jump : breaks.jumps)
        jumps.append(QString::number(1000.0 * (jump - breaks.first) / rate, 'f', 1));
    return QStringLiteral("tone of %1 ms, breaks at [%2] ms, longest silence %3 ms")
        .arg(breaks.sounding_ms(rate), 0, 'f', 1)
        .arg(jumps.join(", "))
        .arg(1000.0 * breaks.longest_silence / rate, 0, 'f', 1);
}

} // namespace

class TestGapless : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void halves_of_one_tone_play_as_one();
    void seek_before_the_change_stays_in_the_media();
    void change_of_format_plays_on_data();
    void change_of_format_plays_on();

private:
    std::unique_ptr<PrivateSoundServer> sound_;
    std::unique_ptr<MediaEngine> engine_;
};

void TestGapless::initTestCase() {
    if (!nuvra::available_media_engines().contains(QStringLiteral("gstreamer")))
        QSKIP("This build has no GStreamer engine");
    sound_ = std::make_unique<PrivateSoundServer>();
    if (!sound_->running())
        QSKIP("PulseAudio and its tools (pulseaudio, pulseaudio-utils) are not installed");
}

void TestGapless::halves_of_one_tone_play_as_one() {
    // The first half, the second, and the first again: the second is short enough to be read to
    // its end before it is heard, so what follows it is asked for once it has started.
    auto engine = nuvra::create_media_engine(QStringLiteral("gstreamer"));
    QSignalSpy started(engine.get(), &MediaEngine::next_source_started);
    QSignalSpy durations(engine.get(), &MediaEngine::duration_changed);
    QList<MediaEngine::Status> statuses;
    connect(engine.get(), &MediaEngine::status_changed, this,
            [&](MediaEngine::Status status) { statuses.append(status); });
    connect(engine.get(), &MediaEngine::next_source_started, this, [&](const QUrl &url) {
        QCOMPARE(engine->source(), url);
        engine->set_next_source(started.size() == 1 ? fixture(first_half) : QUrl());
    });
    engine->open(fixture(first_half));
    QVERIFY(engine->set_next_source(fixture(second_half)));
    engine->play();
    // From the first sound on.
    sound_->start_recording();
    QVERIFY(QTest::qWaitFor([&] { return engine->status() == MediaEngine::Status::EndOfMedia; },
                            timeout_ms));
    QTest::qWait(100);
    const std::vector<qint16> recorded = sound_->stop_recording();

    QCOMPARE(started.size(), 2);
    QCOMPARE(started.at(0).at(0).toUrl(), fixture(second_half));
    QCOMPARE(started.at(1).at(0).toUrl(), fixture(first_half));
    QCOMPARE(engine->source(), fixture(first_half));
    // One end only, of the last media.
    QCOMPARE(statuses.count(MediaEngine::Status::EndOfMedia), 1);
    // Each media's own duration: 52 931 and 52 909 samples (ffprobe).
    QVERIFY2(qAbs(engine->duration() - 1200) <= 2, qPrintable(QString::number(engine->duration())));
    QVERIFY(durations.size() >= 3);
    // Its own sound track, told while the media before still played.
    QCOMPARE(engine->audio_tracks().size(), 1);
    QCOMPARE(engine->active_audio_track(), 0);
    QCOMPARE(engine->stream_info().sample_rate, 44100);

    const nuvra::test::ToneBreaks breaks = nuvra::test::tone_breaks(recorded, 1000, rate);
    // Before gapless playback the tone broke at each change: 17 to 24 ms of silence.
    QVERIFY2(breaks.jumps.isEmpty(), qPrintable(describe(breaks)));
    QVERIFY2(breaks.longest_silence < rate / 1000, qPrintable(describe(breaks)));
    // 1.2 + 1.2 + 1.2 s, less the first moment, before the recording starts.
    QVERIFY2(breaks.sounding_ms(rate) > 3400, qPrintable(describe(breaks)));
}

void TestGapless::seek_before_the_change_stays_in_the_media() {
    // playbin3 seeks in the next media once it has been given it: the engine stays in the open
    // one. Read to its end before the seek, that one then ends as without a next source (playbin3
    // asks for the next media once), and the player opens the next one.
    auto engine = nuvra::create_media_engine(QStringLiteral("gstreamer"));
    QSignalSpy started(engine.get(), &MediaEngine::next_source_started);
    engine->open(fixture(first_half));
    engine->set_next_source(fixture(second_half));
    engine->play();
    QVERIFY(QTest::qWaitFor([&] { return engine->position() >= 300; }, timeout_ms));
    engine->seek(100);
    // Played on from the seek (a slow machine takes its time to reopen the media there).
    QVERIFY(QTest::qWaitFor([&] { return engine->position() >= 150; }, timeout_ms));
    QVERIFY(started.isEmpty());
    QCOMPARE(engine->source(), fixture(first_half));
    QVERIFY2(engine->position() < 800, qPrintable(QString::number(engine->position())));
    QVERIFY(QTest::qWaitFor([&] { return engine->status() == MediaEngine::Status::EndOfMedia; },
                            timeout_ms));
    QVERIFY(started.isEmpty());
    QCOMPARE(engine->source(), fixture(first_half));
}

void TestGapless::change_of_format_plays_on_data() {
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("follows");
    // Another sample rate makes the sound server's stream start again, other channels are told
    // late, and a picture cannot come in the middle of a pipeline playing sound (playbin3 1.22
    // stalls): each is opened at the end of the media before. The same kind follows at once.
    QTest::newRow("48 kHz") << QStringLiteral("gapless/tone_48k.flac") << false;
    QTest::newRow("stereo") << QStringLiteral("gapless/stereo.flac") << false;
    QTest::newRow("film with sound") << QStringLiteral("clip.webm") << false;
    QTest::newRow("picture alone") << QStringLiteral("music/film_4x3.mkv") << false;
    QTest::newRow("same kind") << second_half << true;
}

void TestGapless::change_of_format_plays_on() {
    QFETCH(QString, next);
    QFETCH(bool, follows);
    auto engine = nuvra::create_media_engine(QStringLiteral("gstreamer"));
    QSignalSpy started(engine.get(), &MediaEngine::next_source_started);
    connect(engine.get(), &MediaEngine::next_source_started, this,
            [&] { engine->set_next_source(QUrl()); });
    // Without a gapless change the player opens the next media at the end, as it always has.
    bool opened = false;
    connect(engine.get(), &MediaEngine::status_changed, this, [&](MediaEngine::Status status) {
        if (status != MediaEngine::Status::EndOfMedia || opened)
            return;
        opened = true;
        engine->open(fixture(next));
        engine->set_next_source(QUrl());
        engine->play();
    });
    engine->open(fixture(first_half));
    engine->set_next_source(fixture(next));
    engine->play();
    QVERIFY(QTest::qWaitFor([&] { return engine->source() == fixture(next); }, timeout_ms));
    QCOMPARE(started.size(), follows ? 1 : 0);
    QCOMPARE(opened, !follows);
    // The next media plays to its end.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return engine->status() == MediaEngine::Status::EndOfMedia &&
                   engine->source() == fixture(next);
        },
        timeout_ms));
    QVERIFY(engine->duration() > 0);
}

NUVRA_TEST_MAIN(TestGapless)
#include "tst_gapless.moc"
