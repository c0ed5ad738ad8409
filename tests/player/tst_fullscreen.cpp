// Fullscreen, the control bar and cursor that hide themselves in it, and the pointer poll that
// brings them back.

#include "test_support.h"

#include "fake_engine.h"
#include "player/media_player.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// The pointer position the window's poll sees.
QPoint fake_pointer;
QPoint read_fake_pointer() {
    return fake_pointer;
}

bool same_icon(const QIcon &a, const QIcon &b) {
    return a.cacheKey() == b.cacheKey();
}

bool controls_shown(const MediaPlayer &window) {
    return !window.controls_container->isHidden() && window.controls_visible &&
           !window.controls_hidden;
}

bool controls_auto_hidden(const MediaPlayer &window) {
    return window.controls_container->isHidden() && !window.controls_visible &&
           window.controls_hidden;
}

bool timer_runs(const QTimer *timer, int interval) {
    return timer->isActive() && timer->interval() == interval;
}

void set_playing(MediaPlayer &window, bool playing) {
    using State = nuvra::MediaEngine::State;
    nuvra::test::fake(window.session().engine())
        .report_state(playing ? State::Playing : State::Paused);
}

// A shown window whose poll reads the fake pointer, with a menu bar to hide and show.
std::unique_ptr<MediaPlayer> make_window() {
    // Playing is what the engine says: a fake one lets the test say it.
    auto window = std::make_unique<MediaPlayer>(std::make_unique<nuvra::test::FakeEngine>());
    window->global_pointer_pos = &read_fake_pointer;
    if (!window->menuWidget())
        window->setMenuBar(new QMenuBar);
    window->show();
    return window;
}

// Fullscreen while playing with the bar hidden by the auto-hide and the cursor blank.
void hide_everything(MediaPlayer &window) {
    set_playing(window, true);
    window.enter_fullscreen();
    window.hide_controls();
    window.hide_mouse_cursor();
}

void send_enter(QWidget *widget) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &event);
}

void send_leave(QWidget *widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestFullscreen : public QObject {
    Q_OBJECT

private slots:
    void init() {
        nuvra::test::home().wipe();
        fake_pointer = QPoint(400, 300);
    }

    void enter_and_exit_while_paused();
    void auto_hide_timeline_while_playing();
    void movement_poll();
    void hide_controls_conditions_data();
    void hide_controls_conditions();
    void c_key_toggles_only_in_fullscreen_while_playing();
    void control_bar_enter_and_leave();
    void window_enter_and_leave();
    void exit_restores_a_maximised_window();
    void subtitle_band_rule_data();
    void subtitle_band_rule();
    void playback_state_drives_the_cursor_data();
    void playback_state_drives_the_cursor();
};

void TestFullscreen::enter_and_exit_while_paused() {
    auto window = make_window();
    QWidget *menu = window->menuWidget();

    // Leftovers from before must not survive the switch.
    window->is_mouse_in_controls = true;
    window->last_mouse_pos = QPoint(1, 1);
    window->is_dragging = true;
    window->drag_start_pos = QPointF(3, 4);
    window->is_double_click = true;
    window->single_click_timer->start(300);
    window->mouse_timer->start(3000);
    window->mouse_hide_timer->start(3000);

    window->toggle_fullscreen();
    QVERIFY(window->isFullScreen());
    QVERIFY(menu->isHidden());
    QVERIFY(same_icon(window->fullscreen_btn->icon(), window->fullscreen_exit_icon));
    QVERIFY(!window->is_mouse_in_controls);
    QVERIFY(!window->last_mouse_pos);
    QVERIFY(!window->is_dragging);
    QVERIFY(!window->drag_start_pos);
    QVERIFY(!window->is_double_click);
    QVERIFY(!window->single_click_timer->isActive());
    QVERIFY(controls_shown(*window));
    QVERIFY(window->cursor_visible);

    // Paused: nothing counts down, not even after the deferred start of the auto-hide.
    QVERIFY(!window->mouse_timer->isActive());
    QVERIFY(!window->mouse_hide_timer->isActive());
    QTest::qWait(2300);
    QVERIFY(!window->mouse_timer->isActive());
    QVERIFY(!window->mouse_hide_timer->isActive());
    QVERIFY(controls_shown(*window));

    window->mouse_move_timer->stop();
    window->single_click_timer->start(300);
    window->toggle_fullscreen();
    QVERIFY(!window->isFullScreen());
    QVERIFY(!menu->isHidden());
    QVERIFY(same_icon(window->fullscreen_btn->icon(), window->fullscreen_icon));
    QVERIFY(!window->single_click_timer->isActive());
    // With the bar shown there is no movement to wait for.
    QVERIFY(!window->mouse_move_timer->isActive());
    QVERIFY(controls_shown(*window));
}

void TestFullscreen::auto_hide_timeline_while_playing() {
    auto window = make_window();
    set_playing(*window, true);
    QElapsedTimer clock;
    clock.start();
    window->enter_fullscreen();

    // At once: bar shown, cursor shown, the cursor's 3000 ms running, the bar's not yet.
    QVERIFY(controls_shown(*window));
    QVERIFY(timer_runs(window->mouse_hide_timer, 3000));
    QVERIFY(!window->mouse_timer->isActive());

    // About 2000 ms later both start their 3000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(window->mouse_timer->isActive(), 3000);
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 1850, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(window->mouse_timer->interval(), 3000);
    QVERIFY(window->mouse_hide_timer->remainingTime() > 2000); // restarted, not the first one

    // About 5000 ms in, the bar hides and the cursor blanks.
    QTRY_VERIFY_WITH_TIMEOUT(controls_auto_hidden(*window), 4000);
    QVERIFY2(clock.elapsed() >= 4700, qPrintable(QString::number(clock.elapsed())));
    // Only now does the pointer poll run.
    QVERIFY(timer_runs(window->mouse_move_timer, 200));
    QTRY_VERIFY_WITH_TIMEOUT(!window->cursor_visible, 2000);
    QCOMPARE(window->cursor().shape(), Qt::BlankCursor);
    QVERIFY(window->isFullScreen());

    // A movement brings both back at the poll's next look (600 ms; slack for a loaded machine).
    fake_pointer += QPoint(40, 0);
    QTRY_VERIFY_WITH_TIMEOUT(controls_shown(*window), 1500);
    QVERIFY(window->cursor_visible);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(timer_runs(window->mouse_timer, 3000));
    QVERIFY(timer_runs(window->mouse_hide_timer, 3000));
    QVERIFY(!window->mouse_move_timer->isActive());
}

void TestFullscreen::movement_poll() {
    auto window = make_window();
    window->mouse_move_timer->stop();
    hide_everything(*window);
    QVERIFY(controls_auto_hidden(*window));
    window->mouse_move_count = 0;
    window->last_mouse_pos.reset();

    // Only every third tick looks; an empty last position counts as a movement.
    window->check_mouse_position();
    window->check_mouse_position();
    QVERIFY(controls_auto_hidden(*window));
    window->check_mouse_position();
    QVERIFY(controls_shown(*window));
    QVERIFY(window->cursor_visible);
    QCOMPARE(window->last_mouse_pos, std::optional<QPoint>(fake_pointer));
    QVERIFY(timer_runs(window->mouse_timer, 3000));
    QVERIFY(timer_runs(window->mouse_hide_timer, 3000));

    // A movement while the bar is shown only stores the position.
    window->mouse_timer->stop();
    window->mouse_hide_timer->stop();
    fake_pointer += QPoint(0, 25);
    for (int i = 0; i < 3; ++i)
        window->check_mouse_position();
    QCOMPARE(window->last_mouse_pos, std::optional<QPoint>(fake_pointer));
    QVERIFY(!window->mouse_timer->isActive());
    QVERIFY(!window->mouse_hide_timer->isActive());

    // A still pointer brings nothing back.
    window->hide_controls();
    for (int i = 0; i < 6; ++i)
        window->check_mouse_position();
    QVERIFY(controls_auto_hidden(*window));

    // Over the bar the cursor timer is left alone.
    window->is_mouse_in_controls = true;
    fake_pointer += QPoint(5, 5);
    for (int i = 0; i < 3; ++i)
        window->check_mouse_position();
    QVERIFY(controls_shown(*window));
    QVERIFY(!window->mouse_timer->isActive());
    QVERIFY(!window->mouse_hide_timer->isActive());
}

void TestFullscreen::hide_controls_conditions_data() {
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("over_bar");
    QTest::addColumn<bool>("hides");
    QTest::newRow("fullscreen, playing, pointer off the bar") << true << true << false << true;
    QTest::newRow("not fullscreen") << false << true << false << false;
    QTest::newRow("paused") << true << false << false << false;
    QTest::newRow("pointer over the bar") << true << true << true << false;
}

void TestFullscreen::hide_controls_conditions() {
    QFETCH(bool, fullscreen);
    QFETCH(bool, playing);
    QFETCH(bool, over_bar);
    QFETCH(bool, hides);
    auto window = make_window();
    if (fullscreen)
        window->enter_fullscreen();
    set_playing(*window, playing);
    window->is_mouse_in_controls = over_bar;
    window->mouse_timer->start(3000);

    window->hide_controls();
    QCOMPARE(controls_auto_hidden(*window), hides);
    QCOMPARE(controls_shown(*window), !hides);
    QCOMPARE(window->mouse_timer->isActive(), !hides);

    // Hiding the cursor asks for fullscreen and play only.
    window->hide_mouse_cursor();
    QCOMPARE(window->cursor_visible, !(fullscreen && playing));
}

void TestFullscreen::c_key_toggles_only_in_fullscreen_while_playing() {
    auto window = make_window();
    set_playing(*window, true);
    window->toggle_controls();
    QVERIFY(controls_shown(*window));

    window->enter_fullscreen();
    window->toggle_controls();
    QVERIFY(controls_auto_hidden(*window));
    QVERIFY(!window->mouse_timer->isActive());
    window->toggle_controls();
    QVERIFY(controls_shown(*window));
    QVERIFY(timer_runs(window->mouse_timer, 3000));
}

void TestFullscreen::control_bar_enter_and_leave() {
    auto window = make_window();
    window->mouse_move_timer->stop();
    hide_everything(*window);
    window->mouse_timer->start(3000);
    window->mouse_hide_timer->start(3000);

    // Over the bar both stay up for good, whatever plays.
    send_enter(window->controls_container);
    QVERIFY(window->is_mouse_in_controls);
    QVERIFY(controls_shown(*window));
    QVERIFY(window->cursor_visible);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!window->mouse_timer->isActive());
    QVERIFY(!window->mouse_hide_timer->isActive());

    // Leaving it in fullscreen while playing: the bar goes after 1000 ms, the cursor after 3000.
    send_leave(window->controls_container);
    QVERIFY(!window->is_mouse_in_controls);
    QVERIFY(timer_runs(window->mouse_timer, 1000));
    QVERIFY(timer_runs(window->mouse_hide_timer, 3000));
    QTRY_VERIFY_WITH_TIMEOUT(controls_auto_hidden(*window), 2500);

    // Entering while paused still stops both; leaving while paused starts nothing.
    set_playing(*window, false);
    send_enter(window->controls_container);
    QVERIFY(controls_shown(*window));
    send_leave(window->controls_container);
    QVERIFY(!window->mouse_timer->isActive());
    QVERIFY(!window->mouse_hide_timer->isActive());
}

void TestFullscreen::window_enter_and_leave() {
    auto window = make_window();
    window->mouse_move_timer->stop();
    hide_everything(*window);
    window->mouse_hide_timer->stop();

    send_enter(window.get());
    QVERIFY(controls_shown(*window));
    QVERIFY(timer_runs(window->mouse_timer, 3000));

    send_leave(window.get());
    QVERIFY(timer_runs(window->mouse_timer, 1000));
    QVERIFY(!window->mouse_hide_timer->isActive());

    // In a normal window leaving starts nothing.
    window->exit_fullscreen();
    send_leave(window.get());
    QVERIFY(!window->mouse_timer->isActive());
}

void TestFullscreen::exit_restores_a_maximised_window() {
    auto window = make_window();
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    window->menuWidget()->hide();
    window->mouse_move_timer->stop();

    window->exit_fullscreen();
    QTRY_VERIFY(!window->isMaximized());
    QVERIFY(!window->isFullScreen());
    QVERIFY(!window->menuWidget()->isHidden());
    QVERIFY(!window->mouse_move_timer->isActive());
    QVERIFY(controls_shown(*window));
}

void TestFullscreen::subtitle_band_rule_data() {
    QTest::addColumn<bool>("has_subtitles");
    QTest::addColumn<bool>("hidden_by_hand");
    QTest::addColumn<bool>("shown_before");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no subtitles, band left shown") << false << false << true << false;
    QTest::newRow("no subtitles") << false << false << false << false;
    QTest::newRow("subtitles") << true << false << false << true;
    QTest::newRow("subtitles hidden by hand") << true << true << true << false;
}

void TestFullscreen::subtitle_band_rule() {
    QFETCH(bool, has_subtitles);
    QFETCH(bool, hidden_by_hand);
    QFETCH(bool, shown_before);
    QFETCH(bool, shown);
    auto window = make_window();
    window->has_subtitles = has_subtitles;
    window->subtitles_manually_hidden = hidden_by_hand;

    window->subtitle_container->setVisible(shown_before);
    window->enter_fullscreen();
    QCOMPARE(!window->subtitle_container->isHidden(), shown);

    window->subtitle_container->setVisible(shown_before);
    window->exit_fullscreen();
    QCOMPARE(!window->subtitle_container->isHidden(), shown);
}

void TestFullscreen::playback_state_drives_the_cursor_data() {
    QTest::addColumn<bool>("keep_awake");
    QTest::newRow("keeping the display awake") << true;
    QTest::newRow("not keeping it awake") << false;
}

void TestFullscreen::playback_state_drives_the_cursor() {
    QFETCH(bool, keep_awake);
    auto window = make_window();
    window->session().set_keep_awake(keep_awake);
    hide_everything(*window);
    window->mouse_hide_timer->stop();

    // A pause brings the cursor back only when the display is kept awake; the bar stays hidden.
    set_playing(*window, false);
    QCOMPARE(window->cursor_visible, keep_awake);
    QVERIFY(controls_auto_hidden(*window));
    QVERIFY(!window->mouse_hide_timer->isActive());

    set_playing(*window, true);
    QCOMPARE(window->mouse_hide_timer->isActive(), keep_awake);
    QVERIFY(controls_auto_hidden(*window));
}

NUVRA_TEST_MAIN(TestFullscreen)
#include "tst_fullscreen.moc"
