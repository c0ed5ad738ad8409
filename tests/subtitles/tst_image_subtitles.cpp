// Image subtitles (PGS, VobSub): libavcodec's decode of a PGS stream into bitmaps on their canvas,
// the timeline that tells which picture shows when (ends unknown until the next display set, runs
// broken by seeks), and the picture drawn for the rectangle the video is shown in.

#include "test_support.h"

#include "subtitles/image_subtitle.h"
#include "subtitles/image_subtitle_decoder.h"
#include "subtitles/image_subtitle_worker.h"

#include <QSignalSpy>

using nuvra::ImageSubtitle;
using nuvra::ImageSubtitleRect;
using nuvra::ImageSubtitleTimeline;
using nuvra::test::data_file;
using nuvra::test::read_file;

namespace {

struct DisplaySet {
    qint64 start_ms = 0;
    QByteArray bytes;
};

// The display sets of a .sup file: its segments ("PG", PTS, DTS, type, size), up to each end
// segment, as a Matroska block holds them.
QList<DisplaySet> display_sets(const QByteArray &sup) {
    QList<DisplaySet> sets;
    DisplaySet current;
    qsizetype at = 0;
    while (at + 13 <= sup.size() && sup.mid(at, 2) == "PG") {
        const auto byte = [&](qsizetype i) { return quint32(quint8(sup[at + i])); };
        const quint32 pts = byte(2) << 24 | byte(3) << 16 | byte(4) << 8 | byte(5);
        const int size = int(byte(11) << 8 | byte(12));
        if (current.bytes.isEmpty())
            current.start_ms = pts / 90;
        current.bytes += sup.mid(at + 10, 3 + size);
        if (byte(10) == 0x80) {
            sets.append(current);
            current = DisplaySet();
        }
        at += 13 + size;
    }
    return sets;
}

QRgb colour_at(const ImageSubtitleRect &rect, int x, int y) {
    return rect.image.color(rect.image.pixelIndex(x, y));
}

ImageSubtitle picture(qint64 start, qint64 end = -1, int width = 10) {
    ImageSubtitle subtitle;
    subtitle.start_ms = start;
    subtitle.end_ms = end;
    QImage image(width, 4, QImage::Format_Indexed8);
    image.setColorTable({qRgba(255, 0, 0, 255)});
    image.fill(0);
    subtitle.rects.append({QPoint(0, 0), image});
    return subtitle;
}

ImageSubtitle clear_at(qint64 start) {
    ImageSubtitle subtitle;
    subtitle.start_ms = start;
    return subtitle;
}

bool near(QRgb a, QRgb b, int tolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

class TestImageSubtitles : public QObject {
    Q_OBJECT

private slots:
    void pgs_display_sets_decode_to_bitmaps_on_their_canvas();
    void timeline_tells_the_picture_of_each_moment_data();
    void timeline_tells_the_picture_of_each_moment();
    void timeline_keeps_its_memory_near_the_moment_shown();
    void picture_is_the_canvas_mapped_onto_the_video_rectangle();
    void worker_sends_a_picture_only_when_it_changes();
    void unknown_codec_and_damaged_packets_give_nothing();
};

void TestImageSubtitles::pgs_display_sets_decode_to_bitmaps_on_their_canvas() {
    const QList<DisplaySet> sets = display_sets(read_file(data_file("image_subs.sup")));
    QCOMPARE(sets.size(), 4);
    nuvra::ImageSubtitleDecoder decoder(QStringLiteral("subpicture/x-pgs"), QByteArray());
    QVERIFY(decoder.is_valid());
    QList<ImageSubtitle> decoded;
    for (const DisplaySet &set : sets)
        decoded += decoder.decode(set.bytes, set.start_ms, -1);
    QCOMPARE(decoded.size(), 4);
    QVERIFY(decoded[0].is_clear());

    // Two objects in one display set, each where its composition puts it; no end of its own.
    const ImageSubtitle &first = decoded[1];
    QCOMPARE(first.start_ms, 500);
    QCOMPARE(first.end_ms, -1);
    QCOMPARE(first.canvas, QSize(720, 576));
    QCOMPARE(first.rects.size(), 2);
    QCOMPARE(first.rects[0].position, QPoint(210, 470));
    QCOMPARE(first.rects[0].image.size(), QSize(300, 60));
    QCOMPARE(first.rects[1].position, QPoint(60, 60));
    QCOMPARE(first.rects[1].image.size(), QSize(100, 40));
    // The palette as ffmpeg decodes it (BT.601 for a canvas of 576 lines): its overlay of the
    // .sup on black in RGB (overlay=format=rgb) gives orange 229,109,20, the border 20,30,120,
    // the half-transparent white 128,128,128 and green 40,200,60.
    QVERIFY(near(colour_at(first.rects[0], 150, 30), qRgba(229, 109, 20, 255), 1));
    QVERIFY(near(colour_at(first.rects[0], 1, 1), qRgba(20, 30, 120, 255), 1));
    QVERIFY(near(colour_at(first.rects[1], 50, 20), qRgba(255, 255, 255, 128), 1));

    const ImageSubtitle &second = decoded[2];
    QCOMPARE(second.start_ms, 1500);
    QCOMPARE(second.rects.size(), 1);
    QCOMPARE(second.rects[0].position, QPoint(260, 480));
    QVERIFY(near(colour_at(second.rects[0], 100, 25), qRgba(40, 200, 60, 255), 1));
    QCOMPARE(decoded[3].start_ms, 2500);
    QVERIFY(decoded[3].is_clear());

    // A container's duration is the end when the picture has none of its own.
    nuvra::ImageSubtitleDecoder again(QStringLiteral("pgs"), QByteArray());
    again.decode(sets[0].bytes, 0, -1);
    const QList<ImageSubtitle> timed = again.decode(sets[1].bytes, 500, 700);
    QCOMPARE(timed.size(), 1);
    QCOMPARE(timed[0].end_ms, 1200);
}

// Each step: "+start" a picture with no end, "+start-end" one with its end, "clear@start",
// "break@ms" (a seek: later packets come from elsewhere); then the picture (its start) at each
// probe time, -1 for none.
void TestImageSubtitles::timeline_tells_the_picture_of_each_moment_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<qint64>>("probes");
    QTest::addColumn<QList<qint64>>("shown");
    QTest::newRow("a picture lasts until the next, which a clear empties")
        << QStringList{"+500", "+1500", "clear@2500"}
        << QList<qint64>{400, 500, 1499, 1500, 2499, 2500, 9000}
        << QList<qint64>{-1, 500, 500, 1500, 1500, -1, -1};
    QTest::newRow("the next picture cuts an explicit end short")
        << QStringList{"+500-3000", "+1000-1200"} << QList<qint64>{999, 1000, 1199, 1200, 2000}
        << QList<qint64>{500, 1000, 1000, -1, -1};
    QTest::newRow("an open picture ends where its run was read when a seek breaks it")
        << QStringList{"+500", "break@2000", "+8000"}
        << QList<qint64>{1999, 2000, 5000, 8000, 20000} << QList<qint64>{500, -1, -1, 8000, 8000};
    QTest::newRow("a picture of another run is not ended by this run's")
        << QStringList{"+8000", "break@9000", "+500", "clear@1000"}
        << QList<qint64>{600, 1000, 8500, 9000} << QList<qint64>{500, -1, 8000, -1};
    QTest::newRow("a run read again over pictures kept keeps each once")
        << QStringList{"+500", "+1500", "clear@2500", "break@3000", "+500", "+1500", "clear@2500"}
        << QList<qint64>{700, 1700, 2600} << QList<qint64>{500, 1500, -1};
    QTest::newRow("read again in a run that breaks early, a picture keeps the end it had")
        << QStringList{"+500", "+1500", "break@1600", "+500", "break@700"}
        << QList<qint64>{1000, 1499, 1500} << QList<qint64>{500, 500, 1500};
    QTest::newRow("an end guessed at a break is not kept when it is read again")
        << QStringList{"+500", "break@700", "+500", "+1500"} << QList<qint64>{1000, 1500}
        << QList<qint64>{500, 1500};
    QTest::newRow("a clear first, before any picture")
        << QStringList{"clear@0", "+500"} << QList<qint64>{0, 499, 500}
        << QList<qint64>{-1, -1, 500};
}

void TestImageSubtitles::timeline_tells_the_picture_of_each_moment() {
    QFETCH(QStringList, steps);
    QFETCH(QList<qint64>, probes);
    QFETCH(QList<qint64>, shown);
    ImageSubtitleTimeline timeline;
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("break@"))) {
            timeline.break_run(step.mid(6).toLongLong());
        } else if (step.startsWith(QLatin1String("clear@"))) {
            timeline.add(clear_at(step.mid(6).toLongLong()));
        } else {
            const QStringList times = step.mid(1).split(QLatin1Char('-'));
            timeline.add(
                picture(times[0].toLongLong(), times.size() > 1 ? times[1].toLongLong() : -1));
        }
    }
    for (qsizetype i = 0; i < probes.size(); ++i) {
        const ImageSubtitle *at = timeline.at(probes[i]);
        QCOMPARE(at ? at->start_ms : -1, shown[i]);
    }
}

void TestImageSubtitles::timeline_keeps_its_memory_near_the_moment_shown() {
    const qint64 one = picture(0, -1, 1000).bytes();
    ImageSubtitleTimeline timeline(one * 10);
    timeline.at(50000);
    for (int i = 0; i < 100; ++i)
        timeline.add(picture(i * 1000, i * 1000 + 900, 1000));
    QVERIFY(timeline.bytes() <= one * 10);
    QCOMPARE(timeline.count(), 10);
    // Those around the moment last shown stayed, and the one the next packet ends.
    QVERIFY(timeline.at(50100) != nullptr);
    QVERIFY(timeline.at(99100) != nullptr);
    QVERIFY(timeline.at(10100) == nullptr);
}

void TestImageSubtitles::picture_is_the_canvas_mapped_onto_the_video_rectangle() {
    // A DVD canvas of 720x576 on a 16:9 PAL film shown 1024x576: stretched across, as displayed.
    ImageSubtitle subtitle;
    subtitle.canvas = QSize(720, 576);
    QImage box(300, 60, QImage::Format_Indexed8);
    box.setColorTable({qRgba(229, 109, 20, 255), qRgba(255, 255, 255, 128)});
    box.fill(0);
    for (int x = 0; x < 300; ++x)
        box.setPixel(x, 59, 1);
    subtitle.rects.append({QPoint(210, 470), box});
    const nuvra::AssPicture drawn =
        nuvra::draw_image_subtitle(subtitle, QSize(1024, 576), QSize(720, 576));
    QCOMPARE(drawn.frame, QSize(1024, 576));
    QCOMPARE(drawn.origin, QPoint(298, 470)); // 210 * 1024 / 720 = 298.7
    QCOMPARE(drawn.image.size(), QSize(428, 60));
    QCOMPARE(drawn.image.pixel(214, 30), qRgba(229, 109, 20, 255));
    // Half-transparent white, premultiplied: 128 of each.
    const QRgb edge = drawn.image.pixel(214, 59);
    QVERIFY2(near(edge, qRgba(128, 128, 128, 128), 2), qPrintable(QString::number(edge, 16)));
    // Half the size: half the picture, from half the place.
    const nuvra::AssPicture half =
        nuvra::draw_image_subtitle(subtitle, QSize(512, 288), QSize(720, 576));
    QCOMPARE(half.origin, QPoint(149, 235));
    QCOMPARE(half.image.height(), 30);
    // No canvas given: the video's size is it.
    subtitle.canvas = QSize();
    const nuvra::AssPicture by_video =
        nuvra::draw_image_subtitle(subtitle, QSize(1440, 1152), QSize(720, 576));
    QCOMPARE(by_video.origin, QPoint(420, 940));
    QVERIFY(nuvra::draw_image_subtitle(clear_at(0), QSize(100, 100), QSize()).is_empty());
}

void TestImageSubtitles::worker_sends_a_picture_only_when_it_changes() {
    const QList<DisplaySet> sets = display_sets(read_file(data_file("image_subs.sup")));
    nuvra::ImageSubtitleWorker worker(QStringLiteral("pgs"), QByteArray());
    QSignalSpy pictures(&worker, &nuvra::ImageSubtitleWorker::picture_ready);
    for (const DisplaySet &set : sets)
        worker.add_packet(set.bytes, set.start_ms, -1);
    const QSize frame(720, 576);
    worker.request(1000, frame, frame);
    QTRY_COMPARE(pictures.size(), 1);
    auto last = [&] { return pictures.constLast().constFirst().value<nuvra::AssPicture>(); };
    QCOMPARE(last().origin, QPoint(60, 60));
    QCOMPARE(last().image.size(), QSize(450, 470)); // both boxes: (60,60) to (510,530)
    // The same picture at a later moment is not sent again; a forced request is.
    worker.request(1200, frame, frame);
    worker.request(1300, frame, frame, true);
    QTRY_COMPARE(pictures.size(), 2);
    worker.request(2000, frame, frame);
    QTRY_COMPARE(pictures.size(), 3);
    QCOMPARE(last().origin, QPoint(260, 480));
    worker.request(3000, frame, frame);
    QTRY_COMPARE(pictures.size(), 4);
    QVERIFY(last().is_empty());
    QCOMPARE(last().frame, frame);
}

void TestImageSubtitles::unknown_codec_and_damaged_packets_give_nothing() {
    QVERIFY(!nuvra::ImageSubtitleDecoder(QStringLiteral("dvb"), QByteArray()).is_valid());
    QVERIFY(nuvra::ImageSubtitleDecoder(QStringLiteral("dvb"), QByteArray())
                .decode("abc", 0, -1)
                .isEmpty());
    QCOMPARE(nuvra::image_subtitle_codec(QStringLiteral("subpicture/x-dvd")),
             QStringLiteral("dvd"));
    QCOMPARE(nuvra::image_subtitle_codec(QStringLiteral("text/x-raw")), QString());
    // Noise, and display sets cut short at every length: nothing drawn from half a bitmap, no
    // crash (the sanitizer builds read past no end).
    nuvra::ImageSubtitleDecoder pgs(QStringLiteral("pgs"), QByteArray());
    const QByteArray noise = nuvra::test::random_bytes(4096, 7);
    for (const ImageSubtitle &subtitle : pgs.decode(noise, 0, -1))
        QVERIFY(subtitle.rects.size() < 64);
    const QList<DisplaySet> sets = display_sets(read_file(data_file("image_subs.sup")));
    for (qsizetype cut = 1; cut < sets[1].bytes.size(); cut += 7) {
        nuvra::ImageSubtitleDecoder decoder(QStringLiteral("pgs"), QByteArray());
        for (const ImageSubtitle &subtitle : decoder.decode(sets[1].bytes.left(cut), 500, -1))
            QVERIFY(subtitle.rects.size() <= 2);
    }
    nuvra::ImageSubtitleDecoder dvd(QStringLiteral("dvd"), QByteArray("size: 720x576\n"));
    QVERIFY(dvd.is_valid());
    QVERIFY(dvd.decode(noise.left(100), 0, -1).size() <= 1);
}

QTEST_GUILESS_MAIN(TestImageSubtitles)
#include "tst_image_subtitles.moc"
