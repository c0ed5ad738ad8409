// The picture as the file means it, on the window's real video surface and in its screenshots:
// the stream's colour matrix and range (and, for streams that say nothing, the peers' rule:
// BT.709 from 1280 pixels across or past 576 lines, BT.601 below), the pixels' shape and the
// orientation the file gives.
//
// The films come from scripts/make-picture-fixtures.sh: four colour bars (red, green, blue,
// white, a quarter of the width each), a PAL film with 64:45 pixels and a phone clip turned by
// its display matrix. On the OpenGL path the picture is drawn in a window of its own that a
// widget grab does not read: there the frame handed to Qt's shaders is read instead.

#include "test_support.h"

#include "engine/media_engine.h"
#include "player/media_player.h"
#include "widgets/video_view.h"

#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

using nuvra::test::data_file;
using State = nuvra::MediaEngine::State;
using Colours = QList<QColor>;

namespace {

QString picture_file(const QString &name) {
    return data_file(QStringLiteral("picture/") + name);
}

// Plays `path` and pauses once the surface has a picture.
bool start_paused(MediaPlayer &window, const QString &path) {
    window.session().open(path);
    if (!QTest::qWaitFor([&] { return window.video_widget->videoSink()->videoFrame().isValid(); },
                         15000))
        return false;
    window.session().engine()->pause();
    return QTest::qWaitFor([&] { return window.session().engine()->state() == State::Paused; },
                           10000) &&
           QTest::qWaitFor([&] { return !window.video_widget->video_rect().isEmpty(); }, 5000);
}

bool raster(const MediaPlayer &window) {
    return window.video_widget->presentation() == nuvra::VideoPresentation::Raster;
}

// What the user sees of the picture: the surface as painted, cut to the picture's rectangle;
// on the OpenGL path the frame Qt's video widget is given, turned and mirrored as that widget
// draws it (seen under Xvfb with llvmpipe: clockwise by the frame's rotation angle, then
// mirrored left to right), at the picture's size.
QImage drawn_picture(MediaPlayer &window) {
    const QRect rect = window.video_widget->video_rect();
    if (raster(window))
        return window.video_widget->grab(rect).toImage();
    const auto *gl = window.video_widget->findChild<QVideoWidget *>();
    if (!gl)
        return {};
    QVideoFrame frame = gl->videoSink()->videoFrame();
    // Qt 6.4's toImage() turns the picture too, or not, as the frame was when it was first
    // converted (it keeps the image): an RGB frame is read as it is instead.
    QImage image;
    const QImage::Format format =
        QVideoFrameFormat::imageFormatFromPixelFormat(frame.pixelFormat());
    if (format == QImage::Format_Invalid ||
        (frame.rotationAngle() == QVideoFrame::Rotation0 && !frame.mirrored()))
        image = frame.toImage();
    else if (frame.map(QVideoFrame::ReadOnly)) {
        image = QImage(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), format)
                    .copy();
        frame.unmap();
    }
    QTransform transform;
    transform.rotate(int(frame.rotationAngle()));
    if (frame.mirrored())
        transform = transform * QTransform::fromScale(-1, 1);
    return image.transformed(transform).scaled(rect.size(), Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation);
}

// The bars' centres, left to right.
Colours bar_colours(const QImage &image) {
    Colours colours;
    for (int bar = 0; bar < 4; ++bar)
        colours.append(image.pixelColor(image.width() * (2 * bar + 1) / 8, image.height() / 2));
    return colours;
}

QString describe(const Colours &colours) {
    QStringList parts;
    for (const QColor &c : colours)
        parts.append(QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()));
    return parts.join(QStringLiteral("  "));
}

// GStreamer converts 8-bit YUV with integer weights: within 5 of ffmpeg's exact decode. A wrong
// matrix is off by 18 or more (BT.709 read as BT.601 makes red 232,0,0 and green 20,255,9).
bool close_to(const Colours &got, const Colours &want) {
    constexpr int tolerance = 6;
    for (int i = 0; i < want.size(); ++i) {
        if (std::abs(got[i].red() - want[i].red()) > tolerance ||
            std::abs(got[i].green() - want[i].green()) > tolerance ||
            std::abs(got[i].blue() - want[i].blue()) > tolerance)
            return false;
    }
    return true;
}

// Takes a screenshot and reads it back from the Pictures folder.
QImage screenshot(MediaPlayer &window) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir(pictures).removeRecursively();
    window.take_screenshot();
    if (!QTest::qWaitFor(
            [&] {
                return window.temp_seek_label &&
                       window.temp_seek_label->text().startsWith("Screenshot saved");
            },
            5000))
        return {};
    const QStringList files = QDir(pictures).entryList(QDir::Files);
    return files.size() == 1 ? QImage(QDir(pictures).filePath(files[0])) : QImage();
}

} // namespace

class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void colours_as_encoded_data();
    void colours_as_encoded();
    void shape_and_orientation_data();
    void shape_and_orientation();
    void turned_and_mirrored_by_the_user_data();
    void turned_and_mirrored_by_the_user();
    void frames_follow_the_surface_size();
};

void TestPicture::colours_as_encoded_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Colours>("expected");
    // ffmpeg's decode of the first frame with the matrix and range named, at each bar's centre:
    //   ffmpeg -i FILE -frames:v 1 -sws_flags accurate_rnd+full_chroma_int
    //          -vf scale=in_color_matrix=MATRIX:in_range=RANGE,format=rgb24 -f rawvideo -
    const Colours bt709 = {QColor(253, 0, 0), QColor(0, 254, 0), QColor(0, 0, 252),
                           QColor(252, 255, 252)};
    const Colours bt601 = {QColor(254, 0, 0), QColor(0, 255, 1), QColor(0, 0, 255),
                           QColor(255, 255, 255)};
    const Colours bt601_full = {QColor(254, 0, 0), QColor(0, 255, 1), QColor(1, 0, 254),
                                QColor(255, 255, 255)};
    // Qt 6.4's shaders drew this one's red as 253,44,0 (orange).
    QTest::newRow("BT.709 tagged, SD size: the tag wins") << "bars_709_sd.mkv" << bt709;
    QTest::newRow("BT.601 full range tagged, HD size") << "bars_601_full_hd.mkv" << bt601_full;
    // GStreamer's own default (by the height alone) took this one for SD: red 232,0,2.
    QTest::newRow("untagged 1280x544: HD, BT.709") << "bars_untagged_hd.mkv" << bt709;
    QTest::newRow("untagged 1024x576: SD, BT.601") << "bars_untagged_sd.mkv" << bt601;
}

void TestPicture::colours_as_encoded() {
    QFETCH(QString, file);
    QFETCH(Colours, expected);
    MediaPlayer window;
    window.resize(900, 700);
    window.show();
    QVERIFY(start_paused(window, picture_file(file)));
    Colours drawn;
    QTRY_VERIFY2_WITH_TIMEOUT(close_to(drawn = bar_colours(drawn_picture(window)), expected),
                              qPrintable(describe(drawn)), 5000);
    const QImage saved = screenshot(window);
    QVERIFY(!saved.isNull());
    QVERIFY2(close_to(bar_colours(saved), expected), qPrintable(describe(bar_colours(saved))));
}

void TestPicture::shape_and_orientation_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("display");
    // 720x576 with 64:45 pixels is 1024x576 (drawn 5:4 when the shape is lost).
    QTest::newRow("PAL anamorphic") << "pal_anamorphic.mkv" << QSize(1024, 576);
    // 320x180 turned a quarter by its display matrix: upright 180x320, the arrow pointing up.
    QTest::newRow("phone clip turned") << "rotated.mp4" << QSize(180, 320);
    QTest::newRow("square pixels, as they are") << "bars_709_sd.mkv" << QSize(640, 360);
}

void TestPicture::shape_and_orientation() {
    QFETCH(QString, file);
    QFETCH(QSize, display);
    MediaPlayer window;
    window.resize(900, 700);
    window.show();
    QVERIFY(start_paused(window, picture_file(file)));
    const QRect rect = window.video_widget->video_rect();
    const qreal aspect = qreal(display.width()) / display.height();
    QVERIFY2(std::abs(qreal(rect.width()) / rect.height() - aspect) < 0.02,
             qPrintable(QStringLiteral("%1x%2").arg(rect.width()).arg(rect.height())));
    // The picture touches two opposite sides of the surface and is centred.
    const QSize area = window.video_widget->size();
    QVERIFY(rect.width() == area.width() || rect.height() == area.height());
    QVERIFY(std::abs(rect.center().x() - area.width() / 2) <= 1);

    const QImage saved = screenshot(window);
    QCOMPARE(saved.size(), display);
    if (file == QLatin1String("rotated.mp4")) {
        // Upright: the arrow's head at the top, its shaft down the middle, black beside it.
        for (const QImage &image : {saved, drawn_picture(window)}) {
            const int w = image.width(), h = image.height();
            QVERIFY(qGray(image.pixel(w / 2, h / 20)) > 200);
            QVERIFY(qGray(image.pixel(w / 2, h * 3 / 4)) > 200);
            QVERIFY(qGray(image.pixel(w / 10, h * 3 / 4)) < 40);
            QVERIFY(qGray(image.pixel(w * 9 / 10, h * 3 / 4)) < 40);
        }
    }
}

void TestPicture::turned_and_mirrored_by_the_user_data() {
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("mirrored");
    // Where the first bar (red) is drawn; the others follow it across the picture.
    QTest::addColumn<Qt::Edge>("red_at");
    QTest::newRow("mirrored") << 0 << true << Qt::RightEdge;
    QTest::newRow("a quarter right") << 90 << false << Qt::TopEdge;
    QTest::newRow("a quarter left") << 270 << false << Qt::BottomEdge;
    QTest::newRow("upside down") << 180 << false << Qt::RightEdge;
    QTest::newRow("a quarter right, mirrored") << 90 << true << Qt::TopEdge;
    QTest::newRow("upside down, mirrored") << 180 << true << Qt::LeftEdge;
}

// The Video menu's turn and mirror, drawn on either path.
void TestPicture::turned_and_mirrored_by_the_user() {
    QFETCH(int, rotation);
    QFETCH(bool, mirrored);
    QFETCH(Qt::Edge, red_at);
    MediaPlayer window;
    window.resize(900, 700);
    window.show();
    QVERIFY(start_paused(window, picture_file("bars_709_sd.mkv")));
    nuvra::VideoGeometry::Overrides overrides;
    overrides.rotation = rotation;
    overrides.mirrored = mirrored;
    window.video_widget->set_overrides(overrides);
    const bool upright = rotation % 180 != 0;
    // 640x360, turned or not.
    const auto shaped = [&] {
        const QSize size = window.video_widget->video_rect().size();
        return !size.isEmpty() && (size.height() > size.width()) == upright;
    };
    QTRY_VERIFY(shaped());
    const auto colours_from_red = [&] {
        const QImage image = drawn_picture(window);
        Colours colours;
        for (int bar = 0; bar < 4 && !image.isNull(); ++bar) {
            const int along = 2 * bar + 1;
            const int w = image.width(), h = image.height();
            const QPoint at = red_at == Qt::LeftEdge    ? QPoint(w * along / 8, h / 2)
                              : red_at == Qt::RightEdge ? QPoint(w * (8 - along) / 8, h / 2)
                              : red_at == Qt::TopEdge   ? QPoint(w / 2, h * along / 8)
                                                        : QPoint(w / 2, h * (8 - along) / 8);
            colours.append(image.pixelColor(at));
        }
        return colours;
    };
    // ffmpeg's decode of the bars (as in colours_as_encoded).
    const Colours bars = {QColor(253, 0, 0), QColor(0, 254, 0), QColor(0, 0, 252),
                          QColor(252, 255, 252)};
    Colours drawn;
    QTRY_VERIFY2_WITH_TIMEOUT(close_to(drawn = colours_from_red(), bars),
                              qPrintable(describe(drawn)), 5000);
}

// On the raster path the engine delivers frames at the picture's size in device pixels, and a
// resize of the window changes that size, paused or while the film plays on.
void TestPicture::frames_follow_the_surface_size() {
    MediaPlayer window;
    window.resize(900, 700);
    window.show();
    // Six seconds: it plays on well past the resize.
    QVERIFY(start_paused(window, data_file("seekbar_preview.mp4")));
    if (!raster(window))
        QSKIP("on the OpenGL path the frames keep their decoded size");
    const auto frame_size = [&] { return window.video_widget->videoSink()->videoFrame().size(); };
    // The picture's rectangle is rounded out to whole pixels; the frame is its exact size.
    const auto fits_the_picture = [&] {
        const QSize picture =
            window.video_widget->video_rect().size() * window.video_widget->devicePixelRatioF();
        const QSize frame = frame_size();
        return frame == window.video_widget->output_size() &&
               std::abs(frame.width() - picture.width()) <= 2 &&
               std::abs(frame.height() - picture.height()) <= 2;
    };
    QTRY_VERIFY_WITH_TIMEOUT(fits_the_picture(), 5000);
    // Paused, the frame on show is scaled again.
    QSize before = frame_size();
    window.resize(800, 650);
    QTRY_VERIFY_WITH_TIMEOUT(frame_size().width() < before.width() && fits_the_picture(), 5000);
    QCOMPARE(window.session().engine()->state(), State::Paused);
    before = frame_size();
    window.session().engine()->play();
    window.resize(700, 600);
    QTRY_VERIFY_WITH_TIMEOUT(frame_size().width() < before.width() && fits_the_picture(), 5000);
    QCOMPARE(window.session().engine()->state(), State::Playing);
}

NUVRA_TEST_MAIN(TestPicture)
#include "tst_picture.moc"
