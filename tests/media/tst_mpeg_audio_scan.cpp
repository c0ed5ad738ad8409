// Finding where MPEG audio starts behind bytes of another kind.
#include "media/mpeg_audio_scan.h"
#include "test_support.h"

#include <QtTest>

class TestMpegAudioScan : public QObject {
    Q_OBJECT

private slots:
    void finds_the_first_run_of_frames_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("start");
        const QByteArray file =
            nuvra::test::read_file(nuvra::test::data_file("formats/junk_before.mp3"));
        QVERIFY(file.size() > 102400);
        // The fixture's 100 kB of noise hold frame headers by chance; none is followed by three
        // more.
        QTest::newRow("behind noise") << file << qint64(102400);
        QTest::newRow("at the start") << file.mid(102400) << qint64(0);
        QTest::newRow("noise only") << nuvra::test::random_bytes(300 * 1024, 5) << qint64(-1);
        // Cut inside its fourth frame: not four whole frames yet.
        QTest::newRow("three frames and a half") << file.mid(102400, 3 * 104 + 40) << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }
    void finds_the_first_run_of_frames() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, start);
        QCOMPARE(nuvra::find_mpeg_audio_start(bytes), start);
    }
};

QTEST_GUILESS_MAIN(TestMpegAudioScan)
#include "tst_mpeg_audio_scan.moc"
