// Mouse gestures on the video: the delayed single click, the double click, the drag seek and its
// on-screen message.

#include "test_support.h"

#include "fake_engine.h"

#include "player/media_player.h"
#include "widgets/video_view.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

#include <memory>

using nuvra::test::data_file;

namespace {

// Measured from the video widget's own corner. The offsets in the rows are added to it, so the
// offset of -400 ends at x = -100, outside the widget.
const QPoint press_point(300, 150);

// With no engine given, the window builds its own, which the tests that load a clip use; the
// others can pass a FakeEngine. The result is null if the window is not exposed in time, so
// callers check it before touching any member.
std::unique_ptr<MediaPlayer> make_window(std::unique_ptr<nuvra::MediaEngine> engine = nullptr) {
    auto window =
        engine ? std::make_unique<MediaPlayer>(std::move(engine)) : std::make_unique<MediaPlayer>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// Loads the clip into the engine without starting it, so seeks have a duration to work with.
bool load_clip(MediaPlayer &window) {
    // The duration arrives some time after open() returns, so the wait below polls for it. Without
    // a known duration, the expected end position of a forward seek would be meaningless.
    window.session().engine()->open(QUrl::fromLocalFile(data_file("clip.webm")));
    return QTest::qWaitFor([&] { return window.session().engine()->duration() > 0; }, 10000);
}

// Only a press and a release are sent, with no move between them, so the outcome rests on the two
// end points alone. With equal points this is a plain click.
void drag(MediaPlayer &window, QPoint from, QPoint to) {
    QTest::mousePress(window.video_widget, Qt::LeftButton, {}, from);
    QTest::mouseRelease(window.video_widget, Qt::LeftButton, {}, to);
}

// The label pointer is null while no message is up; that case gives an empty string instead of a
// crash.
QString message_text(const MediaPlayer &window) {
    return window.temp_seek_label ? window.temp_seek_label->text() : QString();
}

} // namespace

// The tests send mouse events straight to the video widget and then read the window's timers,
// flags and label. A click acts only after a 300 ms delay, so a test that expects no click to act
// waits longer than that, usually 400 ms, before it compares the playing state with the one noted
// at the start.
class TestGestures : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so settings saved by one
    // window do not reach the next.
    void init() { nuvra::test::home().wipe(); }

    void release_is_a_click_or_a_seek_data();
    void release_is_a_click_or_a_seek();
    void drag_seeks_within_the_media();
    void double_click_toggles_fullscreen_without_playing();
    void press_brings_back_bar_and_cursor();
    void held_press_takes_over_the_pending_click();
    void resize_cancels_a_pending_click();
    void seek_message_texts_data();
    void seek_message_texts();
    void message_label_is_centred_and_styled();
    void long_message_widens_the_box();
    void overlapping_messages_go_with_the_first();
};

// The rows pin the threshold from both sides: 50 pixels sideways is still a click, 51 is a seek.
// The vertical row moves 120 pixels down but only 30 across, and stays a click.
void TestGestures::release_is_a_click_or_a_seek_data() {
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("seek"); // 0: a click; 1 forward; -1 backward
    QTest::newRow("still") << QPoint(0, 0) << 0;
    QTest::newRow("50 right is a click") << QPoint(50, 0) << 0;
    QTest::newRow("50 left is a click") << QPoint(-50, 0) << 0;
    QTest::newRow("mostly vertical") << QPoint(30, 120) << 0;
    QTest::newRow("51 right") << QPoint(51, 0) << 1;
    QTest::newRow("51 left") << QPoint(-51, 10) << -1;
    QTest::newRow("ending outside the video") << QPoint(-400, 0) << -1;
}

void TestGestures::release_is_a_click_or_a_seek() {
    QFETCH(QPoint, offset);
    QFETCH(int, seek);
    auto window = make_window();
    QVERIFY(window);
    QVERIFY(load_clip(*window));
    // Starting at 700 ms, away from both ends, makes a seek in either direction visible as a
    // change of position.
    window->session().engine()->seek(700);
    QTRY_COMPARE(window->session().engine()->position(), qint64(700));
    const bool was_playing = window->session().is_playing();

    drag(*window, press_point, press_point + offset);
    // The release must clear the drag state whichever way it is read, or the next press would
    // start from stale data.
    QVERIFY(!window->is_dragging);
    QVERIFY(!window->drag_start_pos);

    // For a click the state is compared twice: unchanged right after the release, while the timer
    // runs, then toggled once it has fired.
    if (seek == 0) {
        QVERIFY(window->single_click_timer->isActive());
        QCOMPARE(window->single_click_timer->interval(), 300);
        QVERIFY(!window->temp_seek_label);
        QCOMPARE(window->session().is_playing(), was_playing);
        QTRY_COMPARE_WITH_TIMEOUT(window->session().is_playing(), !was_playing, 1000);
        return;
    }
    QVERIFY(!window->single_click_timer->isActive());
    // The step is larger than what lies on either side of 700 ms, so the target is clamped:
    // forward lands on the duration, backward on 0.
    const qint64 expected = seek > 0 ? window->session().engine()->duration() : 0;
    QTRY_COMPARE(window->session().engine()->position(), expected);
    QCOMPARE(message_text(*window),
             QString::fromUtf8(seek > 0 ? "\u27A1\uFE0F \u23E9 Forward 10s"
                                        : "\u2B05\uFE0F \u23EA Backward 10s"));
    // Longer than the 300 ms click delay, so a click wrongly left pending by the seek would have
    // toggled playback by now.
    QTest::qWait(400);
    QCOMPARE(window->session().is_playing(), was_playing);
}

void TestGestures::drag_seeks_within_the_media() {
    auto window = make_window();
    QVERIFY(window);
    QVERIFY(load_clip(*window));
    // A step small enough to stay inside the clip, so no clamping hides the sum: 0 + 400 = 400,
    // 400 + 400 = 800, 800 - 400 = 400. Each position is awaited before the next drag, which
    // starts from it.
    window->seek_amount = 400;

    drag(*window, press_point, press_point + QPoint(80, 0));
    QTRY_COMPARE(window->session().engine()->position(), qint64(400));
    drag(*window, press_point, press_point + QPoint(80, 0));
    QTRY_COMPARE(window->session().engine()->position(), qint64(800));
    drag(*window, press_point, press_point - QPoint(80, 0));
    QTRY_COMPARE(window->session().engine()->position(), qint64(400));
}

void TestGestures::double_click_toggles_fullscreen_without_playing() {
    auto window = make_window();
    QVERIFY(window);
    const bool was_playing = window->session().is_playing();

    QTest::mouseDClick(window->video_widget, Qt::LeftButton, {}, press_point);
    QTRY_VERIFY(window->isFullScreen());
    QVERIFY(!window->single_click_timer->isActive());
    QVERIFY(!window->is_double_click);
    // Outlasts the click delay: the double click must not also count as a single click and toggle
    // playback.
    QTest::qWait(400);
    QCOMPARE(window->session().is_playing(), was_playing);

    QTest::mouseDClick(window->video_widget, Qt::LeftButton, {}, press_point);
    QTRY_VERIFY(!window->isFullScreen());
    QTest::qWait(400);
    QCOMPARE(window->session().is_playing(), was_playing);
}

void TestGestures::press_brings_back_bar_and_cursor() {
    auto window = make_window(std::make_unique<nuvra::test::FakeEngine>());
    QVERIFY(window);
    window->mouse_move_timer->stop();
    nuvra::test::fake(window->session().engine())
        .report_state(true ? nuvra::MediaEngine::State::Playing
                           : nuvra::MediaEngine::State::Paused);
    window->enter_fullscreen();
    window->hide_controls();
    window->hide_mouse_cursor();
    // Stopped here so that finding it active further down can only be the work of the left press.
    window->mouse_hide_timer->stop();
    QVERIFY(window->controls_container->isHidden());
    QVERIFY(!window->cursor_visible);

    // The right button belongs to the context menu.
    QTest::mousePress(window->video_widget, Qt::RightButton, {}, press_point);
    QVERIFY(!window->is_dragging);
    QVERIFY(window->controls_container->isHidden());
    QTest::mouseRelease(window->video_widget, Qt::RightButton, {}, press_point);

    QTest::mousePress(window->video_widget, Qt::LeftButton, {}, press_point);
    QVERIFY(window->is_dragging);
    QCOMPARE(window->drag_start_pos, std::optional<QPointF>(QPointF(press_point)));
    QVERIFY(!window->controls_container->isHidden());
    QVERIFY(window->cursor_visible);
    QVERIFY(window->mouse_timer->isActive());
    QCOMPARE(window->mouse_timer->interval(), 3000);
    QVERIFY(window->mouse_hide_timer->isActive());
    QCOMPARE(window->mouse_hide_timer->interval(), 3000);
    QTest::mouseRelease(window->video_widget, Qt::LeftButton, {}, press_point);
    // The release at the press point has started the click delay; stopping it keeps the click from
    // acting after the checks.
    window->single_click_timer->stop();
}

void TestGestures::held_press_takes_over_the_pending_click() {
    auto window = make_window(std::make_unique<nuvra::test::FakeEngine>());
    QVERIFY(window);
    const bool was_playing = window->session().is_playing();

    drag(*window, press_point, press_point);
    QTest::mousePress(window->video_widget, Qt::LeftButton, {}, press_point);
    // The button stays down past the 300 ms of the first click. Had the second press left that
    // timer running, playback would have toggled by now.
    QTest::qWait(450);
    QCOMPARE(window->session().is_playing(), was_playing);

    // Its own release starts a fresh 300 ms and the click acts once.
    QTest::mouseRelease(window->video_widget, Qt::LeftButton, {}, press_point);
    QVERIFY(window->single_click_timer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(window->session().is_playing(), !was_playing, 1000);
    // Leaves time for a second toggle, which would put the state back to was_playing and fail the
    // comparison below.
    QTest::qWait(400);
    QCOMPARE(window->session().is_playing(), !was_playing);
}

void TestGestures::resize_cancels_a_pending_click() {
    auto window = make_window(std::make_unique<nuvra::test::FakeEngine>());
    QVERIFY(window);
    const bool was_playing = window->session().is_playing();

    drag(*window, press_point, press_point);
    QVERIFY(window->single_click_timer->isActive());
    window->resize(window->width() + 40, window->height() + 20);
    QTRY_VERIFY(!window->single_click_timer->isActive());
    QTest::qWait(400);
    QCOMPARE(window->session().is_playing(), was_playing);
}

void TestGestures::seek_message_texts_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("text");
    const QString forward = QString::fromUtf8("\u27A1\uFE0F \u23E9 Forward 10s");
    const QString backward = QString::fromUtf8("\u2B05\uFE0F \u23EA Backward 10s");
    QTest::newRow("English forward") << "English"
                                     << "forward" << forward;
    QTest::newRow("English backward") << "English"
                                      << "backward" << backward;
    // Only the exact word "forward" selects the forward text; the capital letter here is enough to
    // get the backward one.
    QTest::newRow("anything else is backward") << "English"
                                               << "Forward" << backward;
    QTest::newRow("French has its own")
        << "French"
        << "forward" << QString::fromUtf8("\u27A1\uFE0F \u23E9 Avance de 10 s");
    QTest::newRow("Arabic forward")
        << "Arabic"
        << "forward"
        << QString::fromUtf8("\u27A1\uFE0F \u23E9 \u062A\u0642\u062F\u0645 10 "
                             "\u062B\u0627\u0646\u064A\u0629");
    QTest::newRow("Arabic backward")
        << "Arabic"
        << "backward"
        << QString::fromUtf8("\u2B05\uFE0F \u23EA \u062A\u0631\u0627\u062C\u0639 10 "
                             "\u062B\u0627\u0646\u064A\u0629");
    // The language name is matched with its case as well, and a name that does not match falls
    // back to English.
    QTest::newRow("arabic in lower case is not Arabic") << "arabic"
                                                        << "forward" << forward;
}

void TestGestures::seek_message_texts() {
    QFETCH(QString, language);
    QFETCH(QString, direction);
    QFETCH(QString, text);
    // The window is not shown: the label's text is set without it, and the text is all that is
    // compared.
    MediaPlayer window;
    window.language = language;
    window.show_seek_message(direction);
    QCOMPARE(message_text(window), text);
}

void TestGestures::message_label_is_centred_and_styled() {
    auto window = make_window();
    QVERIFY(window);
    window->show_temporary_message("hello");
    QLabel *label = window->temp_seek_label;
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), window->video_widget);
    QVERIFY(label->isVisible());
    QCOMPARE(label->size(), QSize(220, 60));
    // A small window of its own, so that it shows above the picture, centred on the video.
    const QPoint centred = window->video_widget->mapToGlobal(QPoint(
        (window->video_widget->width() - 220) / 2, (window->video_widget->height() - 60) / 2));
    QCOMPARE(label->pos(), centred);
    // Either mechanism will do, as long as the box lets mouse events through to what lies under
    // it.
    QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents) ||
            label->windowFlags().testFlag(Qt::WindowTransparentForInput));
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    const QString style = label->styleSheet();
    for (const char *rule :
         {"rgba(0, 0, 0, 180)", "color: white", "font-size: 16px", "font-weight: bold",
          "padding: 10px 20px", "border-radius: 10px", "border: 2px solid #3498db"})
        QVERIFY2(style.contains(rule), rule);
    // Nothing follows the video widget's later size.
    window->resize(window->width() + 100, window->height());
    // Gives the resize time to be handled, so that an unchanged position means the label stayed
    // put and not that the event was still queued.
    QTest::qWait(50);
    QCOMPARE(label->pos(), centred);
}

void TestGestures::long_message_widens_the_box() {
    auto window = make_window();
    QVERIFY(window);
    window->show_temporary_message("Einzelbildschritt nicht verf\u00fcgbar");
    QLabel *label = window->temp_seek_label;
    QVERIFY(label);
    // 220 is the width a short message gets; a longer text widens the box to at least its size
    // hint, while the height stays 60.
    QVERIFY2(label->width() > 220, qPrintable(QString::number(label->width())));
    QVERIFY(label->width() >= label->sizeHint().width());
    QCOMPARE(label->height(), 60);
    // Centring uses the widened box: with a video 800 pixels wide and a box of 300, the box would
    // start 250 pixels from the video's left edge.
    QCOMPARE(label->pos().x(), window->video_widget->mapToGlobal(QPoint(0, 0)).x() +
                                   (window->video_widget->width() - label->width()) / 2);
}

void TestGestures::overlapping_messages_go_with_the_first() {
    auto window = make_window();
    QVERIFY(window);
    window->show_seek_message("forward");
    // A QPointer turns null when its label is destroyed, which lets the test see the deletion
    // without touching a dead object.
    QPointer<QLabel> first = window->temp_seek_label;
    // The second message comes 1000 ms into the first one's 2000, so about 1000 ms remain. The
    // 1500 ms limit below lies between that and the 2000 ms the second would last by itself, so
    // the test passes only if the first one's timeout removes it.
    QTest::qWait(1000);
    window->show_seek_message("backward");
    QPointer<QLabel> second = window->temp_seek_label;
    QVERIFY(second != first);
    QTRY_VERIFY(!first);

    // The first message's 2000 ms take the second one with them.
    QTRY_VERIFY_WITH_TIMEOUT(!window->temp_seek_label, 1500);
    QTRY_VERIFY(!second);
}

NUVRA_TEST_MAIN(TestGestures)
#include "tst_gestures.moc"
