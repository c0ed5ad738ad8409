// The Video menu's choices as the geometry's overrides: where a 4:3 film's picture goes in a
// 16:9 area for each choice, and the steps of the zoom and the turn.

#include "media/picture_choices.h"

#include <QTest>

using nuvra::PictureChoices;
using nuvra::VideoGeometry;

class TestPictureChoices : public QObject {
    Q_OBJECT

private slots:
    // Each expected rectangle is the picture fitted into the area and centred. For the plain 4:3
    // film the scale is 900 / 480 = 1.875, so the width is 1200 and the left edge (1600 - 1200) /
    // 2 = 200. Upright after a quarter turn, the width is 900 * 3 / 4 = 675 and the left edge
    // 462.5.
    void picture_rect_for_each_choice_data() {
        QTest::addColumn<int>("aspect");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<int>("zoom_steps");    // + in, - out
        QTest::addColumn<int>("quarter_turns"); // + right, - left
        QTest::addColumn<QRectF>("expected");   // in a 1600x900 area
        // The film is 640x480 with square pixels.
        QTest::newRow("auto: the file's 4:3, bars left and right")
            << 0 << false << 0 << 0 << QRectF(200, 0, 1200, 900);
        QTest::newRow("16:9 fills the area") << 1 << false << 0 << 0 << QRectF(0, 0, 1600, 900);
        // The full width sets the height: 1600 / 2.35 = 680.851, which leaves (900 - 680.851) / 2
        // = 109.574 above.
        QTest::newRow("2.35:1, bars above and below")
            << 3 << false << 0 << 0 << QRectF(0, 109.574, 1600, 680.851);
        QTest::newRow("1:1") << 5 << false << 0 << 0 << QRectF(350, 0, 900, 900);
        // Cropping takes the larger scale, 1600 / 640 = 2.5. The height becomes 1200, and the 300
        // too many are split evenly, so the top lies at -150.
        QTest::newRow("crop to fill cuts top and bottom")
            << 0 << true << 0 << 0 << QRectF(0, -150, 1600, 1200);
        // Zoom scales the fitted 1200x900 about its centre: 1440x1080 starts at (1600 - 1440) / 2
        // = 80 and (900 - 1080) / 2 = -90.
        QTest::newRow("zoom in twice: 120 %")
            << 0 << false << 2 << 0 << QRectF(80, -90, 1440, 1080);
        QTest::newRow("zoom out once: 90 %") << 0 << false << -1 << 0 << QRectF(260, 45, 1080, 810);
        // Turned, the picture is 3:4 upright.
        QTest::newRow("a quarter turn right") << 0 << false << 0 << 1 << QRectF(462.5, 0, 675, 900);
        QTest::newRow("left and right again") << 0 << false << 0 << 0 << QRectF(200, 0, 1200, 900);
    }

    void picture_rect_for_each_choice() {
        QFETCH(int, aspect);
        QFETCH(bool, crop);
        QFETCH(int, zoom_steps);
        QFETCH(int, quarter_turns);
        QFETCH(QRectF, expected);
        PictureChoices choices;
        choices.set_aspect(aspect);
        choices.set_cropped(crop);
        // The sign picks the direction and the size the number of calls, so 0 leaves the default.
        for (int i = 0; i < std::abs(zoom_steps); ++i)
            zoom_steps > 0 ? choices.zoom_in() : choices.zoom_out();
        for (int i = 0; i < std::abs(quarter_turns); ++i)
            choices.rotate(quarter_turns > 0);
        const VideoGeometry geometry({QSize(640, 480), 1.0, 0, false}, choices.overrides());
        const QRectF drawn = geometry.picture_rect(QSizeF(1600, 900));
        // The expected values are rounded to three decimals, so each side is compared with a
        // tolerance of 0.01.
        QVERIFY2(std::abs(drawn.x() - expected.x()) < 0.01 &&
                     std::abs(drawn.y() - expected.y()) < 0.01 &&
                     std::abs(drawn.width() - expected.width()) < 0.01 &&
                     std::abs(drawn.height() - expected.height()) < 0.01,
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(drawn.x())
                                .arg(drawn.y())
                                .arg(drawn.width())
                                .arg(drawn.height())));
    }

    void steps_and_bounds() {
        PictureChoices choices;
        for (int i = 0; i < 50; ++i)
            choices.zoom_in();
        // Steps past a bound are dropped, not saved up: the 50 steps out that follow count from
        // 400.
        QCOMPARE(choices.zoom_percent(), 400);
        for (int i = 0; i < 50; ++i)
            choices.zoom_out();
        QCOMPARE(choices.zoom_percent(), 25);
        // In and out by the same steps comes back to exactly 100 %.
        choices.reset_zoom();
        // Without the reset before this, the zoom would start from 25 and could not end at 100 %.
        for (int i = 0; i < 7; ++i)
            choices.zoom_in();
        for (int i = 0; i < 7; ++i)
            choices.zoom_out();
        QCOMPARE(choices.overrides().zoom, 1.0);

        choices.rotate(false);
        // The rotation stays within one full turn, so a left turn from 0 gives 270 and not -90.
        QCOMPARE(choices.rotation(), 270);
        for (int i = 0; i < 7; ++i)
            choices.rotate(true);
        QCOMPARE(choices.rotation(), 180); // 270 + 7 quarters, round the full turn

        choices.set_aspect(5);
        choices.next_aspect(); // after the last, Auto again
        QCOMPARE(choices.aspect_index(), 0);
        // An aspect of 0.0 in the overrides stands for Auto, which keeps the file's own shape.
        QCOMPARE(choices.overrides().aspect, 0.0);
        choices.set_aspect(42); // no such entry: unchanged
        QCOMPARE(choices.aspect_index(), 0);

        choices.toggle_flip();
        choices.set_cropped(true);
        choices.reset();
        QCOMPARE(choices.rotation(), 0);
        QVERIFY(!choices.flipped() && !choices.cropped());
    }
};

QTEST_APPLESS_MAIN(TestPictureChoices)
#include "tst_picture_choices.moc"
