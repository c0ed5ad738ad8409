// The rectangle and transform the video picture is drawn with: the file's pixel shape and
// orientation, the user's aspect, crop, zoom, turn and mirror, inside widgets of every shape.

#include "test_support.h"

#include "media/video_geometry.h"

using nuvra::VideoGeometry;
using Fill = VideoGeometry::Fill;

// Builds a VideoGeometry from a frame's own properties and the user's choices, then compares what
// it derives with numbers worked out by hand. One table covers the drawn rectangle and its visible
// part, one the transform from frame pixels to widget points, and one the size a frame is scaled
// to. The helpers below supply defaults, so a row names little more than what it varies, and
// near() absorbs rounding. The structs are declared as metatypes because QTest::addColumn needs
// that for its column types.
Q_DECLARE_METATYPE(VideoGeometry::Source)
Q_DECLARE_METATYPE(VideoGeometry::Overrides)

namespace {

VideoGeometry::Source source(int width, int height, qreal pixel_aspect = 1.0, int rotation = 0,
                             bool mirrored = false) {
    // The values are matched by position, so their order must follow that of the struct.
    return {QSize(width, height), pixel_aspect, rotation, mirrored};
}

// An aspect of 0 keeps the frame's own shape; rows that vary just the fill, zoom or turn pass it.
VideoGeometry::Overrides overrides(qreal aspect, Fill fill = Fill::Fit, qreal zoom = 1.0,
                                   int rotation = 0, bool mirrored = false) {
    return {aspect, fill, zoom, rotation, mirrored};
}

// The tolerance is needed because rows give rounded numbers, such as 87.66 for 87.6596.
bool near(const QRectF &a, const QRectF &b) {
    return std::abs(a.left() - b.left()) < 0.01 && std::abs(a.top() - b.top()) < 0.01 &&
           std::abs(a.width() - b.width()) < 0.01 && std::abs(a.height() - b.height()) < 0.01;
}

bool near(const QPointF &a, const QPointF &b) {
    return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01;
}

} // namespace

class TestVideoGeometry : public QObject {
    Q_OBJECT

private slots:
    void places_the_picture_data() {
        QTest::addColumn<VideoGeometry::Source>("source");
        QTest::addColumn<VideoGeometry::Overrides>("choice");
        QTest::addColumn<QSizeF>("widget");
        QTest::addColumn<QSizeF>("display");
        QTest::addColumn<QRectF>("picture");
        QTest::addColumn<QRectF>("visible");

        const VideoGeometry::Overrides none;
        // 720x576 with 64:45 pixels is 16:9: 1024x576, filling a 16:9 widget (5:4 if the pixel
        // shape is ignored).
        QTest::newRow("PAL anamorphic, 16:9 widget")
            << source(720, 576, 64.0 / 45) << none << QSizeF(1280, 720) << QSizeF(1024, 576)
            << QRectF(0, 0, 1280, 720) << QRectF(0, 0, 1280, 720);
        // The width limits the scale: 800 / 1024 makes the height 450, and the remaining 150 is
        // split into 75 above and below.
        QTest::newRow("PAL anamorphic, 4:3 widget: bars above and below")
            << source(720, 576, 64.0 / 45) << none << QSizeF(800, 600) << QSizeF(1024, 576)
            << QRectF(0, 75, 800, 450) << QRectF(0, 75, 800, 450);
        // 720 * 8 / 9 is 640, so the picture is 640x480. Scaled by 1.5 it is 960 wide, which
        // leaves 160 on each side.
        QTest::newRow("NTSC 4:3, narrow pixels")
            << source(720, 480, 8.0 / 9) << none << QSizeF(1280, 720) << QSizeF(640, 480)
            << QRectF(160, 0, 960, 720) << QRectF(160, 0, 960, 720);
        // Upright the frame is 1080x1920. Scaled by 720 / 1920 it is 405 wide, and (1280 - 405) /
        // 2 gives the left edge 437.5.
        QTest::newRow("phone video turned a quarter: upright, bars at the sides")
            << source(1920, 1080, 1.0, 90) << none << QSizeF(1280, 720) << QSizeF(1080, 1920)
            << QRectF(437.5, 0, 405, 720) << QRectF(437.5, 0, 405, 720);
        // The pixel shape widens 720 to 1024 before the turn swaps the sides. Applied after the
        // turn, it would widen the 576 side instead.
        QTest::newRow("anamorphic and turned: the pixel shape goes with the frame")
            << source(720, 576, 64.0 / 45, 270) << none << QSizeF(576, 1024) << QSizeF(576, 1024)
            << QRectF(0, 0, 576, 1024) << QRectF(0, 0, 576, 1024);
        // The two turns add up: 90 - 90 is 0, so the frame lies flat again.
        QTest::newRow("user's quarter turn undoes the file's")
            << source(1920, 1080, 1.0, 90) << overrides(0, Fill::Fit, 1.0, -90) << QSizeF(1280, 720)
            << QSizeF(1920, 1080) << QRectF(0, 0, 1280, 720) << QRectF(0, 0, 1280, 720);
        // A forced aspect keeps the height and changes the width: 1080 * 2.35 is 2538.
        QTest::newRow("forced 2.35:1 on a 16:9 frame")
            << source(1920, 1080) << overrides(2.35) << QSizeF(1280, 720) << QSizeF(2538, 1080)
            << QRectF(0, 87.66, 1280, 544.68) << QRectF(0, 87.66, 1280, 544.68);
        // The forced aspect replaces the pixel shape rather than multiplying it: 576 * 4 / 3 is
        // 768.
        QTest::newRow("forced 4:3 on anamorphic PAL")
            << source(720, 576, 64.0 / 45) << overrides(4.0 / 3) << QSizeF(1280, 720)
            << QSizeF(768, 576) << QRectF(160, 0, 960, 720) << QRectF(160, 0, 960, 720);
        // The height kept here is the 1920 of the upright picture, not the 1080 of the stored
        // frame.
        QTest::newRow("forced 1:1 on a turned frame applies to the upright picture")
            << source(1920, 1080, 1.0, 90) << overrides(1.0) << QSizeF(1280, 720)
            << QSizeF(1920, 1920) << QRectF(280, 0, 720, 720) << QRectF(280, 0, 720, 720);
        // The height is filled: 720 / 816 makes the width 1694.12, and the excess of 414.12 hangs
        // over by 207.06 on each side. The visible part is cut to the widget.
        QTest::newRow("crop to fill: 2.35:1 film in a 16:9 widget, sides cut")
            << source(1920, 816) << overrides(0, Fill::Crop) << QSizeF(1280, 720)
            << QSizeF(1920, 816) << QRectF(-207.06, 0, 1694.12, 720) << QRectF(0, 0, 1280, 720);
        // The fitted 640x360 doubles to 1280x720, so the left edge moves to (640 - 1280) / 2 =
        // -320.
        QTest::newRow("zoom 2 around the centre")
            << source(1280, 720) << overrides(0, Fill::Fit, 2.0) << QSizeF(640, 360)
            << QSizeF(1280, 720) << QRectF(-320, -180, 1280, 720) << QRectF(0, 0, 640, 360);
        QTest::newRow("zoom out leaves a border on every side")
            << source(1280, 720) << overrides(0, Fill::Fit, 0.5) << QSizeF(640, 360)
            << QSizeF(1280, 720) << QRectF(160, 90, 320, 180) << QRectF(160, 90, 320, 180);
        // A default QSizeF is -1x-1, so a display size of 0x0 would fail the half-pixel check in
        // the slot.
        QTest::newRow("no frame yet")
            << source(0, 0) << none << QSizeF(640, 360) << QSizeF() << QRectF() << QRectF();
        // The display size does not depend on the widget, so it stays valid while both rectangles
        // are empty.
        QTest::newRow("widget with no area") << source(1280, 720) << none << QSizeF(0, 360)
                                             << QSizeF(1280, 720) << QRectF() << QRectF();
    }
    void places_the_picture() {
        // Within this slot the fetched value hides the helper function source().
        QFETCH(VideoGeometry::Source, source);
        QFETCH(VideoGeometry::Overrides, choice);
        QFETCH(QSizeF, widget);
        QFETCH(QSizeF, display);
        QFETCH(QRectF, picture);
        QFETCH(QRectF, visible);
        const VideoGeometry geometry(source, choice);
        QVERIFY2(std::abs(geometry.display_size().width() - display.width()) < 0.5 &&
                     std::abs(geometry.display_size().height() - display.height()) < 0.5,
                 qPrintable(QStringLiteral("display %1x%2")
                                .arg(geometry.display_size().width())
                                .arg(geometry.display_size().height())));
        const QRectF got = geometry.picture_rect(widget);
        QVERIFY2(near(got, picture), qPrintable(QStringLiteral("picture %1,%2 %3x%4")
                                                    .arg(got.x())
                                                    .arg(got.y())
                                                    .arg(got.width())
                                                    .arg(got.height())));
        // The visible part differs from the picture just where the picture reaches beyond the
        // widget, as in the crop and zoom 2 rows.
        QVERIFY(near(geometry.visible_rect(widget), visible));
    }

    // The frame's own corners land on the picture's corners the file's turn and the user's
    // mirror put them on: the top left pixel of a frame turned clockwise is at the top right.
    void transform_turns_and_mirrors_data() {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QPointF>("top_left");
        QTest::addColumn<QPointF>("bottom_right");
        // A 200x100 frame; upright it is 100x200 for quarter turns, in a 400x400 widget.
        QTest::newRow("as is") << 0 << false << QPointF(0, 100) << QPointF(400, 300);
        // The picture fills x from 0 to 400, so mirroring swaps those two and leaves y alone.
        QTest::newRow("mirrored") << 0 << true << QPointF(400, 100) << QPointF(0, 300);
        // The upright 100x200 is scaled by 2 to 200x400 and centred, so it spans x from 100 to
        // 300.
        QTest::newRow("quarter clockwise") << 90 << false << QPointF(300, 0) << QPointF(100, 400);
        QTest::newRow("half") << 180 << false << QPointF(400, 300) << QPointF(0, 100);
        QTest::newRow("quarter anticlockwise")
            << 270 << false << QPointF(100, 400) << QPointF(300, 0);
        // The mirror acts on the upright picture, after the turn: x 300 becomes 100 and y stays 0.
        // Mirroring the frame first would put this corner at 300,400.
        QTest::newRow("quarter clockwise, mirrored")
            << 90 << true << QPointF(100, 0) << QPointF(300, 400);
        // 450 - 360 is 90, so the row expects the same corners as the quarter turn.
        QTest::newRow("a full turn and more is a quarter")
            << 450 << false << QPointF(300, 0) << QPointF(100, 400);
    }
    void transform_turns_and_mirrors() {
        QFETCH(int, rotation);
        QFETCH(bool, mirrored);
        QFETCH(QPointF, top_left);
        QFETCH(QPointF, bottom_right);
        const VideoGeometry geometry(source(200, 100, 1.0, rotation, mirrored));
        const QTransform transform = geometry.frame_transform(QSizeF(400, 400));
        QVERIFY2(near(transform.map(QPointF(0, 0)), top_left),
                 qPrintable(QStringLiteral("%1,%2")
                                .arg(transform.map(QPointF(0, 0)).x())
                                .arg(transform.map(QPointF(0, 0)).y())));
        QVERIFY(near(transform.map(QPointF(200, 100)), bottom_right));
        // Whatever the turn, the frame covers exactly the picture's rectangle.
        QVERIFY(near(transform.mapRect(QRectF(0, 0, 200, 100)),
                     geometry.picture_rect(QSizeF(400, 400))));
    }

    void scaled_frame_size_data() {
        QTest::addColumn<VideoGeometry::Source>("source");
        QTest::addColumn<VideoGeometry::Overrides>("choice");
        QTest::addColumn<QSizeF>("widget");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("size");
        const VideoGeometry::Overrides none;
        // The height limits the size: 392 * 16 / 9 is 696.89, rounded to 697.
        QTest::newRow("PAL to a 716x392 area: square pixels at the widget's size")
            << source(720, 576, 64.0 / 45) << none << QSizeF(716, 392) << 1.0 << QSize(697, 392);
        // The ratio turns widget units into device pixels: 640 * 2 is 1280.
        QTest::newRow("device pixels on a dense screen")
            << source(1920, 1080) << none << QSizeF(640, 360) << 2.0 << QSize(1280, 720);
        // The picture is drawn 405x720, but the size is wanted for the frame before its turn, so
        // the sides are swapped.
        QTest::newRow("a turned frame is scaled before it is turned")
            << source(1920, 1080, 1.0, 90) << none << QSizeF(1280, 720) << 1.0 << QSize(720, 405);
        // Zoom 8 alone would ask for 5120x2880; the bound keeps it at 2 * 640 by 2 * 360.
        QTest::newRow("a large zoom is bounded by twice the widget")
            << source(1280, 720) << overrides(0, Fill::Fit, 8.0) << QSizeF(640, 360) << 1.0
            << QSize(1280, 720);
    }
    void scaled_frame_size() {
        QFETCH(VideoGeometry::Source, source);
        QFETCH(VideoGeometry::Overrides, choice);
        QFETCH(QSizeF, widget);
        QFETCH(qreal, ratio);
        QFETCH(QSize, size);
        QCOMPARE(VideoGeometry(source, choice).scaled_frame_size(widget, ratio), size);
    }
};

// The test computes with plain values and opens no window, so it runs without a GUI application.
QTEST_GUILESS_MAIN(TestVideoGeometry)
#include "tst_video_geometry.moc"
