// Files as they come from the world, through each engine: ADPCM WAVs play their whole length at
// the right duration and seek where asked; an MP3 behind 100 kB of noise plays from its first
// frame, or is refused as an unknown format, never played as noise. The fixtures are made by
// scripts/make-format-fixtures.sh.

#include "engine/media_engine.h"
#include "engine/playback_failure.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using nuvra::MediaEngine;
using nuvra::test::data_file;

Q_DECLARE_METATYPE(nuvra::MediaEngine::Error)

namespace {

bool wait_status(MediaEngine &engine, MediaEngine::Status status, int timeout_ms = 10000) {
    return QTest::qWaitFor([&] { return engine.status() == status; }, timeout_ms);
}

} // namespace

class TestFormatClasses : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<MediaEngine::Error>(); }
    void adpcm_plays_its_whole_length_data();
    void adpcm_plays_its_whole_length();
    void mp3_behind_noise_plays_or_is_refused_data();
    void mp3_behind_noise_plays_or_is_refused();
};

void TestFormatClasses::adpcm_plays_its_whole_length_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("duration"); // ms
    // The lengths FFmpeg reads (ffprobe's format duration; the decoded samples agree: 32,656 and
    // 32,576 at 8 kHz), 16 blocks of 1,024 bytes of a mono 4 s tone.
    const QList<QPair<const char *, qint64>> files = {{"formats/ima_adpcm.wav", 4082},
                                                      {"formats/ms_adpcm.wav", 4072}};
    for (const QString &engine : nuvra::available_media_engines())
        for (const auto &[file, duration] : files)
            QTest::addRow("%s %s", qPrintable(engine), file) << engine << file << duration;
}

void TestFormatClasses::adpcm_plays_its_whole_length() {
    QFETCH(QString, engine);
    QFETCH(QString, file);
    QFETCH(qint64, duration);
    if (engine == QLatin1String("qt"))
        QSKIP("Qt Multimedia 6.4 reads these files with GStreamer's WAV reader, whose times it "
              "takes as they are (half the length)");
    std::unique_ptr<MediaEngine> player = nuvra::create_media_engine(engine);
    player->open(QUrl::fromLocalFile(data_file(file)));
    QVERIFY(wait_status(*player, MediaEngine::Status::Loaded));
    QVERIFY2(qAbs(player->duration() - duration) <= 30,
             qPrintable(QString::number(player->duration())));

    // From the middle: the seek lands there, and the rest plays in the time it lasts.
    player->seek(2000);
    QTRY_COMPARE_WITH_TIMEOUT(player->position(), qint64(2000), 5000);
    QElapsedTimer clock;
    player->play();
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 2300, 5000);
    QVERIFY2(player->position() < 3500, qPrintable(QString::number(player->position())));
    QVERIFY(wait_status(*player, MediaEngine::Status::EndOfMedia, 8000));
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= duration - 2000 - 250, qPrintable(QString::number(took)));
    QVERIFY2(qAbs(player->position() - duration) <= 30,
             qPrintable(QString::number(player->position())));
}

void TestFormatClasses::mp3_behind_noise_plays_or_is_refused_data() {
    QTest::addColumn<QString>("engine");
    for (const QString &engine : nuvra::available_media_engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

// GStreamer's type finder looks for MPEG audio near the start only: the engine refuses the file
// as of an unknown format. Playing it, it would play its 3 s (ffprobe of the MP3 alone: 3.030 s).
void TestFormatClasses::mp3_behind_noise_plays_or_is_refused() {
    QFETCH(QString, engine);
    std::unique_ptr<MediaEngine> player = nuvra::create_media_engine(engine);
    QSignalSpy errors(player.get(), &MediaEngine::error_occurred);
    player->open(QUrl::fromLocalFile(data_file("formats/junk_before.mp3")));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(
        !errors.isEmpty() || player->status() == MediaEngine::Status::EndOfMedia, 15000);
    if (!errors.isEmpty()) {
        // What the user is told.
        const auto kind = errors.first().first().value<MediaEngine::Error>();
        const QString text = errors.first().last().toString();
        QVERIFY2(nuvra::classify_failure(kind, text).reason == nuvra::FailureReason::UnknownFormat,
                 qPrintable(text));
        QCOMPARE(player->status(), MediaEngine::Status::Invalid);
        QVERIFY(player->position() == 0);
    } else {
        QVERIFY2(qAbs(player->duration() - 3030) <= 100,
                 qPrintable(QString::number(player->duration())));
    }
}

QTEST_GUILESS_MAIN(TestFormatClasses)
#include "tst_format_classes.moc"
