// The window's twenty-five keyboard shortcuts, sent as key presses to the shown, active window.

#include "test_support.h"

#include "fake_engine.h"

#include "dialogs/jump_to_time_dialog.h"
#include "player/media_player.h"
#include "widgets/clickable_slider.h"
#include "widgets/seek_bar_marks.h"
#include "widgets/video_view.h"
#include "widgets/volume_slider.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>
#include <functional>
#include <iterator>

using nuvra::test::data_file;

namespace {

// Runs the event loop until the engine reports `state` and returns false on timeout, so callers
// wrap it in QVERIFY. The engine changes state some time after the session is told to play or
// pause, which is why the tests check the session at once and the engine through this wait.
bool wait_for_state(MediaPlayer &window, nuvra::MediaEngine::State state, int timeout = 10000) {
    return QTest::qWaitFor([&] { return window.session().engine()->state() == state; }, timeout);
}

// The on-screen message now shown, empty when none.
QString message(const MediaPlayer &window) {
    // The label pointer may be null, and that reads as no message.
    return window.temp_seek_label ? window.temp_seek_label->text() : QString();
}

// QIcon has no equality operator. Copies of one icon share a cache key, while two icons built
// separately differ even when they show the same picture, so this asks whether the button holds
// that very icon.
bool same_icon(const QIcon &a, const QIcon &b) {
    return a.cacheKey() == b.cacheKey();
}

// Presses `keys` where the user's key press would go: the focused widget of the active window.
void press(QWidget &window, const QString &keys) {
    // With no focused widget the keys go to the window itself. The events are delivered before
    // this returns, so the direct effects of a shortcut can be checked on the next line.
    QWidget *target = QApplication::focusWidget();
    QTest::keySequence(target ? target : &window, QKeySequence(keys));
}

// Closes every modal window that opens while it lives (message boxes with their default button,
// dialogs by rejecting them) and records their titles; `on_open` runs first for each.
class ModalCloser : public QObject {
public:
    // A modal dialog's exec() runs its own event loop, and the timer keeps firing inside it. The
    // closer must therefore exist before the call that opens the dialog, because that call does
    // not return until the dialog is closed. After `timeout_ms` the polling stops and nothing is
    // closed any more.
    explicit ModalCloser(int timeout_ms = 10000) {
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, &ModalCloser::poll);
        timer.start();
        QTimer::singleShot(timeout_ms, &timer, &QTimer::stop);
    }
    // Called while the widget is still open and modal, so it can press keys against it. Set it
    // before the dialog opens.
    std::function<void(QWidget *)> on_open;
    QStringList titles;

private:
    void poll() {
        QWidget *widget = QApplication::activeModalWidget();
        if (!widget)
            return;
        titles << widget->windowTitle();
        if (on_open)
            on_open(widget);
        // QMessageBox is itself a QDialog, so it has to be tested first; otherwise boxes would be
        // rejected instead of answered with a button. A box without a default button gets the
        // first of its buttons.
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            QAbstractButton *button = box->defaultButton();
            (button ? button : box->buttons().value(0))->click();
        } else if (auto *dialog = qobject_cast<QDialog *>(widget)) {
            // Rejecting makes the dialog's exec() return as if the user had cancelled, so the code
            // that opened it carries on with no choice made.
            dialog->reject();
        } else {
            widget->close();
        }
    }
    QTimer timer;
};

// One entry of the table below, its keys in the text form QKeySequence parses. The order test
// compares entries by position and the modal test presses them one after another, so a new window
// shortcut needs an entry at the matching place.
struct Binding {
    const char *keys;
};

// The table of bindings, in the order they are made.
const Binding bindings[] = {
    {"Space"},
    {"M"},
    {"R"},
    {"Up"},
    {"Down"},
    {"Right"},
    {"Left"},
    {"Ctrl+Right"},
    {"Ctrl+Left"},
    {"Ctrl+S"},
    {"S"},
    {"Ctrl+O"},
    {"Ctrl+Shift+T"},
    {"Esc"},
    {"C"},
    {"F11"},
    {"Ctrl+Q"},
    {"Ctrl+W"},
    {"Ctrl+P"},
    {"Ctrl+Up"},
    {"Ctrl+Down"},
    {"Ctrl+Shift+P"},
    {"Ctrl+I"},
    {"Ctrl+J"},
    {"Ctrl+H"},
    {"Z"},
    {"X"},
    {"Shift+Z"},
    {"Ctrl+U"},
    {"L"},
    {"Ctrl+Shift+S"},
    {"Ctrl++"},
    {"Ctrl+-"},
    {"PgDown"},
    {"PgUp"},
    {"."},
    {","},
    {"Ctrl+E"},
    {"Ctrl+Shift+E"},
    {"A"},
    {"Shift+A"},
    {"Alt++"},
    {"Alt+-"},
    {"Alt+Backspace"},
    {"Ctrl+R"},
    {"Shift+R"},
    {"G"},
    {"F"},
    {"Ctrl+Shift+R"},
};

} // namespace

// Checks the shortcuts in three ways: the window's actions match the table, single keys have their
// effect on a real engine, and an open modal dialog keeps them from the window.
class TestShortcuts : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and again for each data row, so a volume or
    // repeat setting changed by one row does not become the start of the next. The expected
    // volumes count on a start at 50.
    void init() { nuvra::test::home().wipe(); }

    void binds_the_window_actions_in_order();
    void keys_reach_their_operations_data();
    void keys_reach_their_operations();
    void modal_dialog_blocks_every_shortcut();
};

// Needs neither a shown window nor a file: it only reads the actions. Those without a shortcut are
// skipped and may stand anywhere in the list.
void TestShortcuts::binds_the_window_actions_in_order() {
    MediaPlayer window;
    QList<QAction *> shortcut_actions;
    for (QAction *action : window.actions()) {
        if (!action->shortcut().isEmpty())
            shortcut_actions << action;
    }
    // Comes before the loop because a failed QCOMPARE leaves the function, so `at(i)` below cannot
    // run past the end of a shorter list.
    QCOMPARE(shortcut_actions.size(), int(std::size(bindings)));
    for (int i = 0; i < int(std::size(bindings)); ++i) {
        const Binding &binding = bindings[i];
        QAction *action = shortcut_actions.at(i);
        QCOMPARE(action->shortcut(), QKeySequence(binding.keys));
        // A window shortcut fires only while its window is active and not blocked by a modal
        // dialog, which the last test relies on.
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        QVERIFY(action->text().isEmpty());
        QCOMPARE(action->parent(), &window);
        // The window finds each by its keys.
        QCOMPARE(window.shortcut(QKeySequence(binding.keys)), action);
    }
}

void TestShortcuts::keys_reach_their_operations_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("media"); // a file is loaded, paused a little way in
    // Each key listed here needs its own branch in the test below, or its row fails at the final
    // else.
    for (const char *keys :
         {"Space",     "Ctrl+P", "M",    "R",           "Up",        "Ctrl+Up", "Down",
          "Ctrl+Down", "Right",  "Left", "Ctrl+Right",  "Ctrl+Left", "S",       "Ctrl+O",
          "Esc",       "C",      "F11",  "Ctrl+Q",      "Ctrl+W",    "Ctrl+I",  "Ctrl+J",
          "Ctrl+H",    "Ctrl+U", "L",    "Ctrl+Shift+S"}) {
        const QString text(keys);
        // These keys act on a loaded file. Ctrl+O and Ctrl+U must stay out of the list, since
        // their checks expect that no file is current after the dialog is cancelled.
        const bool media =
            QStringList{"Space", "Ctrl+P", "Right", "Left",   "Ctrl+Right",  "Ctrl+Left",
                        "S",     "C",      "L",     "Ctrl+J", "Ctrl+Shift+S"}
                .contains(text);
        // The other key sequences (Ctrl+S, Ctrl+Shift+T, Ctrl+Shift+P) open windows of their own
        // areas; their bindings are checked by the table above.
        QTest::newRow(keys) << text << media;
    }
}

void TestShortcuts::keys_reach_their_operations() {
    QFETCH(QString, keys);
    QFETCH(bool, media);

    // b.webm lies between a.ogg and c.ogg by name, so the file loaded below has a neighbour on
    // each side for Ctrl+Left and Ctrl+Right.
    QTemporaryDir dir;
    for (const char *name : {"a.ogg", "c.ogg"})
        QVERIFY(QFile::copy(data_file("tone.ogg"), dir.filePath(name)));
    QVERIFY(QFile::copy(data_file("clip.webm"), dir.filePath("b.webm")));

    MediaPlayer window;
    // Keeps the session on b.webm if the short clip runs to its end while a row is waiting.
    window.session().set_play_next(false);
    window.show();
    window.activateWindow();
    // Window shortcuts do not fire in an inactive window, so nothing may be pressed before this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (media) {
        window.session().open(dir.filePath("b.webm"));
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
        // Stopping a little way in gives Left a distance to go back and the loop a start after
        // zero; the L row counts on at least 400 ms.
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() >= 400, 5000);
        window.session().toggle_play();
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Paused));
    }

    // Created before any key is pressed: a key that opens a dialog returns only once this has
    // closed it.
    ModalCloser modal;
    if (keys == "Space" || keys == "Ctrl+P") {
        press(window, keys);
        QVERIFY(window.session().is_playing());
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
        press(window, keys);
        QVERIFY(!window.session().is_playing());
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Paused));
    } else if (keys == "M") {
        press(window, keys);
        QVERIFY(window.session().is_muted());
        QCOMPARE(window.volume_label->text(), QString("0%"));
        press(window, keys);
        QVERIFY(!window.session().is_muted());
    } else if (keys == "R") {
        press(window, keys);
        QVERIFY(window.session().repeat());
        QVERIFY(same_icon(window.repeat_btn->icon(), window.repeat_active_icon));
    } else if (keys == "Up" || keys == "Ctrl+Up" || keys == "Down" || keys == "Ctrl+Down") {
        // One step is 10 from the starting volume of 50, so up gives 60 and down 40. The suffix
        // test covers the plain and the Ctrl form alike.
        const int expected = keys.endsWith("Up") ? 60 : 40;
        press(window, keys);
        QCOMPARE(window.session().volume(), expected);
        QCOMPARE(window.volume_slider->value(), expected);
    } else if (keys == "Right") {
        press(window, keys);
        // 10 s ahead lies past the end of the clip: the seek stops at its end.
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 1400, 5000);
    } else if (keys == "Left") {
        // The step back from just past 400 ms would land before the start, so the position has to
        // stop at 0.
        press(window, keys);
        QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->position(), qint64(0), 5000);
    } else if (keys == "Ctrl+Right" || keys == "Ctrl+Left") {
        press(window, keys);
        QCOMPARE(window.session().current(),
                 dir.filePath(keys == "Ctrl+Right" ? "c.ogg" : "a.ogg"));
    } else if (keys == "S") {
        // The row starts paused, so playback is resumed first to give the key something to stop.
        // Stopping leaves the engine paused at 0 with the file still current, not unloaded.
        window.session().toggle_play();
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
        press(window, keys);
        QVERIFY(!window.session().is_playing());
        QCOMPARE(window.progress_slider->value(), 0);
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Paused));
        QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->position(), qint64(0), 5000);
        QCOMPARE(window.session().current(), dir.filePath("b.webm"));
    } else if (keys == "Ctrl+O") {
        press(window, keys);
        QCOMPARE(modal.titles, QStringList({"Choose media file"}));
        QVERIFY(window.session().current().isEmpty());
    } else if (keys == "F11") {
        press(window, keys);
        QVERIFY(window.isFullScreen());
        press(window, keys);
        QVERIFY(!window.isFullScreen());
    } else if (keys == "Esc") {
        press(window, keys); // not fullscreen: nothing to leave, nothing breaks
        QVERIFY(!window.isFullScreen());
        window.enter_fullscreen();
        QVERIFY(window.isFullScreen());
        press(window, keys);
        QVERIFY(!window.isFullScreen());
    } else if (keys == "C") {
        window.session().toggle_play();
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
        window.enter_fullscreen();
        press(window, keys);
        QVERIFY(!window.controls_visible);
        QVERIFY(window.controls_container->isHidden());
        press(window, keys);
        QVERIFY(window.controls_visible);
    } else if (keys == "Ctrl+Q" || keys == "Ctrl+W") {
        // The key closes the window but does not destroy it, as it lives on this function's stack,
        // so its members can still be read.
        press(window, keys);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.update_timer->isActive());
    } else if (keys == "Ctrl+I") {
        press(window, keys);
        QCOMPARE(modal.titles.size(), 1);
    } else if (keys == "Ctrl+J") {
        press(window, keys);
        QCOMPARE(modal.titles, QStringList({"Jump to Time"}));
    } else if (keys == "Ctrl+H") {
        // Shown first, so that finding it hidden afterwards is the key's doing.
        window.subtitle_container->show();
        press(window, keys);
        QVERIFY(window.subtitle_container->isHidden());
        QVERIFY(window.subtitles_manually_hidden);
    } else if (keys == "Ctrl+U") {
        press(window, keys);
        QCOMPARE(modal.titles, QStringList({"Open URL"}));
        QVERIFY(window.session().current().isEmpty());
    } else if (keys == "L") {
        // A, then B: the loop runs between them, shown on the seek bar; then off.
        SeekBarMarks *marks = window.ab_loop_marks();
        // The clip is paused between 400 ms and one second, which the message shows in whole
        // seconds as 00:00.
        press(window, keys);
        QCOMPARE(message(window), QString("Loop: 00:00 – …"));
        QCOMPARE(marks->marks().size(), 1);
        QVERIFY(marks->isVisible());
        // Moves the paused clip so that B falls after A: 1200 ms reads as 00:01 in the message.
        // The marks are checked against lower bounds because the pause and the seek need not land
        // on an exact millisecond.
        window.session().engine()->seek(1200);
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() >= 1200, 5000);
        press(window, keys);
        QCOMPARE(message(window), QString("Loop: 00:00 – 00:01"));
        QVERIFY(window.ab_loop_state().is_running());
        QCOMPARE(marks->marks(),
                 (QList<qint64>{window.ab_loop_state().a(), window.ab_loop_state().b()}));
        QVERIFY(marks->marks()[0] >= 400 && marks->marks()[1] >= 1200);
        press(window, keys);
        QCOMPARE(message(window), QString("Loop off"));
        QVERIFY(!window.ab_loop_state().has_a() && !window.ab_loop_state().is_running());
        QVERIFY(marks->marks().isEmpty());
        QVERIFY(!marks->isVisible());
    } else if (keys == "Ctrl+Shift+S") {
        // The frame at the video's own size, not the window's, in the Pictures folder of HOME.
        window.resize(700, 500);
        QDir pictures(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        // Must stand before the removal: if the Pictures folder were outside the test's home, the
        // failed check returns here and nothing of the user's is deleted.
        QVERIFY(pictures.path().startsWith(nuvra::test::home().path()));
        pictures.removeRecursively();
        QTRY_VERIFY_WITH_TIMEOUT(window.video_widget->videoSink()->videoFrame().isValid(), 5000);
        press(window, keys);
        QTRY_VERIFY_WITH_TIMEOUT(message(window).startsWith("Screenshot saved"), 5000);
        const QStringList files = pictures.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // The name starts with the file's base name and the position. The last digit of the
        // seconds is left open.
        QVERIFY2(files[0].startsWith("b_00-00-0") && files[0].endsWith(".png"),
                 qPrintable(files[0]));
        QCOMPARE(QImage(pictures.filePath(files[0])).size(), QSize(160, 90));
        QCOMPARE(message(window), "Screenshot saved: " + files[0]);

        // Audio alone: the key and the Tools menu's item are greyed out and save nothing.
        QAction *shortcut = nullptr;
        for (QAction *action : window.actions())
            if (action->shortcut() == QKeySequence(keys))
                shortcut = action;
        QVERIFY(shortcut && shortcut->isEnabled());
        window.session().open(dir.filePath("a.ogg"));
        // The action is greyed out only after the engine has looked at the new file, hence the
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(!shortcut->isEnabled(), 5000);
        const QList<QAction *> tools = window.tools_menu->actions();
        QVERIFY(std::none_of(tools.begin(), tools.end(), [](QAction *item) {
            return item->text() == "Take Screenshot" && item->isEnabled();
        }));
        press(window, keys);
        QCOMPARE(pictures.entryList(QDir::Files), files);
    } else {
        // Catches a row added to the data without a branch here, which would otherwise pass
        // unchecked.
        QFAIL("no check for this key sequence");
    }
}

void TestShortcuts::modal_dialog_blocks_every_shortcut() {
    MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
    window.session().open("/not/loaded.ogg"); // enough for the jump dialog to open
    // Leaves the session not playing, so the check after the dialog would notice a play key that
    // got through.
    window.session().stop();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    int dialogs = 0;
    ModalCloser modal;
    // Runs inside the dialog's own event loop, from the closer's timer. Each key goes first to the
    // dialog's focused widget, as a user's would, and then straight to the blocked window. When
    // the loop is done the closer rejects the dialog and the call below returns.
    modal.on_open = [&](QWidget *widget) {
        if (!qobject_cast<JumpToTimeDialog *>(widget))
            return;
        ++dialogs;
        for (const Binding &binding : bindings) {
            const QString keys(binding.keys);
            if (keys == "Esc") // closes the dialog itself
                continue;
            QTest::keySequence(widget->focusWidget() ? widget->focusWidget() : widget,
                               QKeySequence(keys));
            QTest::keySequence(&window, QKeySequence(keys));
        }
    };
    window.jump_to_specific_time();

    // Shows that the keys were really pressed; without it the checks below would also hold if the
    // dialog had never opened.
    QCOMPARE(dialogs, 1);
    QCOMPARE(modal.titles, QStringList({"Jump to Time"})); // no second dialog or box opened
    QVERIFY(window.isVisible());
    QVERIFY(!window.session().is_playing());
    QVERIFY(!window.session().is_muted());
    QVERIFY(!window.session().repeat());
    QCOMPARE(window.session().volume(), 50);
    QVERIFY(!window.isFullScreen());
    QVERIFY(window.controls_visible);
}

NUVRA_TEST_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
