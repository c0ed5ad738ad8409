// Screen-reader names and keyboard order of the control bar, right-to-left languages, and
// subtitle files dropped on the window.

#include "test_support.h"

#include "player/media_player.h"
#include "subtitles/subtitle_choice.h"
#include "widgets/clickable_slider.h"
#include "widgets/volume_slider.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

using nuvra::test::data_file;

// Most tests build a real MediaPlayer, change its language or send it events, then read the
// widgets' own properties. Layout direction is the one state here that reaches beyond a window, as
// it is set on the application.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }
    // The direction set by an Arabic or Persian test outlives its window. Qt Test runs this after
    // a failed test as well, so the next one still starts left to right.
    void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    void controls_are_named_without_the_key_hint_data();
    void controls_are_named_without_the_key_hint();
    void tab_walks_the_control_bar_left_to_right();
    void right_to_left_language_mirrors_menus_but_not_transport_data();
    void right_to_left_language_mirrors_menus_but_not_transport();
    void back_to_english_restores_left_to_right();
    void subtitle_cue_follows_its_own_direction();
    void dropped_subtitle_file_shows_its_cues_data();
    void dropped_subtitle_file_shows_its_cues();
};

void TestAccessibility::controls_are_named_without_the_key_hint_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("play_pause");
    QTest::addColumn<QString>("mute_unmute");
    QTest::addColumn<QString>("repeat");
    QTest::newRow("English") << "English"
                             << "Previous"
                             << "Play/Pause"
                             << "Mute/Unmute"
                             << "Auto Repeat";
    QTest::newRow("Arabic") << "Arabic" << QString::fromUtf8("السابق")
                            << QString::fromUtf8("تشغيل/إيقاف مؤقت")
                            << QString::fromUtf8("كتم الصوت/إلغاء كتم الصوت")
                            << QString::fromUtf8("التكرار التلقائي");
}

// Checks names and descriptions after a language update, then again after a change of the repeat
// state alone.
void TestAccessibility::controls_are_named_without_the_key_hint() {
    QFETCH(QString, language);
    QFETCH(QString, previous);
    QFETCH(QString, play_pause);
    QFETCH(QString, mute_unmute);
    QFETCH(QString, repeat);
    MediaPlayer window;
    window.language = language;
    window.update_ui_language();

    QCOMPARE(window.prev_btn->accessibleName(), previous);
    QCOMPARE(window.play_btn->accessibleName(), play_pause);
    QCOMPARE(window.volume_btn->accessibleName(), mute_unmute);
    QCOMPARE(window.repeat_btn->accessibleName(), repeat);

    // Every icon-only control: a name, no key hint, and the name is where its tooltip starts.
    const QList<QWidget *> controls = {
        window.prev_btn,      window.play_btn,     window.next_btn,
        window.stop_btn,      window.repeat_btn,   window.volume_btn,
        window.volume_slider, window.settings_btn, window.fullscreen_btn};
    for (QWidget *control : controls) {
        const QString name = control->accessibleName();
        QVERIFY2(!name.isEmpty(), qPrintable(control->toolTip()));
        // The bracket stands for the key hint: a tooltip such as "Previous (Ctrl+Left)" must give
        // the name "Previous".
        QVERIFY2(!name.contains('('), qPrintable(name));
        QVERIFY2(control->toolTip().startsWith(name), qPrintable(control->toolTip()));
    }
    // Proves that the hint is present in the tooltip, so its absence from the name means
    // something.
    QVERIFY(window.prev_btn->toolTip().endsWith("(Ctrl+Left)"));
    // The seek bar has a name too, in the interface's language.
    QCOMPARE(window.progress_slider->accessibleName(),
             language == "Arabic" ? QString::fromUtf8("شريط التقدم") : QString("Seek bar"));

    // The repeat state is described, not named, and follows the toggle.
    const bool arabic = language == "Arabic";
    // The expected text relies on repeat being off in a new window, which is why the toggle below
    // leads to "Enabled".
    QCOMPARE(window.repeat_btn->accessibleDescription(),
             arabic ? QString::fromUtf8("معطّل") : QString("Disabled"));
    // No language update follows, so the description has to change through the toggle itself,
    // while the name stays the same.
    window.session().set_repeat(!window.session().repeat());
    QCOMPARE(window.repeat_btn->accessibleName(), repeat);
    QCOMPARE(window.repeat_btn->accessibleDescription(),
             arabic ? QString::fromUtf8("مفعّل") : QString("Enabled"));
}

void TestAccessibility::tab_walks_the_control_bar_left_to_right() {
    MediaPlayer window;
    // The window is shown and exposed first so that the controls have their final places when
    // their positions are compared below.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The order matters: each entry is checked against the one before it, first in the focus chain
    // and then by its place on screen.
    const QList<QWidget *> expected = {
        window.progress_slider, window.prev_btn,     window.play_btn,      window.next_btn,
        window.stop_btn,        window.repeat_btn,   window.volume_btn,    window.volume_slider,
        window.speed_combo,     window.settings_btn, window.fullscreen_btn};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        // The focus chain is a ring of all the window's widgets, including labels and containers.
        // The walk skips those without Tab focus and stops at the expected control or at the first
        // other one that Tab would reach, which then fails the check.
        QWidget *next = expected.at(i - 1)->nextInFocusChain();
        // Widgets that never take focus by Tab may sit between two controls of the chain.
        while (next && next != expected.at(i) && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        QVERIFY2(next == expected.at(i), qPrintable(QString("after control %1").arg(i - 1)));
    }
    // Left to right on screen too, in the same order.
    for (qsizetype i = 2; i < expected.size(); ++i) {
        // Positions are mapped to the window because x() alone is relative to each widget's
        // parent. The comparison starts with the pair at 1 and 2, previous and play, leaving out
        // the seek bar at 0.
        const int left = expected.at(i - 1)->mapTo(&window, QPoint(0, 0)).x();
        const int right = expected.at(i)->mapTo(&window, QPoint(0, 0)).x();
        QVERIFY2(left < right, qPrintable(QString("control %1").arg(i)));
    }
}

void TestAccessibility::right_to_left_language_mirrors_menus_but_not_transport_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Arabic") << "Arabic";
    QTest::newRow("Persian") << "Persian";
}

// Two opposite results are checked in one window: menus and new dialogs follow the language, while
// the playback controls stay left to right.
void TestAccessibility::right_to_left_language_mirrors_menus_but_not_transport() {
    QFETCH(QString, language);
    MediaPlayer window;
    window.language = language;
    window.update_ui_language();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
    QCOMPARE(window.menuBar()->layoutDirection(), Qt::RightToLeft);
    for (QMenu *menu : {window.file_menu, window.playback_menu, window.help_menu})
        QCOMPARE(menu->layoutDirection(), Qt::RightToLeft);
    // The first menu sits at the right end of the bar.
    const QRect file_rect = window.menuBar()->actionGeometry(window.file_menu->menuAction());
    const QRect help_rect = window.menuBar()->actionGeometry(window.help_menu->menuAction());
    // In a mirrored bar the first menu has the larger x, the reverse of a left-to-right one.
    QVERIFY(file_rect.x() > help_rect.x());

    // A dialog opened now reads right to left too.
    QWidget dialog;
    // A widget without a parent takes its direction from the application, so this covers dialogs
    // that never set one themselves.
    QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);

    // Transport controls, the seek bar and the video keep their order.
    for (QWidget *widget :
         {window.controls_container, window.video_container,
          static_cast<QWidget *>(window.progress_slider), static_cast<QWidget *>(window.play_btn)})
        QCOMPARE(widget->layoutDirection(), Qt::LeftToRight);
    // Compares real positions as well as the direction property: the first button must still be
    // left of the last.
    QVERIFY(window.prev_btn->mapTo(&window, QPoint(0, 0)).x() <
            window.fullscreen_btn->mapTo(&window, QPoint(0, 0)).x());
    QVERIFY(window.time_label->mapTo(&window, QPoint(0, 0)).x() <
            window.duration_label->mapTo(&window, QPoint(0, 0)).x());
}

void TestAccessibility::back_to_english_restores_left_to_right() {
    MediaPlayer window;
    window.language = "Arabic";
    window.update_ui_language();
    // The same window is switched back, so a direction set on a widget for Arabic and not reset
    // for English would show up here.
    window.language = "English";
    window.update_ui_language();
    QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(window.menuBar()->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(window.file_menu->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(window.layoutDirection(), Qt::LeftToRight);
}

void TestAccessibility::subtitle_cue_follows_its_own_direction() {
    MediaPlayer window; // English interface
    // The cue's direction must come from its own text: Arabic under an English interface here,
    // then English under an Arabic one below.
    window.update_subtitle_display(QString::fromUtf8("مرحبا بالعالم"));
    QCOMPARE(window.subtitle_label->layoutDirection(), Qt::RightToLeft);
    // Centring has to survive the change of direction, so that cues of both kinds stay in the
    // middle.
    QCOMPARE(window.subtitle_label->alignment(), Qt::AlignCenter);

    window.language = "Arabic";
    window.update_ui_language();
    window.update_subtitle_display("Hello, world!");
    QCOMPARE(window.subtitle_label->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(window.subtitle_label->alignment(), Qt::AlignCenter);
}

void TestAccessibility::dropped_subtitle_file_shows_its_cues_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("srt") << "cues.srt";
    // The extension has to be recognised whatever its case.
    QTest::newRow("upper-case extension") << "CUES.SRT";
}

void TestAccessibility::dropped_subtitle_file_shows_its_cues() {
    QFETCH(QString, name);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString subtitle_path = folder.filePath(name);
    QFile file(subtitle_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The cue spans the first 30 seconds, so it is due at whatever early position the clip has
    // reached when the file is dropped.
    file.write("1\n00:00:00,000 --> 00:00:30,000\nDropped cue\n\n");
    // Closing flushes the text to disk before the player reads the file.
    file.close();

    MediaPlayer window;
    window.show();
    window.session().open(data_file("clip.webm"));
    // Playback must have started before the drop, since the last check is that the drop did not
    // interrupt it.
    QVERIFY(QTest::qWaitFor(
        [&] { return window.session().engine()->state() == nuvra::MediaEngine::State::Playing; },
        10000));

    QMimeData data;
    // The web address comes first on purpose: the player has to pass over it and take the local
    // file, as the loaded path shows below. The events keep only a pointer to this data, so it
    // must outlive both.
    data.setUrls({QUrl("https://example.org/other.srt"), QUrl::fromLocalFile(subtitle_path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers at once, so acceptance can be read on the next line. The enter event
    // goes before the drop, as in a real drag.
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);

    // The clip keeps playing; the file went to the subtitle band, not to the engine.
    QCOMPARE(window.session().current(), data_file("clip.webm"));
    // Checks the full path, which also shows that the upper-case name was kept as it was.
    QCOMPARE(window.subtitle_choice->loaded_file(), subtitle_path);
    QVERIFY(window.has_subtitles);
    // isVisibleTo() asks whether the band would be seen whenever the window is, so the result does
    // not depend on the window's own state.
    QVERIFY(window.subtitle_container->isVisibleTo(&window));
    // The cue text is waited for, up to 5 seconds, rather than expected as soon as the drop
    // returns.
    QTRY_VERIFY_WITH_TIMEOUT(window.subtitle_label->text().contains("Dropped cue"), 5000);
    QCOMPARE(window.session().engine()->state(), nuvra::MediaEngine::State::Playing);
}

NUVRA_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
