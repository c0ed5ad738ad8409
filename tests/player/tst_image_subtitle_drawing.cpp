// Image subtitle tracks (PGS, VobSub) drawn over the picture as the user sees them: each box in
// its place on the displayed picture (the track's 720x576 canvas mapped onto it) and in the colour
// ffmpeg's own render of the same frame gives, the picture on screen at a seek target shown though
// it started before, a picture replaced by the next and gone after its end, kept while paused, and
// moved in time by the subtitle delay keys.

#include "test_support.h"

#include "player/media_player.h"
#include "subtitles/subtitle_choice.h"
#include "widgets/subtitle_overlay.h"

#include <QAction>
#include <QPainter>
#include <QVideoWidget>

using nuvra::test::data_file;

namespace {

SubtitleOverlay *overlay_of(const MediaPlayer &window) {
    return window.video_widget->findChild<SubtitleOverlay *>();
}

// The video widget as drawn, with the overlay over it (a window of its own over a video drawn
// natively is laid on it through its shape).
QImage drawn(const MediaPlayer &window) {
    QImage image = window.video_widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const SubtitleOverlay *overlay = overlay_of(window);
    if (overlay && overlay->isWindow() && overlay->isVisible()) {
        QPainter painter(&image);
        painter.translate(overlay->geometry().topLeft() -
                          window.video_widget->mapToGlobal(QPoint(0, 0)));
        if (!overlay->mask().isEmpty())
            painter.setClipRegion(overlay->mask());
        painter.drawPixmap(0, 0, const_cast<SubtitleOverlay *>(overlay)->grab());
    }
    return image;
}

// A point of the track's 720x576 canvas on the displayed picture.
QPoint on_picture(const QRect &video, double x, double y) {
    return QPoint(video.x() + int(x * video.width() / 720.0),
                  video.y() + int(y * video.height() / 576.0));
}

QString rgb(QRgb colour) {
    return QStringLiteral("%1,%2,%3").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
}

bool near(QRgb colour, QRgb expected, int tolerance) {
    return qAbs(qRed(colour) - qRed(expected)) <= tolerance &&
           qAbs(qGreen(colour) - qGreen(expected)) <= tolerance &&
           qAbs(qBlue(colour) - qBlue(expected)) <= tolerance;
}

// Places on the canvas (the fixture script's boxes) and the colours there in ffmpeg's render of
// the same frames (ffmpeg -ss T -i FILM -filter_complex '[0:v][0:s:0]overlay' -frames:v 1,
// read with ImageMagick): at 1.0 s the orange box with its dark blue border and the
// half-transparent white box over the dark slate picture; at 2.0 s the green box alone.
const QPointF orange_place(360, 500), border_place(211.5, 500), white_place(110, 80),
    green_place(360, 505), empty_place(600, 300);
const QRgb slate = qRgb(32, 47, 63);
const QRgb green = qRgb(40, 198, 59);
// Opaque colours come through the bitmap untouched; a colour blended with the picture also
// carries the picture's own conversion.
constexpr int opaque_tolerance = 6;
constexpr int blended_tolerance = 8;

} // namespace

class TestImageSubtitleDrawing : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }
    void drawn_in_place_and_colour_on_the_clock_data();
    void drawn_in_place_and_colour_on_the_clock();
};

void TestImageSubtitleDrawing::drawn_in_place_and_colour_on_the_clock_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QRgb>("orange");
    QTest::addColumn<QRgb>("border");
    QTest::addColumn<QRgb>("white"); // half transparent, over the slate picture
    QTest::newRow("PGS, the only subtitle track")
        << "image_subs_pgs.mkv" << qRgb(229, 109, 20) << qRgb(19, 28, 121) << qRgb(144, 152, 159);
    // dvdsub keeps 16 levels of transparency: 8/15 of the white.
    QTest::newRow("VobSub, the first of two") << "image_subs_vobsub.mkv" << qRgb(229, 109, 18)
                                              << qRgb(17, 29, 121) << qRgb(151, 159, 166);
}

void TestImageSubtitleDrawing::drawn_in_place_and_colour_on_the_clock() {
    QFETCH(QString, file);
    QFETCH(QRgb, orange);
    QFETCH(QRgb, border);
    QFETCH(QRgb, white);
    MediaPlayer window;
    if (window.session().engine()->name() != QLatin1String("gstreamer"))
        QSKIP("Qt Multimedia 6.4 lists no image subtitle tracks");
    window.resize(1100, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.session().open(data_file(file));
    QTRY_VERIFY_WITH_TIMEOUT(!window.session().engine()->subtitle_tracks().isEmpty(), 20000);
    QVERIFY(window.session().engine()->subtitle_tracks().first().image);
    window.choose_subtitle(nuvra::SubtitleChoice::track_choice(0));
    SubtitleOverlay *overlay = overlay_of(window);
    QVERIFY(overlay);
    auto picture_of_the_moment = [&] {
        const bool ok = QTest::qWaitFor(
            [&] {
                // The pause reaches the pipeline on its own thread: the picture may be of a
                // moment a little before the one the engine stands at.
                return window.session().engine()->state() == nuvra::MediaEngine::State::Paused &&
                       qAbs(overlay->picture().time_ms - (window.session().engine()->position() -
                                                          window.subtitle_choice->delay_ms())) <=
                           150 &&
                       overlay->picture().frame == overlay->frame_size();
            },
            20000);
        if (!ok)
            qInfo("state %d picture %lld position %lld frame %dx%d / %dx%d empty %d",
                  int(window.session().engine()->state()), overlay->picture().time_ms,
                  window.session().engine()->position(), overlay->picture().frame.width(),
                  overlay->picture().frame.height(), overlay->frame_size().width(),
                  overlay->frame_size().height(), overlay->picture().is_empty());
        return ok;
    };

    // Played on to `at_ms` and paused there, once the picture of the moment paused at is on the
    // overlay.
    auto paused_at = [&](qint64 at_ms) {
        window.session().engine()->play();
        if (!QTest::qWaitFor([&] { return window.session().engine()->position() >= at_ms; },
                             20000)) {
            qInfo("stuck at %lld state %d status %d", window.session().engine()->position(),
                  int(window.session().engine()->state()),
                  int(window.session().engine()->status()));
            return false;
        }
        window.session().engine()->pause();
        return picture_of_the_moment();
    };
    auto colour_at = [&](const QImage &image, const QPointF &place) {
        return image.pixel(on_picture(overlay->video_rect(), place.x(), place.y()));
    };
    auto check = [&](const QImage &image, const QPointF &place, QRgb expected, int tolerance,
                     const char *what) {
        const QRgb seen = colour_at(image, place);
        if (near(seen, expected, tolerance))
            return true;
        qWarning("%s: %s, ffmpeg %s", what, qPrintable(rgb(seen)), qPrintable(rgb(expected)));
        return false;
    };

    // Straight to 2.0 s, past all the demuxer has read: the green box that started at 1.5 s.
    auto seek_to = [&](qint64 at_ms) {
        window.session().engine()->seek(at_ms);
        return QTest::qWaitFor(
            [&] { return qAbs(window.session().engine()->position() - at_ms) < 100; }, 20000);
    };
    QVERIFY(seek_to(2000));
    window.session().engine()->pause();
    QVERIFY(picture_of_the_moment());
    QTRY_VERIFY_WITH_TIMEOUT(near(colour_at(drawn(window), green_place), green, opaque_tolerance),
                             5000);
    QVERIFY(seek_to(0));

    QVERIFY(paused_at(1000));
    QVERIFY2(window.session().engine()->position() < 1400,
             qPrintable(QString::number(window.session().engine()->position())));
    // Drawn over the picture: the band stays away.
    QVERIFY(window.subtitle_container->isHidden());
    QImage image = drawn(window);
    QVERIFY(check(image, orange_place, orange, opaque_tolerance, "orange box"));
    QVERIFY(check(image, border_place, border, blended_tolerance, "its border"));
    QVERIFY(check(image, white_place, white, blended_tolerance, "half-transparent white box"));
    QVERIFY(check(image, empty_place, slate, blended_tolerance, "the picture between"));

    // Paused, the picture stays as it was.
    QTest::qWait(1200);
    image = drawn(window);
    QVERIFY(check(image, orange_place, orange, opaque_tolerance, "orange box, still paused"));

    // The next picture replaces the first: the green box alone.
    QVERIFY(paused_at(2000));
    image = drawn(window);
    QVERIFY(check(image, green_place, green, opaque_tolerance, "green box"));
    QVERIFY(check(image, white_place, slate, blended_tolerance, "where the white box was"));

    // X six times: the subtitles come 0.6 s later, so the moment shown is before 1.5 s again.
    for (int i = 0; i < 6; ++i)
        window.shortcut(QKeySequence("X"))->trigger();
    QCOMPARE(window.subtitle_choice->delay_ms(), qint64(600));
    QTRY_VERIFY_WITH_TIMEOUT(near(colour_at(drawn(window), orange_place), orange, opaque_tolerance),
                             5000);
    window.shortcut(QKeySequence("Shift+Z"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(near(colour_at(drawn(window), green_place), green, opaque_tolerance),
                             5000);

    // Played on past the end at 2.5 s, nothing is left over the picture.
    window.session().engine()->play();
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() >= 2800, 20000);
    window.session().engine()->pause();
    QTRY_VERIFY_WITH_TIMEOUT(overlay->picture().is_empty(), 5000);
    QVERIFY(check(drawn(window), green_place, slate, blended_tolerance, "after the end"));

    // Back to 1.2 s: the first picture again, paused.
    QVERIFY(seek_to(1200));
    QVERIFY(picture_of_the_moment());
    QVERIFY(check(drawn(window), orange_place, orange, opaque_tolerance, "orange box, back"));
}

QTEST_MAIN(TestImageSubtitleDrawing)
#include "tst_image_subtitle_drawing.moc"
