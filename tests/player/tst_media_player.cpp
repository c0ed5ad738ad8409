// The main window end to end: construction, start-up actions, playback with the real engine,
// drops, errors and the close step.

#include "test_support.h"

#include "fake_engine.h"

#include <cmath>

#include "player/media_player.h"
#include "storage/file_manager.h"
#include "widgets/clickable_slider.h"
#include "widgets/video_view.h"
#include "widgets/volume_slider.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoWidget>

#include <memory>

using nuvra::test::data_file;

namespace {

// QIcon has no equality operator. Copies of one icon share a cache key, so this tells whether a
// button shows the window's own icon, not merely a similar picture. Two null icons both have key 0
// and count as the same, so a test that means a real image has to check isNull() as well.
bool same_icon(const QIcon &a, const QIcon &b) {
    return a.cacheKey() == b.cacheKey();
}

// Runs the event loop until the engine reports the state, so timers and queued signals go on
// working meanwhile. It returns at once if the state already holds and false when the time is up;
// a caller has to check the result, or a timeout goes unnoticed.
bool wait_for_state(MediaPlayer &window, nuvra::MediaEngine::State state, int timeout = 10000) {
    return QTest::qWaitFor([&] { return window.session().engine()->state() == state; }, timeout);
}

} // namespace

// QTest finds the private slots through the meta-object and runs them in the order declared here.
// Each test builds its own window, so what could pass from one to the next is what lives outside
// it: the stored settings and the process's working folder.
class TestMediaPlayer : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and again before each data row. Without it the volume of 70 and the
    // speed of 1.5 that close_step_writes_the_settings stores could greet a later window, and the
    // checks on starting values would depend on the order of the tests.
    void init() { nuvra::test::home().wipe(); }

    void builds_the_widget_tree();
    void lays_out_the_bottom_row_in_order();
    void plays_the_command_line_file_after_start();
    void ignores_a_missing_command_line_file();
    void play_media_starts_the_file_and_names_the_window();
    void stop_then_play_restarts_from_the_beginning();
    // QTest does not run a slot ending in _data as a test of its own: it fills the table for the
    // slot of the same name, which then runs once per row.
    void end_of_media_data();
    void end_of_media();
    void end_of_the_file_before_is_not_the_end_of_the_next();
    void undecodable_file_reports_and_stays_usable();
    void drop_makes_a_playlist_of_the_local_files();
    void drop_of_a_link_that_is_no_stream_does_nothing();
    void close_step_writes_the_settings();
    void missing_images_leave_working_buttons();
    void image_beside_the_executable_is_a_fallback();
};

// The window is never shown here, so these are the values the constructor leaves behind, with no
// stored settings to change them.
void TestMediaPlayer::builds_the_widget_tree() {
    MediaPlayer window;
    QCOMPARE(window.geometry(), QRect(100, 100, 716, 500));
    QCOMPARE(window.minimumWidth(), 550);
    QCOMPARE(window.windowTitle(), QString("Nuvra Media Player"));
    QVERIFY(window.acceptDrops());
    // Without tracking a widget gets mouse moves only while a button is held, and a child does not
    // inherit the setting from its parent. That is why the window and the widgets stacked in it
    // are each checked.
    QVERIFY(window.hasMouseTracking());
    QVERIFY(window.centralWidget()->hasMouseTracking());
    QVERIFY(window.video_widget->hasMouseTracking());
    QVERIFY(window.video_container->hasMouseTracking());

    const QMargins none(0, 0, 0, 0);
    QCOMPARE(window.centralWidget()->layout()->contentsMargins(), none);
    QCOMPARE(window.controls_container->layout()->contentsMargins(), QMargins(10, 5, 10, 8));
    QCOMPARE(window.controls_container->layout()->spacing(), 4);
    QCOMPARE(window.controls_container->maximumHeight(), 85);
    QCOMPARE(window.main_splitter->count(), 1);
    QCOMPARE(window.main_splitter->orientation(), Qt::Horizontal);

    QVERIFY(window.subtitle_container->isHidden());
    QCOMPARE(window.subtitle_container->minimumHeight(), 80);
    QCOMPARE(window.subtitle_container->maximumHeight(), 80);
    QVERIFY(window.subtitle_label->wordWrap());
    QVERIFY(window.subtitle_label->text().isEmpty());

    // The expected side of the square button and of its icon, in pixels. Minimum and maximum size
    // are both compared with the same side, which proves the button cannot be stretched or
    // squeezed by the layout.
    struct Button {
        QPushButton *button;
        int size;
        int icon;
    };
    const Button buttons[] = {{window.prev_btn, 28, 14},     {window.play_btn, 38, 14},
                              {window.next_btn, 28, 14},     {window.stop_btn, 28, 10},
                              {window.repeat_btn, 28, 14},   {window.volume_btn, 24, 14},
                              {window.settings_btn, 28, 14}, {window.fullscreen_btn, 28, 14}};
    for (const Button &b : buttons) {
        QCOMPARE(b.button->minimumSize(), QSize(b.size, b.size));
        QCOMPARE(b.button->maximumSize(), QSize(b.size, b.size));
        QCOMPARE(b.button->iconSize(), QSize(b.icon, b.icon));
        QVERIFY(b.button->text().isEmpty());
        QVERIFY(!b.button->icon().isNull());
    }
    QVERIFY(same_icon(window.play_btn->icon(), window.play_icon));
    QVERIFY(same_icon(window.repeat_btn->icon(), window.repeat_icon));

    QCOMPARE(window.time_label->text(), QString("00:00"));
    QCOMPARE(window.duration_label->text(), QString("00:00"));
    QCOMPARE(window.progress_slider->height(), 15);
    // The slider counts in percent of the engine's volume: a max_volume() of 1.0 asks for a
    // maximum of 100, 1.5 for 150. Rounding matters because a float product may fall just below
    // the whole number, and a plain cast would then lose one.
    QCOMPARE(window.volume_slider->minimum(), 0);
    // Above 100 % the engine amplifies; Qt Multimedia's engine does not.
    QCOMPARE(window.volume_slider->maximum(),
             int(std::lround(window.session().engine()->max_volume() * 100.0f)));
    QCOMPARE(window.volume_slider->value(), 50);
    QCOMPARE(window.volume_label->text(), QString("50%"));

    QStringList speeds;
    for (int i = 0; i < window.speed_combo->count(); ++i)
        speeds << window.speed_combo->itemText(i);
    QCOMPARE(speeds,
             QStringList({"0.25x", "0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2.0x", "5.0x"}));
    QCOMPARE(window.speed_combo->currentText(), QString("1.0x"));
    // 55 px wide as built; the theme's combo-box rule may widen it for its padding.
    QVERIFY(window.speed_combo->width() >= 55);
    QCOMPARE(window.speed_combo->height(), 24);
    // Building the layout must not have applied a speed or a volume.
    QCOMPARE(window.session().rate(), 1.0);
    // Either there is no settings file yet or it holds no volume. The file check comes first, so
    // the file is opened only when it exists.
    QVERIFY(!QFile::exists(FileManager::get_settings_path()) ||
            !QSettings(FileManager::get_settings_path(), QSettings::IniFormat).contains("volume"));
}

void TestMediaPlayer::lays_out_the_bottom_row_in_order() {
    MediaPlayer window;
    // Positions are only meaningful once the layout has run, so the window has to be on screen
    // before anything is measured.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QWidget *> order = {window.prev_btn,      window.play_btn,      window.next_btn,
                                    window.stop_btn,      window.repeat_btn,    window.volume_btn,
                                    window.volume_slider, window.volume_label,  window.speed_combo,
                                    window.settings_btn,  window.fullscreen_btn};
    // Starts at -1 so that a first widget at x = 0 would still pass.
    int previous_right = -1;
    for (QWidget *widget : order) {
        // The widgets may have different parents, so each position is mapped to the window before
        // it is compared. right() is the last pixel inside: a 28 px button at x = 10 ends at 37,
        // and its neighbour may start at 38. Touching is allowed, overlapping is not.
        const QRect rect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        QVERIFY2(rect.left() > previous_right, qPrintable(widget->metaObject()->className()));
        previous_right = rect.right();
    }
    // The free space sits between the repeat button and the volume group.
    const int gap = window.volume_btn->mapTo(&window, QPoint(0, 0)).x() -
                    window.repeat_btn->mapTo(&window, QPoint(0, 0)).x();
    // Measured from left edge to left edge, so the repeat button's own 28 px are included: a gap
    // of 101 leaves 73 px really free.
    QVERIFY(gap > 100);
    // Without subtitles the video takes all the height above the control bar.
    QCOMPARE(window.video_container->geometry().bottom() + 1,
             window.controls_container->geometry().top());
}

void TestMediaPlayer::plays_the_command_line_file_after_start() {
    const QString file = data_file("clip.webm");
    MediaPlayer window(file);
    // Half of the start-up delay: the constructor must only have scheduled the file, not opened
    // it.
    QTest::qWait(300);
    QVERIFY(window.session().current().isEmpty()); // not before 100 + 500 ms
    QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), file, 3000);
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
}

void TestMediaPlayer::ignores_a_missing_command_line_file() {
    MediaPlayer window("/no/such/folder/film.mkv");
    // Longer than the 600 ms after which a file from the command line is opened, so an attempt to
    // open this one would have shown by now.
    QTest::qWait(1000);
    QVERIFY(window.session().current().isEmpty());
    QCOMPARE(window.session().engine()->state(), nuvra::MediaEngine::State::Stopped);
    QCOMPARE(window.windowTitle(), QString("Nuvra Media Player"));
}

void TestMediaPlayer::play_media_starts_the_file_and_names_the_window() {
    MediaPlayer window;
    const QString file = data_file("clip.webm");
    window.session().open(file);
    // The current file and the title change within open() itself, so they are compared without
    // waiting. The engine reaches Playing later, from the event loop.
    QCOMPARE(window.session().current(), file);
    QCOMPARE(window.windowTitle(), QString("clip.webm - Nuvra Media Player"));
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
    QVERIFY(window.session().is_playing());
    QVERIFY(same_icon(window.play_btn->icon(), window.pause_icon));
    QVERIFY(window.subtitle_container->isHidden());
}

void TestMediaPlayer::stop_then_play_restarts_from_the_beginning() {
    MediaPlayer window;
    window.session().set_repeat(true); // keeps the short clip going while the test looks at it
    window.session().open(data_file("clip.webm"));
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
    // Playback has to be well away from the start first, or the return to zero below would prove
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 300, 5000);

    window.session().toggle_play();
    // The session and the button switch at once, while the engine follows in its own time; only
    // the engine's state needs a wait.
    QVERIFY(!window.session().is_playing());
    QVERIFY(same_icon(window.play_btn->icon(), window.play_icon));
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Paused));

    window.session().stop();
    QVERIFY(!window.session().is_playing());
    QCOMPARE(window.progress_slider->value(), 0);
    QCOMPARE(window.time_label->text(), QString("00:00"));
    // The slider and the label are reset by stop() directly, but the engine may still report its
    // old position for a moment, so this one is polled.
    QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->position(), qint64(0), 3000);
    QCOMPARE(window.session().current(), data_file("clip.webm")); // still loaded

    window.session().toggle_play();
    QVERIFY(window.session().is_playing());
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
    // A bound and not zero, because the clip has already been running while the wait above
    // returned.
    QVERIFY(window.session().engine()->position() < 700);
}

void TestMediaPlayer::end_of_media_data() {
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("auto_playlist");
    // Without repeat, playback has to end whether the folder playlist is on or off. With repeat
    // the same clip has to start again.
    QTest::newRow("nothing to continue with") << false << true;
    QTest::newRow("playlist of one item") << false << false;
    QTest::newRow("repeat restarts the file") << true << true;
}

void TestMediaPlayer::end_of_media() {
    QFETCH(bool, repeat);
    QFETCH(bool, auto_playlist);
    MediaPlayer window;
    window.session().set_repeat(repeat);
    window.session().set_folder_playlist(auto_playlist);
    // Alone in its folder, so the folder playlist has nothing to continue with.
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.webm");
    QVERIFY(QFile::copy(data_file("clip.webm"), clip));
    // Attached before open(), so that no status change of the short clip can be missed.
    QSignalSpy status(window.session().engine(), &nuvra::MediaEngine::status_changed);
    window.session().open(clip);
    // A spy keeps one list of arguments per emission, so the search is for a list holding just
    // EndOfMedia, wherever it stands among the other reports.
    QTRY_VERIFY_WITH_TIMEOUT(
        status.contains({QVariant::fromValue(nuvra::MediaEngine::Status::EndOfMedia)}), 10000);
    if (repeat) {
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
        QVERIFY(window.session().is_playing());
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 0, 5000);
        QVERIFY(window.session().engine()->position() < 1400);
    } else {
        // Gives a wrong restart time to come through the event loop; checked at once, the test
        // could pass too early.
        QTest::qWait(200);
        QVERIFY(!window.session().is_playing());
        QVERIFY(same_icon(window.play_btn->icon(), window.play_icon));
        // Whether an engine rests in Stopped or Paused at the end is left open; it only must not
        // play.
        QVERIFY(window.session().engine()->state() != nuvra::MediaEngine::State::Playing);
    }
}

// On a busy machine the engine can report the end of the file before after the next one was
// handed over: the next one plays on, and the playlist does not move.
void TestMediaPlayer::end_of_the_file_before_is_not_the_end_of_the_next() {
    // The folder playlist is left at its default here, and b.ogg is what follows a.ogg in it. A
    // wrongly accepted end would therefore show as a changed current file.
    QTemporaryDir folder;
    const QString first = folder.filePath("a.ogg");
    const QString second = folder.filePath("b.ogg");
    QVERIFY(QFile::copy(data_file("long.ogg"), first));
    QVERIFY(QFile::copy(data_file("tone.ogg"), second));
    MediaPlayer window;
    window.session().open(first);
    // Sent by hand straight after open(), before the event loop has run, this stands for the late
    // report of an earlier file. The session has to drop it and stay on a.ogg.
    emit window.session().engine()->status_changed(nuvra::MediaEngine::Status::EndOfMedia);
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 0, 5000);
    QCOMPARE(window.session().current(), first);
    QCOMPARE(window.windowTitle(), QString("a.ogg - Nuvra Media Player"));

    // Once the engine has the file, its end is the end.
    QTRY_VERIFY_WITH_TIMEOUT(
        window.session().engine()->status() == nuvra::MediaEngine::Status::Loaded ||
            window.session().engine()->status() == nuvra::MediaEngine::Status::Buffered,
        10000);
    // The very same signal now counts, because the engine has reported this file as loaded. The
    // playlist moves on during the emit, so the next line needs no wait.
    emit window.session().engine()->status_changed(nuvra::MediaEngine::Status::EndOfMedia);
    QCOMPARE(window.session().current(), second);
}

void TestMediaPlayer::undecodable_file_reports_and_stays_usable() {
    QTemporaryDir folder;
    const QString broken = folder.filePath("noise.mp4");
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray noise(64 * 1024, '\0');
    // A fixed seed gives the same 64 KiB of noise in each run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    file.write(noise);
    file.close();

    MediaPlayer window;
    // Created before open(), so that the error box is watched for from the start, however soon it
    // appears.
    nuvra::test::ModalWatcher box(15000);
    window.session().open(broken);
    QVERIFY(box.wait(15000));
    // Leaves time for a second box to show up before they are counted.
    QTest::qWait(500);
    QCOMPARE(box.count(), 1); // one box per failure, however many reports the engine sends
    QCOMPARE(box.title(), QString("Playback Error"));
    // Only the opening sentence is compared; the text after it is left open.
    QVERIFY2(box.text().startsWith("The file could not be played. "), qPrintable(box.text()));

    // The failure must not stick: the same window takes a good file next and plays it.
    window.session().open(data_file("clip.webm"));
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
    QCOMPARE(window.windowTitle(), QString("clip.webm - Nuvra Media Player"));
}

void TestMediaPlayer::drop_makes_a_playlist_of_the_local_files() {
    MediaPlayer window;
    QMimeData data;
    // Four URLs, of which two may remain: the ftp link is not local and missing.mkv does not
    // exist. The unusable link comes first on purpose of the check that index 0 is the first
    // playable file, not the first URL.
    data.setUrls({QUrl("ftp://example.org/film.mp4"), QUrl::fromLocalFile(data_file("clip.webm")),
                  QUrl::fromLocalFile(data_file("tone.ogg")),
                  QUrl::fromLocalFile(data_file("missing.mkv"))});

    // sendEvent() hands the event to the window directly and returns when it is handled, so the
    // outcome can be read right away without a real drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // The local files that exist, in the order dropped, not the clips' folder; the first plays.
    QCOMPARE(window.session().current(), data_file("clip.webm"));
    QCOMPARE(window.session().playlist().entries(),
             (QStringList{data_file("clip.webm"), data_file("tone.ogg")}));
    QCOMPARE(window.session().playlist().index(), 0);
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
}

void TestMediaPlayer::drop_of_a_link_that_is_no_stream_does_nothing() {
    MediaPlayer window;
    QMimeData links;
    // http and https links are streams; other schemes are not played.
    links.setUrls({QUrl("ftp://example.org/film.mp4")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &links, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted()); // any URL is welcome while dragging
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &links, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QVERIFY(window.session().current().isEmpty());

    QMimeData text;
    text.setText("just words");
    QDragEnterEvent plain(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared beforehand, so an accepted event could only be the window's doing.
    plain.ignore();
    QApplication::sendEvent(&window, &plain);
    QVERIFY(!plain.isAccepted());
}

void TestMediaPlayer::close_step_writes_the_settings() {
    {
        // The inner block destroys the window before the settings are read, so the checks see what
        // a finished session leaves in the file.
        MediaPlayer window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.volume_slider->setValue(70);
        window.session().set_muted(
            !window.session().is_muted()); // the stored level is the one set before muting
        window.session().set_repeat(true);
        window.session().set_rate(1.5);
        // close() returns true only if the window accepted the close event. Both timers must be
        // stopped by then, or they would go on firing for a closed window.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QVERIFY(!window.update_timer->isActive());
        QVERIFY(!window.mouse_move_timer->isActive());
    }
    QSettings stored(FileManager::get_settings_path(), QSettings::IniFormat);
    QCOMPARE(stored.value("volume").toInt(), 70);
    QCOMPARE(stored.value("playback_speed").toDouble(), 1.5);
    QCOMPARE(stored.value("auto_repeat").toString(), QString("true"));
    // Geometry and state are opaque bytes that depend on the platform, so only their presence is
    // checked.
    QVERIFY(!stored.value("window_geometry").toByteArray().isEmpty());
    QVERIFY(stored.contains("window_state"));
}

void TestMediaPlayer::missing_images_leave_working_buttons() {
    // Neither the base folder nor the working folder holds any image.
    QTemporaryDir empty_base;
    const QString working_folder = QDir::currentPath();
    QDir::setCurrent(empty_base.path());
    // Playing is what the engine says: a fake one plays without a file.
    MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>(), QStringList(),
                       empty_base.path());
    // The working folder belongs to the whole process. It is put back before the first check,
    // because a failing QVERIFY leaves the function at once and later tests would run in a deleted
    // folder.
    QDir::setCurrent(working_folder);
    for (const QIcon *icon : {&window.play_icon, &window.pause_icon, &window.stop_icon,
                              &window.fullscreen_exit_icon, &window.volume_mute_icon}) {
        QVERIFY(icon->isNull());
    }
    QVERIFY(window.play_btn->icon().isNull());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Real clicks rather than session calls, to show that buttons without a picture still reach
    // the session.
    QTest::mouseClick(window.play_btn, Qt::LeftButton);
    QVERIFY(window.session().is_playing());
    QTest::mouseClick(window.volume_btn, Qt::LeftButton);
    QVERIFY(window.session().is_muted());
    QCOMPARE(window.volume_label->text(), QString("0%"));
    QTest::mouseClick(window.repeat_btn, Qt::LeftButton);
    QVERIFY(window.session().repeat());
}

void TestMediaPlayer::image_beside_the_executable_is_a_fallback() {
    QTemporaryDir base;
    // QFile::copy() does not create folders, so images has to exist before stop.png is copied into
    // it.
    QVERIFY(QDir(base.path()).mkpath("images"));
    const QString images = QDir(MediaPlayer::get_app_base_path()).filePath("images/");
    QVERIFY(QFile::copy(images + "play.png", base.filePath("play.png")));
    QVERIFY(QFile::copy(images + "stop.png", base.filePath("images/stop.png")));
    // The empty file name leaves nothing to open. play.png lies in the base folder itself and
    // stop.png in its images folder, and both must be found; the pause image is in neither place,
    // so its icon stays null.
    MediaPlayer window(QString(), base.path());
    QVERIFY(!window.play_icon.isNull());
    QVERIFY(!window.stop_icon.isNull());
    QVERIFY(window.pause_icon.isNull());
    QVERIFY(same_icon(window.play_btn->icon(), window.play_icon));
}

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included here,
// after the class, for its meta-object to be built.
NUVRA_TEST_MAIN(TestMediaPlayer)
#include "tst_media_player.moc"
