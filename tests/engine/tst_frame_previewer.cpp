// The seek bar's preview pictures: the key frame at or before a time, made off the GUI thread,
// superseded by newer requests, and none for sources without a picture.
//
// seekbar_preview.mp4 shows each second in its own colour with a key frame at every second, and a
// white box that moves 14 pixels right at every frame (0 on the key frames); a picture tells
// which frame it is.

#include "test_support.h"

#include "engine/frame_previewer.h"

#include <QSignalSpy>
#include <QUrl>

using nuvra::FramePreviewer;
using nuvra::PreviewCache;

namespace {

const QList<QColor> second_colours{QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),
                                   QColor(255, 255, 0), QColor(255, 0, 255), QColor(0, 255, 255)};

// The second whose colour fills the picture's upper half, -1 for none.
int second_shown(const QImage &image) {
    const QColor seen = image.pixelColor(image.width() / 2, image.height() / 4);
    for (int second = 0; second < second_colours.size(); ++second) {
        const QColor &colour = second_colours[second];
        if (qAbs(seen.red() - colour.red()) < 60 && qAbs(seen.green() - colour.green()) < 60 &&
            qAbs(seen.blue() - colour.blue()) < 60)
            return second;
    }
    return -1;
}

// Where the white box stands, in frames from the key frame (at the fixture's own width).
int frame_in_second(const QImage &image) {
    const double scale = image.width() / 160.0;
    const int y = int(75 * scale);
    for (int frame = 0; frame < 10; ++frame) {
        if (qGray(image.pixel(int((frame * 14 + 8) * scale), y)) > 220)
            return frame;
    }
    return -1;
}

QUrl fixture() {
    return QUrl::fromLocalFile(nuvra::test::data_file("seekbar_preview.mp4"));
}

} // namespace

class TestFramePreviewer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void key_frame_at_or_before_the_time_data();
    void key_frame_at_or_before_the_time();
    void newer_request_supersedes_pending_ones();
    void cancelled_request_is_not_delivered();
    void cached_picture_comes_at_once();
    void decoder_lets_the_source_go_when_idle();
    void no_pictures_data();
    void no_pictures();
    void cache_keeps_the_most_recent();
    void turned_film_stands_upright();
};

void TestFramePreviewer::initTestCase() {
    if (!FramePreviewer::is_supported())
        QSKIP("this build makes no preview pictures");
}

void TestFramePreviewer::key_frame_at_or_before_the_time_data() {
    QTest::addColumn<qint64>("time");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("width");

    QTest::newRow("start") << qint64(0) << 0 << 160;
    QTest::newRow("between key frames") << qint64(2500) << 2 << 160;
    QTest::newRow("just before a key frame") << qint64(3950) << 3 << 160;
    QTest::newRow("just after a key frame") << qint64(4100) << 4 << 160;
    QTest::newRow("last frame, scaled up") << qint64(5950) << 5 << 240;
}

void TestFramePreviewer::key_frame_at_or_before_the_time() {
    QFETCH(qint64, time);
    QFETCH(int, second);
    QFETCH(int, width);

    FramePreviewer previewer;
    previewer.set_picture_width(width);
    previewer.set_source(fixture());
    QSignalSpy ready(&previewer, &FramePreviewer::preview_ready);
    QVERIFY(previewer.request(time));
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready[0][0].toLongLong(), time);
    const QImage image = ready[0][1].value<QImage>();
    QCOMPARE(image.size(), QSize(width, width * 90 / 160));
    QCOMPARE(second_shown(image), second);
    QCOMPARE(frame_in_second(image), 0);
}

void TestFramePreviewer::newer_request_supersedes_pending_ones() {
    FramePreviewer previewer;
    previewer.set_source(fixture());
    QSignalSpy ready(&previewer, &FramePreviewer::preview_ready);
    // Along the bar: only the place where the pointer rests is wanted.
    for (qint64 time : {500, 1500, 2500, 3500, 4500})
        QVERIFY(previewer.request(time));
    QVERIFY(ready.wait(10000));
    // Pictures on their way when a newer request came are never delivered, so the first picture
    // seen is already the last one asked for.
    QCOMPARE(ready[0][0].toLongLong(), qint64(4500));
    QCOMPARE(second_shown(ready[0][1].value<QImage>()), 4);
    // Nothing else follows: the next picture asked for is the next one delivered.
    QVERIFY(previewer.request(100));
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.size(), 2);
    QCOMPARE(ready[1][0].toLongLong(), qint64(100));
}

void TestFramePreviewer::cancelled_request_is_not_delivered() {
    FramePreviewer previewer;
    previewer.set_source(fixture());
    QSignalSpy ready(&previewer, &FramePreviewer::preview_ready);
    QVERIFY(previewer.request(3200));
    previewer.cancel();
    QVERIFY(previewer.request(1200));
    QVERIFY(ready.wait(10000));
    // The worker decodes in order, so a picture for 3.2 s would have come first.
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready[0][0].toLongLong(), qint64(1200));
    QCOMPARE(second_shown(ready[0][1].value<QImage>()), 1);

    // A new film drops what was asked of the old one.
    QVERIFY(previewer.request(5500));
    previewer.set_source(QUrl::fromLocalFile(nuvra::test::data_file("clip.webm")));
    QVERIFY(previewer.request(0));
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.size(), 2);
    QCOMPARE(ready[1][0].toLongLong(), qint64(0));
    QCOMPARE(second_shown(ready[1][1].value<QImage>()), -1);
}

void TestFramePreviewer::cached_picture_comes_at_once() {
    FramePreviewer previewer;
    previewer.set_source(fixture());
    QSignalSpy ready(&previewer, &FramePreviewer::preview_ready);
    QVERIFY(previewer.request(2700));
    QVERIFY(ready.wait(10000));
    // Between the key frame and the time asked for, the picture is known without decoding.
    for (qint64 time : {2000, 2300, 2700}) {
        QVERIFY(previewer.request(time));
        QCOMPARE(ready.size(), 2);
        QCOMPARE(ready.takeLast()[0].toLongLong(), time);
    }
    // Past it nothing is known yet.
    QVERIFY(previewer.request(2900));
    QCOMPARE(ready.size(), 1);
    QVERIFY(ready.wait(10000));
    QCOMPARE(second_shown(ready.last()[1].value<QImage>()), 2);
}

void TestFramePreviewer::decoder_lets_the_source_go_when_idle() {
    FramePreviewer previewer;
    previewer.set_source(fixture());
    QVERIFY(!previewer.is_decoder_open()); // opened only once a picture is wanted
    QSignalSpy ready(&previewer, &FramePreviewer::preview_ready);
    QVERIFY(previewer.request(2500));
    QVERIFY(ready.wait(10000));
    QVERIFY(previewer.is_decoder_open());

    // Idle past the release time: the pipeline goes, the pictures made stay in the cache.
    previewer.set_release_after(0);
    QTRY_VERIFY_WITH_TIMEOUT(!previewer.is_decoder_open(), 5000);
    QVERIFY(previewer.request(2500));
    QCOMPARE(ready.size(), 2);
    QVERIFY(!previewer.is_decoder_open());

    // Opened ahead of the next picture, with nothing delivered.
    previewer.set_release_after(FramePreviewer::default_release_after_ms);
    previewer.prepare();
    QTRY_VERIFY_WITH_TIMEOUT(previewer.is_decoder_open(), 10000);
    previewer.set_release_after(0);
    QTRY_VERIFY_WITH_TIMEOUT(!previewer.is_decoder_open(), 5000);
    QCOMPARE(ready.size(), 2);

    // A picture not made yet opens the source again.
    previewer.set_release_after(FramePreviewer::default_release_after_ms);
    QVERIFY(previewer.request(4500));
    QVERIFY(ready.wait(10000));
    QCOMPARE(second_shown(ready.last()[1].value<QImage>()), 4);
    QVERIFY(previewer.is_decoder_open());
}

void TestFramePreviewer::no_pictures_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("asked");

    QTest::newRow("audio only") << QUrl::fromLocalFile(nuvra::test::data_file("tone.ogg")) << true;
    QTest::newRow("not media") << QUrl::fromLocalFile(
                                      nuvra::test::data_file("subtitles/french_windows1252.srt"))
                               << true;
    QTest::newRow("missing file") << QUrl::fromLocalFile("/nonexistent/film.mp4") << false;
    QTest::newRow("stream") << QUrl("http://127.0.0.1:9/film.mp4") << false;
    QTest::newRow("nothing") << QUrl() << false;
}

void TestFramePreviewer::no_pictures() {
    QFETCH(QUrl, url);
    QFETCH(bool, asked);

    FramePreviewer previewer;
    previewer.set_source(url);
    QSignalSpy ready(&previewer, &FramePreviewer::preview_ready);
    QSignalSpy failed(&previewer, &FramePreviewer::preview_failed);
    QCOMPARE(previewer.request(1000), asked);
    if (asked) {
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed[0][0].toLongLong(), qint64(1000));
        QVERIFY(!previewer.has_pictures());
        QVERIFY(!previewer.request(2000));
    }
    QCOMPARE(ready.size(), 0);
}

void TestFramePreviewer::cache_keeps_the_most_recent() {
    PreviewCache cache(2);
    QImage a(4, 4, QImage::Format_RGB888), b = a.copy(), c = a.copy();
    a.fill(Qt::red);
    b.fill(Qt::green);
    c.fill(Qt::blue);
    cache.insert(1500, 1000, a);
    cache.insert(2500, 2000, b);
    cache.insert(1200, 1000, a); // the same key frame again
    QCOMPARE(cache.size(), 2);
    QCOMPARE(cache.find(1000), a);
    QCOMPARE(cache.find(1500), a);
    QVERIFY(cache.find(1600).isNull());
    QVERIFY(cache.find(900).isNull());
    cache.insert(3100, 3000, c); // drops b, used least recently
    QVERIFY(cache.find(2200).isNull());
    QCOMPARE(cache.find(1100), a);
    QCOMPARE(cache.find(3050), c);
}

// picture/rotated.mp4 is a 320x180 frame whose display matrix turns it a quarter: upright it is
// 180x320, its arrow pointing up (as mpv shows it).
void TestFramePreviewer::turned_film_stands_upright() {
    FramePreviewer previewer;
    previewer.set_picture_width(90);
    previewer.set_source(QUrl::fromLocalFile(nuvra::test::data_file("picture/rotated.mp4")));
    QSignalSpy ready(&previewer, &FramePreviewer::preview_ready);
    QVERIFY(previewer.request(0));
    QVERIFY(ready.wait(10000));
    const QImage image = ready[0][1].value<QImage>();
    QCOMPARE(image.size(), QSize(90, 160));
    QVERIFY(qGray(image.pixel(45, 8)) > 200);   // the arrow's head at the top
    QVERIFY(qGray(image.pixel(45, 120)) > 200); // its shaft down the middle
    QVERIFY(qGray(image.pixel(10, 120)) < 40);
}

NUVRA_TEST_MAIN(TestFramePreviewer)
#include "tst_frame_previewer.moc"
