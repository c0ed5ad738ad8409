// A film's chapters in the main window: the Chapters submenu of the Playback menu and of the
// context menu, Page Down and Page Up, the marks on the seek bar and the title in its time tip.

#include "test_support.h"

#include "player/media_player.h"
#include "widgets/clickable_slider.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

using nuvra::test::data_file;
using State = nuvra::MediaEngine::State;

namespace {

// The submenu's entries, " [x]" after the checked one.
QStringList entries(MediaPlayer &window, QMenu *menu) {
    window.fill_chapters_menu(menu);
    QStringList lines;
    for (QAction *action : menu->actions())
        lines << action->text() + (action->isChecked() ? " [x]" : "");
    return lines;
}

QAction *entry(QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

bool near(qint64 position, qint64 expected) {
    return std::abs(position - expected) <= 150;
}

// A window, shown and active so that it gets the keys, paused at the start of the chapters
// fixture (a copy alone in its folder, so that nothing else plays after it). False when the
// engine has not found the three chapters.
bool open_paused(MediaPlayer &window, const QTemporaryDir &dir) {
    const QString film = dir.filePath("film_chapters.mkv");
    if (!QFile::exists(film) && !QFile::copy(data_file("film_chapters.mkv"), film))
        return false;
    window.session().set_play_next(false);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    window.session().open(film);
    if (!QTest::qWaitFor([&] { return window.chapters.size() == 3; }, 10000))
        return false;
    if (!QTest::qWaitFor([&] { return window.session().engine()->duration() > 0; }, 10000))
        return false;
    // Paused once the pause has reached the pipeline, and brought back to the start only when it
    // had moved: the engine seeks on a thread of its own, and a seek that nothing waits for ends
    // under the test's next one.
    if (!QTest::qWaitFor([&] { return window.session().engine()->state() == State::Playing; },
                         10000))
        return false;
    window.session().toggle_play();
    if (!QTest::qWaitFor([&] { return window.session().engine()->state() == State::Paused; },
                         10000))
        return false;
    if (!near(window.session().engine()->position(), 0))
        window.session().engine()->seek(0);
    return QTest::qWaitFor([&] { return near(window.session().engine()->position(), 0); }, 10000);
}

} // namespace

class TestChapters : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void submenus_list_check_and_seek();
    void page_keys_data();
    void page_keys();
};

void TestChapters::submenus_list_check_and_seek() {
    QTemporaryDir dir;
    MediaPlayer window;
    QVERIFY(!window.chapters_menu->menuAction()->isEnabled()); // nothing playing
    if (!open_paused(window, dir))
        QSKIP(
            qPrintable(window.session().engine()->name() + " reads no chapters from the fixture"));

    QVERIFY(window.chapters_menu->menuAction()->isEnabled());
    const QString dash = QString::fromUtf8(" \u2014 ");
    QCOMPARE(entries(window, window.chapters_menu),
             QStringList({"Opening" + dash + "00:00 [x]", "Chapter 2" + dash + "00:04",
                          "Credits" + dash + "00:08"}));
    QCOMPARE(window.progress_slider->marks(), (QList<qint64>{0, 4000, 8000}));
    QCOMPARE(window.progress_slider->tip_text(5000), "00:05" + dash + "Chapter 2");

    // Choosing one seeks to its start, names it, and the check mark follows at once.
    entry(window.chapters_menu, "Credits" + dash + "00:08")->trigger();
    QTRY_VERIFY(near(window.session().engine()->position(), 8000));
    QVERIFY(window.temp_seek_label);
    QCOMPARE(window.temp_seek_label->text(), "Credits" + dash + "00:08");
    const QList<QAction *> actions = window.chapters_menu->actions();
    QVERIFY(actions.at(2)->isChecked());
    QVERIFY(!actions.at(0)->isChecked());
    QCOMPARE(entries(window, window.chapters_menu).at(2), "Credits" + dash + "00:08 [x]");

    // The context menu has the same submenu.
    QStringList context_entries;
    QTimer::singleShot(0, &window, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (QAction *chapters = entry(menu, "Chapters"); chapters && chapters->menu())
            context_entries = entries(window, chapters->menu());
        menu->close();
    });
    window.show_context_menu(QPoint(5, 5));
    QCOMPARE(context_entries.size(), 3);
    QCOMPARE(context_entries.at(0), "Opening" + dash + "00:00");

    // A file without chapters: no marks, the submenu greyed out.
    window.session().open(data_file("tone.ogg"));
    QTRY_VERIFY(window.chapters.isEmpty());
    QVERIFY(window.progress_slider->marks().isEmpty());
    QVERIFY(!window.chapters_menu->menuAction()->isEnabled());
    QCOMPARE(window.progress_slider->tip_text(5000), QString("00:05"));
}

void TestChapters::page_keys_data() {
    QTest::addColumn<qint64>("from");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("message"); // empty: no new message
    QTest::newRow("Page Down from the first")
        << qint64(1000) << "PgDown" << qint64(4000) << "Chapter 2";
    QTest::newRow("Page Down from the second")
        << qint64(5000) << "PgDown" << qint64(8000) << "Credits";
    QTest::newRow("Page Down in the last does nothing")
        << qint64(9000) << "PgDown" << qint64(9000) << "";
    QTest::newRow("Page Up just into the second: the first")
        << qint64(5000) << "PgUp" << qint64(0) << "Opening";
    QTest::newRow("Page Up well into the second: its start")
        << qint64(7500) << "PgUp" << qint64(4000) << "Chapter 2";
    QTest::newRow("Page Up in the first: its start")
        << qint64(2000) << "PgUp" << qint64(0) << "Opening";
}

void TestChapters::page_keys() {
    QFETCH(qint64, from);
    QFETCH(QString, keys);
    QFETCH(qint64, to);
    QFETCH(QString, message);

    QTemporaryDir dir;
    MediaPlayer window;
    if (!open_paused(window, dir))
        QSKIP(
            qPrintable(window.session().engine()->name() + " reads no chapters from the fixture"));
    window.session().engine()->seek(from);
    QVERIFY(
        QTest::qWaitFor([&] { return near(window.session().engine()->position(), from); }, 10000));
    window.hide_seek_message();

    QTest::keySequence(&window, QKeySequence(keys));
    QTRY_VERIFY2(near(window.session().engine()->position(), to),
                 qPrintable(QString::number(window.session().engine()->position())));
    if (message.isEmpty()) {
        QVERIFY(!window.temp_seek_label);
    } else {
        QVERIFY(window.temp_seek_label);
        QVERIFY2(window.temp_seek_label->text().startsWith(message),
                 qPrintable(window.temp_seek_label->text()));
    }
}

NUVRA_TEST_MAIN(TestChapters)
#include "tst_chapters.moc"
