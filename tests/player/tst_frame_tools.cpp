// What the window does with the picture and the timeline beside playing: frame screenshots, the
// A-B loop and the seek-bar preview.
//
// seekbar_preview.mp4 (160x90) shows each second in its own colour: red, lime, blue, yellow,
// magenta, cyan.

#include "test_support.h"

#include "dialogs/settings_dialog.h"
#include "engine/frame_previewer.h"
#include "engine/media_engine.h"
#include "player/media_player.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "widgets/clickable_slider.h"
#include "widgets/seek_bar_marks.h"
#include "widgets/seek_bar_preview.h"
#include "widgets/video_view.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

using nuvra::test::data_file;
using State = nuvra::MediaEngine::State;

namespace {

QString film() {
    return data_file("seekbar_preview.mp4");
}

// Plays `path` and pauses once a frame has reached the video widget.
bool start_paused(MediaPlayer &window, const QString &path) {
    window.session().open(path);
    if (!QTest::qWaitFor([&] { return window.session().engine()->state() == State::Playing; },
                         15000))
        return false;
    if (!QTest::qWaitFor([&] { return window.video_widget->videoSink()->videoFrame().isValid(); },
                         15000))
        return false;
    window.session().engine()->pause();
    return QTest::qWaitFor([&] { return window.session().engine()->state() == State::Paused; },
                           10000);
}

// Seeks while playing; true once playback runs on from there. A seek made while the engine is
// still taking up play may be dropped: asked again until it holds.
bool seek_to(MediaPlayer &window, qint64 position) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        window.session().engine()->seek(position);
        if (QTest::qWaitFor(
                [&] {
                    const qint64 now = window.session().engine()->position();
                    return now >= position - 100 && now < position + 400;
                },
                1000))
            return true;
    }
    return false;
}

// Empty when no message is on screen, so a comparison fails with readable text instead of
// following a null label.
QString message(MediaPlayer &window) {
    return window.temp_seek_label ? window.temp_seek_label->text() : QString();
}

// Sends the move straight to the slider, without the real mouse pointer. No button is held, so it
// counts as hovering and not as a drag.
void hover(QSlider *slider, int x) {
    const QPointF local(x, slider->height() / 2);
    QMouseEvent move(QEvent::MouseMove, local, slider->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
}

} // namespace

class TestFrameTools : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function. The check that the preview is on by default
    // relies on no setting being left from an earlier run.
    void init() { nuvra::test::home().wipe(); }

    void screenshot_of_the_frame_in_the_pictures_folder();
    void no_screenshot_of_audio();
    void ab_loop_runs_between_its_marks_and_ends_with_the_file();
    void preview_shows_the_frame_under_the_pointer();
    void preview_of_an_upright_film_stays_small();
    void preview_setting_turns_it_off();
};

void TestFrameTools::screenshot_of_the_frame_in_the_pictures_folder() {
    MediaPlayer window;
    window.resize(900, 700); // the window's size is not the picture's
    window.show();
    QVERIFY(start_paused(window, film()));
    window.session().engine()->play();
    QVERIFY(seek_to(window, 2300));
    window.session().engine()->pause();
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->state() == State::Paused, 10000);
    // The position reads the seek's target at once: the paused frame is waited for as it is
    // shown (the third second is blue), however slow the machine.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shown = window.video_widget->videoSink()->videoFrame().toImage();
            if (shown.isNull())
                return false;
            const QColor colour = shown.pixelColor(shown.width() / 2, shown.height() * 2 / 9);
            return colour.blue() > 180 && colour.red() < 80 && colour.green() < 80;
        }(),
        10000);
    QVERIFY(window.can_take_screenshot());
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QVERIFY(pictures.startsWith(nuvra::test::home().path()));
    QVERIFY(!QDir(pictures).exists());

    // Written on a worker thread: the message names the file once it is there.
    window.take_screenshot();
    QTRY_VERIFY_WITH_TIMEOUT(message(window).startsWith("Screenshot saved"), 5000);
    QStringList files = QDir(pictures).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files[0].startsWith("seekbar_preview_00-00-02.") && files[0].endsWith(".png"),
             qPrintable(files[0]));
    QVERIFY(message(window).contains(files[0]));
    const QImage shot(QDir(pictures).filePath(files[0]));
    QCOMPARE(shot.size(), QSize(160, 90));
    const QColor colour = shot.pixelColor(80, 20); // the third second is blue
    QVERIFY2(colour.blue() > 180 && colour.red() < 80 && colour.green() < 80,
             qPrintable(colour.name()));

    // The same moment again: a new file beside the first, which stays.
    const QString first = files[0];
    window.take_screenshot();
    const QString second = first.chopped(4) + " (2).png";
    QTRY_VERIFY_WITH_TIMEOUT(message(window).contains(second), 5000);
    files = QDir(pictures).entryList(QDir::Files);
    QCOMPARE(files.size(), 2);
    QVERIFY(files.contains(first));
    QVERIFY2(files.contains(second), qPrintable(files.join(", ")));
    QVERIFY(message(window).contains(second));
}

void TestFrameTools::no_screenshot_of_audio() {
    QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).removeRecursively();
    MediaPlayer window;
    window.session().open(data_file("long.ogg"));
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->state() == State::Playing, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->duration() > 0, 10000);
    QVERIFY(!window.can_take_screenshot());
    QAction *item = nullptr;
    for (QAction *action : window.tools_menu->actions())
        if (action->text() == "Take Screenshot")
            item = action;
    QVERIFY(item);
    QVERIFY(!item->isEnabled());
    window.take_screenshot();
    QVERIFY(!QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).exists());
}

void TestFrameTools::ab_loop_runs_between_its_marks_and_ends_with_the_file() {
    MediaPlayer window;
    window.show();
    QVERIFY(start_paused(window, film()));
    window.session().engine()->play();
    QVERIFY(seek_to(window, 1100));
    window.press_ab_loop();
    QCOMPARE(message(window), QString("Loop: 00:01 – …"));
    QCOMPARE(window.ab_loop_marks()->marks(), (QList<qint64>{window.ab_loop_state().a()}));
    QVERIFY(seek_to(window, 2600));
    window.press_ab_loop();
    QCOMPARE(message(window), QString("Loop: 00:01 – 00:02"));
    QCOMPARE(window.ab_loop_marks()->marks(),
             (QList<qint64>{window.ab_loop_state().a(), window.ab_loop_state().b()}));
    QVERIFY(window.ab_loop_marks()->isVisible());

    // Playing on from B goes back to A, again and again.
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() < 2000, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 2000, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() < 2000, 10000);
    QCOMPARE(window.session().engine()->state(), State::Playing);

    // The third press ends it: playback passes B.
    window.press_ab_loop();
    QCOMPARE(message(window), QString("Loop off"));
    QVERIFY(window.ab_loop_marks()->marks().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 3500, 10000);

    // A loop does not outlive its file.
    QVERIFY(seek_to(window, 1000));
    window.press_ab_loop();
    QVERIFY(window.ab_loop_state().has_a());
    window.session().open(data_file("clip.webm"));
    QVERIFY(!window.ab_loop_state().has_a());
    QVERIFY(window.ab_loop_marks()->marks().isEmpty());
}

void TestFrameTools::preview_shows_the_frame_under_the_pointer() {
    MediaPlayer window;
    window.resize(800, 600);
    window.show();
    QVERIFY(start_paused(window, film()));
    QTRY_VERIFY_WITH_TIMEOUT(window.progress_slider->maximum() > 5000, 10000);
    SeekBarPreview *preview = window.seek_bar_preview();
    QSignalSpy shown(preview, &SeekBarPreview::shown);
    const qint64 position = window.session().engine()->position();

    ClickableSlider *bar = window.progress_slider;
    // The pointer coming onto the bar opens the film for the pictures, showing none yet.
    QVERIFY(!preview->previewer().is_decoder_open());
    const QPointF inside(10, bar->height() / 2);
    QEnterEvent enter(inside, inside, bar->mapToGlobal(inside));
    QApplication::sendEvent(bar, &enter);
    QTRY_VERIFY_WITH_TIMEOUT(preview->previewer().is_decoder_open(), 10000);
    QCOMPARE(shown.size(), 0);

    for (double fraction : {0.10, 0.55, 0.90}) {
        int x = int(bar->width() * fraction);
        hover(bar, x);
        QVERIFY(shown.wait(10000));
        const qint64 time = shown.takeLast()[0].toLongLong();
        QCOMPARE(time, qint64(bar->value_at(x)));
        // As wide on screen on every screen, made with the screen's own pixels.
        const QPixmap pixmap = preview->popup()->pixmap();
        QCOMPARE(pixmap.deviceIndependentSize().width(), qreal(SeekBarPreview::picture_width));
        QCOMPARE(pixmap.width(), qRound(SeekBarPreview::picture_width * bar->devicePixelRatioF()));
        const QImage picture = pixmap.toImage();
        // The key frame of the second under the pointer, in that second's colour.
        const QList<QColor> colours{Qt::red,    Qt::green,   Qt::blue,
                                    Qt::yellow, Qt::magenta, Qt::cyan};
        const QColor want = colours[int(time / 1000)];
        const QColor seen = picture.pixelColor(picture.width() / 2, picture.height() / 4);
        QVERIFY2(qAbs(seen.red() - want.red()) < 70 && qAbs(seen.green() - want.green()) < 70 &&
                     qAbs(seen.blue() - want.blue()) < 70,
                 qPrintable(seen.name() + " for " + QString::number(time)));
        QVERIFY(preview->popup()->isVisible());
        // Above the bar.
        QVERIFY(preview->popup()->geometry().bottom() < bar->mapToGlobal(QPoint(0, 0)).y());
    }
    // Playback was left alone (the pause, handed to the pipeline's thread, may land a
    // millisecond or two after the position was read).
    QCOMPARE(window.session().engine()->state(), State::Paused);
    QVERIFY2(qAbs(window.session().engine()->position() - position) < 50,
             qPrintable(QString::number(window.session().engine()->position() - position)));

    // Another film: the picture of the one before goes with it.
    window.session().open(data_file("clip.webm"));
    QTRY_VERIFY_WITH_TIMEOUT(!preview->popup()->isVisible(), 5000);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    QVERIFY(!preview->popup()->isVisible());

    // Audio alone: nothing.
    window.session().open(data_file("long.ogg"));
    QTRY_VERIFY_WITH_TIMEOUT(window.progress_slider->maximum() > 5000, 10000);
    hover(bar, bar->width() / 2);
    QVERIFY(!shown.wait(1000));
}

void TestFrameTools::preview_of_an_upright_film_stays_small() {
    QTemporaryDir dir;
    const QString upright = dir.filePath("upright.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc2=size=180x320:rate=10:duration=3", "-pix_fmt", "yuv420p", upright});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        QSKIP("ffmpeg cannot make the upright film here");
    MediaPlayer window;
    window.resize(800, 600);
    window.show();
    QVERIFY(start_paused(window, upright));
    QTRY_VERIFY_WITH_TIMEOUT(window.progress_slider->maximum() > 2000, 10000);
    QSignalSpy shown(window.seek_bar_preview(), &SeekBarPreview::shown);
    hover(window.progress_slider, window.progress_slider->width() / 2);
    QVERIFY(shown.wait(10000));
    // As high as the preview goes, and as narrow as the film's shape makes it.
    const QSizeF size = window.seek_bar_preview()->popup()->pixmap().deviceIndependentSize();
    QCOMPARE(qRound(size.height()), SeekBarPreview::picture_max_height);
    QVERIFY2(qAbs(size.width() - SeekBarPreview::picture_max_height * 180.0 / 320) < 2,
             qPrintable(QString::number(size.width())));
}

void TestFrameTools::preview_setting_turns_it_off() {
    MediaPlayer window;
    SettingsDialog &dialog = *window.create_settings_dialog();
    QVERIFY(dialog.seekbar_preview_check->isChecked()); // on by default
    QVERIFY(window.seek_bar_preview()->is_enabled());
    dialog.seekbar_preview_check->setChecked(false);
    dialog.save_settings();
    // A fresh AppSettings reads the value back, which shows that it was stored and not just held
    // by the dialog.
    QCOMPARE(AppSettings().load_setting(settings_keys::seekbar_preview).toBool(), false);
    QVERIFY(!window.seek_bar_preview()->is_enabled());
    MediaPlayer second;
    // The open window follows the change at once; a window made later picks it up from the stored
    // setting.
    QVERIFY(!second.seek_bar_preview()->is_enabled());
}

NUVRA_TEST_MAIN(TestFrameTools)
#include "tst_frame_tools.moc"
