// Files as they come from the world, through each engine: ADPCM WAVs play their whole length at
// the right duration and seek where asked; an MP3 behind 100 kB of noise plays from its first
// frame, or is refused as of an unknown format, never played as noise. The fixtures are made by
// scripts/make-format-fixtures.sh.

#include "engine/media_engine.h"
#include "engine/playback_failure.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using nuvra::MediaEngine;
using nuvra::test::data_file;

Q_DECLARE_METATYPE(nuvra::MediaEngine::Error)
Q_DECLARE_METATYPE(nuvra::FailureReason)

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
    void unknown_formats_are_told_so_data();
    void unknown_formats_are_told_so();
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
    QTest::addColumn<bool>("plays");
    for (const QString &engine : nuvra::available_media_engines())
        // Qt Multimedia 6.4's engine has GStreamer's type finder give up, near the start.
        QTest::newRow(qPrintable(engine)) << engine << (engine != QLatin1String("qt"));
}

// It plays its 3 s from its first frame (ffprobe of the MP3 alone: 3.030 s), or is refused as of
// an unknown format; never played from the noise.
void TestFormatClasses::mp3_behind_noise_plays_or_is_refused() {
    QFETCH(QString, engine);
    QFETCH(bool, plays);
    std::unique_ptr<MediaEngine> player = nuvra::create_media_engine(engine);
    QSignalSpy errors(player.get(), &MediaEngine::error_occurred);
    QElapsedTimer clock;
    clock.start();
    player->open(QUrl::fromLocalFile(data_file("formats/junk_before.mp3")));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(
        !errors.isEmpty() || player->status() == MediaEngine::Status::EndOfMedia, 15000);
    if (plays) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(1).toString()));
        QVERIFY2(qAbs(player->duration() - 3030) <= 100,
                 qPrintable(QString::number(player->duration())));
        QVERIFY2(clock.elapsed() >= 2800, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(qAbs(player->position() - player->duration()) <= 50);
    } else {
        // What the user is told.
        QVERIFY(!errors.isEmpty());
        const auto kind = errors.first().first().value<MediaEngine::Error>();
        const QString text = errors.first().last().toString();
        QCOMPARE(nuvra::classify_failure(kind, text).reason, nuvra::FailureReason::UnknownFormat);
        QCOMPARE(player->status(), MediaEngine::Status::Invalid);
        QCOMPARE(player->position(), qint64(0));
    }
}

void TestFormatClasses::unknown_formats_are_told_so_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("file");
    for (const QString &engine : nuvra::available_media_engines()) {
        // A Matroska file whose video codec no decoder knows, and noise with no MPEG audio in it.
        QTest::addRow("%s unknown codec", qPrintable(engine))
            << engine << data_file("undecodable/unknown_codec.mkv");
        QTest::addRow("%s noise", qPrintable(engine)) << engine << QString();
    }
}

void TestFormatClasses::unknown_formats_are_told_so() {
    QFETCH(QString, engine);
    QFETCH(QString, file);
    QTemporaryDir dir;
    if (file.isEmpty()) {
        file = dir.filePath("noise.mp3");
        QVERIFY(nuvra::test::write_file(file, nuvra::test::random_bytes(200 * 1024, 11)));
    }
    std::unique_ptr<MediaEngine> player = nuvra::create_media_engine(engine);
    QSignalSpy errors(player.get(), &MediaEngine::error_occurred);
    player->open(QUrl::fromLocalFile(file));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 15000);
    const auto kind = errors.first().first().value<MediaEngine::Error>();
    const QString text = errors.first().last().toString();
    QCOMPARE(nuvra::classify_failure(kind, text).reason, nuvra::FailureReason::UnknownFormat);
}

QTEST_GUILESS_MAIN(TestFormatClasses)
#include "tst_format_classes.moc"
