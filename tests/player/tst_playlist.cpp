// The window's folder playlist, next and previous, the end of a media, sorting, shuffling,
// saving, opening a folder, and the playback modes: repeat, speed and the jump to a typed time.
// Real engine, offscreen, with copies of the committed clips in temporary folders.

#include "test_support.h"

#include "fake_engine.h"

#include "dialogs/jump_to_time_dialog.h"
#include "dialogs/playlist_dialog.h"
#include "player/media_player.h"
#include "storage/file_manager.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using nuvra::test::data_file;

namespace {

// QIcon has no equality operator. The cache key is shared by copies of one icon and differs
// between icons loaded separately, even from the same picture, so this is true only when a button
// was given a copy of the icon the window holds.
bool same_icon(const QIcon &a, const QIcon &b) {
    return a.cacheKey() == b.cacheKey();
}

// Runs the event loop until the engine reports the state, and returns at once when it is already
// there. The result is false after the timeout, so callers wrap it in QVERIFY to turn that into a
// failure.
bool wait_for_state(MediaPlayer &window, nuvra::MediaEngine::State state, int timeout = 10000) {
    return QTest::qWaitFor([&] { return window.session().engine()->state() == state; }, timeout);
}

// Strips the temporary folder, whose name differs from run to run, so that a playlist can be
// compared with plain literals. The order is kept.
QStringList names_of(const QStringList &paths) {
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// Fills `dir` with the named files: copies of the video clip for video names, of the audio tone
// for audio names, and empty files for everything else.
void fill_folder(const QTemporaryDir &dir, const QStringList &names) {
    for (const QString &name : names) {
        // The suffix is lowercased because rows use names such as b.MP4, which must get the video
        // clip and not an empty file.
        const QString suffix = QFileInfo(name).suffix().toLower();
        const QString target = dir.filePath(name);
        // The content does not follow the name: an .mp4 or .mkv is still the WebM clip, and an
        // .mp3 or .flac is the Ogg tone. QFile::copy does not overwrite, so a name given twice
        // fails here.
        if (QStringList{"webm", "mp4", "mkv"}.contains(suffix)) {
            QVERIFY(QFile::copy(data_file("clip.webm"), target));
        } else if (QStringList{"ogg", "flac", "mp3", "foo"}.contains(suffix)) {
            QVERIFY(QFile::copy(data_file("tone.ogg"), target));
        } else {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
}

// Looks at the settings store through its own QSettings object and not through the window. A key
// that was not stored gives an invalid QVariant, whose text is empty and so matches neither "true"
// nor "false".
QVariant stored_setting(const char *key) {
    return QSettings(FileManager::get_settings_path(), QSettings::IniFormat).value(key);
}

// Answers the modal windows that open while it lives: a file dialog gets `file_choice` typed in
// and accepted (an empty choice cancels it), the jump dialog gets `typed_time` and OK (or
// Cancel), and a message box is recorded and closed with its default button.
class Answers : public QObject {
public:
    // A dialog run with exec() blocks the test inside a nested event loop, where timers still
    // fire. Polling from a timer is therefore what lets a test answer a window that its own call
    // has opened. An Answers object has to exist before that call is made.
    explicit Answers(int timeout_ms = 15000) {
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, &Answers::poll);
        timer.start();
        // Bounds how long dialogs are answered. The timer is the context object of the single
        // shot, so the pending call is dropped if the Answers object goes first.
        QTimer::singleShot(timeout_ms, &timer, &QTimer::stop);
    }

    QString file_choice;
    QString typed_time;
    bool accept_jump = true;
    std::function<void()> on_box;  // runs while a message box is open
    std::function<void()> on_jump; // runs while the jump dialog is open, before the typing

    QStringList file_dialogs; // titles
    QStringList boxes;        // "title: text"
    int jump_dialogs = 0;
    QString jump_title, jump_prompt, jump_placeholder;
    QSize jump_size;
    bool jump_has_ok_and_cancel = false;

private:
    void poll() {
        // With no modal window open this is null, each cast below gives null too, and the tick
        // does nothing. The next one looks again 20 ms later.
        QWidget *widget = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(widget)) {
            file_dialogs << files->windowTitle();
            // QFileDialog makes accept() protected while QDialog has it public. The call through
            // the base is virtual, so the file dialog's own checks and handling of the typed name
            // still run.
            auto *dialog = static_cast<QDialog *>(files);
            if (file_choice.isEmpty()) {
                dialog->reject();
            } else {
                // Finds the name field by the object name it has in Qt's own widget file dialog,
                // so the lookup depends on that dialog being used and not a native one.
                files->findChild<QLineEdit *>("fileNameEdit")->setText(file_choice);
                dialog->accept();
            }
        } else if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            boxes << box->windowTitle() + ": " + box->text();
            // Runs before the button is clicked, while the code that opened the box is still held
            // up, so the callback sees the window as it is with the box on screen.
            if (on_box)
                on_box();
            // A box without an explicit default button is closed with its first one, so a plain
            // message cannot leave the test hanging.
            QAbstractButton *button = box->defaultButton();
            if (!button)
                button = box->buttons().value(0);
            button->click();
        } else if (auto *jump = qobject_cast<JumpToTimeDialog *>(widget)) {
            ++jump_dialogs;
            // The texts and the size are copied now because the tests read them after the jump
            // call has returned, when the dialog is closed.
            jump_title = jump->windowTitle();
            jump_prompt = jump->prompt_label->text();
            jump_placeholder = jump->time_edit->placeholderText();
            jump_size = jump->size();
            auto *buttons = jump->findChild<QDialogButtonBox *>();
            // The whole set of standard buttons is compared, so a third button makes this false
            // just as a missing one does.
            jump_has_ok_and_cancel =
                buttons &&
                buttons->standardButtons() == (QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            // The callback may run the event loop itself and change what is playing. The time is
            // typed only after it returns, so OK is pressed against the changed window.
            if (on_jump)
                on_jump();
            jump->time_edit->setText(typed_time);
            buttons->button(accept_jump ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        }
    }

    QTimer timer;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table for the test of the same name, which runs once per row and reads the columns with QFETCH
// by their exact names. A column renamed in one place must be renamed in the other.
class TestPlaylist : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test and again before each data row, so rows that store
    // repeat or speed settings get this reset between them.
    void init() { nuvra::test::home().wipe(); }

    void opening_a_file_builds_the_folder_playlist_data();
    void opening_a_file_builds_the_folder_playlist();
    void next_and_previous();
    void sort_data();
    void sort();
    void shuffle_keeps_the_current_entry();
    void shuffle_lasts_until_the_next_file();
    void dialog_is_made_once_and_refilled_while_visible();
    void save_playlist_data();
    void save_playlist();
    void open_folder_data();
    void open_folder();

    void repeat_button_setting_and_menu_agree();
    void check_marks_follow_the_menus();
    void speed_data();
    void speed();
    void jump_to_time_data();
    void jump_to_time();
    void jump_without_media_or_duration();
    void jump_applies_only_to_the_file_it_was_opened_on();

    void end_of_media_data();
    void end_of_media();
};

// The rows of the folder rule are the session's (tst_playback_session); here the file's start
// through the window, on the real engine.
void TestPlaylist::opening_a_file_builds_the_folder_playlist_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("auto_playlist");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("index");
    // The names tell case-insensitive order from plain character order: the first gives A.mkv,
    // b.MP4, D.flac with the opened file at 1, the second would put D.flac before b.MP4. The text
    // file must be left out, and the upper-case suffix must still count as media.
    const QStringList mixed = {"b.MP4", "A.mkv", "c.txt", "D.flac"};
    QTest::newRow("media of the folder in name order")
        << mixed << "b.MP4" << true << QStringList{"A.mkv", "b.MP4", "D.flac"} << 1;
}

void TestPlaylist::opening_a_file_builds_the_folder_playlist() {
    QFETCH(QStringList, files);
    QFETCH(QString, opened);
    QFETCH(bool, auto_playlist);
    QFETCH(QStringList, expected);
    QFETCH(int, index);
    QTemporaryDir dir;
    fill_folder(dir, files);

    MediaPlayer window;
    window.session().set_folder_playlist(auto_playlist);
    // The clips are short. With play-next off, reaching the end of one cannot move the playlist on
    // while the test is still checking it.
    window.session().set_play_next(false);
    // Leftover entries with a valid index show that opening a file replaces the list and does not
    // add to it.
    window.session().playlist().set_entries({"/left/over.mp3", "/left/behind.mp3"}, 1);
    const QString path = dir.filePath(opened);
    window.session().open(path);
    // There is no wait between open() and these checks, so the playlist and its index must be in
    // place when open() returns. Only the playing state is waited for.
    QCOMPARE(names_of(window.session().playlist().entries()), expected);
    QCOMPARE(window.session().playlist().index(), index);
    QCOMPARE(window.session().playlist().entries().at(index), path);
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
}

// The rows of next and previous are the session's (tst_playback_session); here the buttons and
// the keys reach it, and the play button follows, on the real engine.
void TestPlaylist::next_and_previous() {
    QTemporaryDir dir;
    const QStringList names = {"a.ogg", "b.webm", "c.ogg"};
    fill_folder(dir, names);
    MediaPlayer window;
    window.session().set_play_next(false);
    // The middle file has a neighbour on both sides, so one step forward and one step back can be
    // tested without reaching an end of the list.
    window.session().open(dir.filePath("b.webm"));
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));

    QTest::mouseClick(window.next_btn, Qt::LeftButton);
    QCOMPARE(window.session().current(), dir.filePath("c.ogg"));
    // The engine's source is compared as well as the session's current file, right after the
    // click, so both must have changed before the click handler returns.
    QCOMPARE(window.session().engine()->source(), QUrl::fromLocalFile(dir.filePath("c.ogg")));
    QCOMPARE(names_of(window.session().playlist().entries()), names);
    QCOMPARE(window.session().playlist().index(), 2);
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
    // The button shows what a click would do next, so it carries the pause icon while playing and
    // the play icon while paused.
    QVERIFY(same_icon(window.play_btn->icon(), window.pause_icon));

    // The action is triggered directly, so the check does not depend on keyboard focus in an
    // offscreen window.
    window.shortcut(QKeySequence("Ctrl+Left"))->trigger();
    QCOMPARE(window.session().current(), dir.filePath("b.webm"));
    QCOMPARE(window.session().playlist().index(), 1);
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));

    QTest::mouseClick(window.play_btn, Qt::LeftButton);
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Paused));
    QVERIFY(same_icon(window.play_btn->icon(), window.play_icon));
}

// The rows of the end of a media are the session's (tst_playback_session); here a real end.
void TestPlaylist::end_of_media_data() {
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("play_next");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("playing");
    QTest::newRow("continues with the next file") << "a.ogg" << false << true << "b.ogg" << true;
}

void TestPlaylist::end_of_media() {
    QFETCH(QString, opened);
    QFETCH(bool, repeat);
    QFETCH(bool, play_next);
    QFETCH(QString, then);
    QFETCH(bool, playing);

    QTemporaryDir dir;
    fill_folder(dir, {"a.ogg", "b.ogg", "c.ogg"});
    MediaPlayer window;
    window.session().set_repeat(repeat);
    window.session().set_play_next(play_next);
    window.session().open(dir.filePath(opened));
    // At the end of the media, or without one where the engine goes on to the next by itself.
    const QString expected = dir.filePath(then);
    // Nothing is clicked here: the one-second tone runs out by itself, and the change of the
    // current file is the sign that its end was handled.
    QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), expected, 10000);
    QCOMPARE(window.session().playlist().index(),
             int(window.session().playlist().entries().indexOf(expected)));
    // The list must come through the change of file with the same three names in the same order,
    // whether or not it was rebuilt on the way.
    QCOMPARE(names_of(window.session().playlist().entries()),
             QStringList({"a.ogg", "b.ogg", "c.ogg"}));
    if (playing) {
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
        QCOMPARE(window.session().engine()->source(), QUrl::fromLocalFile(expected));
    } else {
        // A start that comes late would be missed by an immediate check, so the event loop gets
        // 200 ms before playback is ruled out.
        QTest::qWait(200);
        QVERIFY(!window.session().is_playing());
        QCOMPARE(window.session().current(), expected);
    }
}

void TestPlaylist::sort_data() {
    QTest::addColumn<QString>("sort_type");
    QTest::addColumn<QString>("current"); // file name of current_media; empty: not in the list
    QTest::addColumn<int>("start_index");
    QTest::addColumn<bool>("with_missing_file");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("index");
    // Starting order c.ogg, a.webm, B.mp3; a.webm is the newest file, the others share a time.
    QTest::newRow("by name") << "By Name"
                             << "a.webm" << 1 << false << QStringList{"a.webm", "B.mp3", "c.ogg"}
                             << 0;
    // Newest first puts a.webm in front. The other two have equal times, so c.ogg stays ahead of
    // B.mp3 as in the starting order, and the current c.ogg moves from 0 to 1.
    QTest::newRow("by date, ties keep their order")
        << "By Date"
        << "c.ogg" << 0 << false << QStringList{"a.webm", "c.ogg", "B.mp3"} << 1;
    // The suffixes order as mp3, ogg, webm, which takes the current a.webm from 1 to 2. The test
    // sets no window language, so the Arabic text has to be recognised by itself.
    QTest::newRow("by type, Arabic text") << QString::fromUtf8("حسب النوع") << "a.webm" << 1
                                          << false << QStringList{"B.mp3", "c.ogg", "a.webm"} << 2;
    // The starting index 0 does not match a.webm, which is at 1. Although no sorting takes place,
    // the index must still be corrected to 1.
    QTest::newRow("other text keeps the order, index follows the current file")
        << "Shuffle"
        << "a.webm" << 0 << false << QStringList{"c.ogg", "a.webm", "B.mp3"} << 1;
    // Nothing in the list matches the current file, so the number 1 is kept even though it pointed
    // to a.webm before the sort and points to B.mp3 after it.
    QTest::newRow("current file outside the list keeps the index")
        << "By Name"
        << "" << 1 << false << QStringList{"a.webm", "B.mp3", "c.ogg"} << 1;
    // Here the index is not corrected either: it stays 0 although a.webm is at 1. An abandoned
    // sort leaves both the order and the index as they were, unlike the row with the unknown text.
    QTest::newRow("a gone file abandons the date sort")
        << "By Date"
        << "a.webm" << 0 << true << QStringList{"c.ogg", "a.webm", "B.mp3", "gone.mp3"} << 0;
}

void TestPlaylist::sort() {
    QFETCH(QString, sort_type);
    QFETCH(QString, current);
    QFETCH(int, start_index);
    QFETCH(bool, with_missing_file);
    QFETCH(QStringList, expected);
    QFETCH(int, index);

    QTemporaryDir dir;
    fill_folder(dir, {"c.ogg", "a.webm", "B.mp3"});
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (const QString name : {"c.ogg", "B.mp3"}) {
        QFile file(dir.filePath(name));
        // The file must be open for its time to be set. ReadWrite keeps the content, where
        // WriteOnly would empty it.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(base, QFileDevice::FileModificationTime));
    }

    MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
    QStringList entries = {dir.filePath("c.ogg"), dir.filePath("a.webm"), dir.filePath("B.mp3")};
    if (with_missing_file)
        entries << dir.filePath("gone.mp3");
    // Opening comes first because it can build a playlist of its own. Called after set_entries, it
    // could replace the entries and the index the row asks for.
    window.session().open(current.isEmpty() ? "/elsewhere/x.mp3" : dir.filePath(current));
    window.session().playlist().set_entries(entries, start_index);
    window.sort_playlist(sort_type);
    QCOMPARE(names_of(window.session().playlist().entries()), expected);
    QCOMPARE(window.session().playlist().index(), index);

    // An empty list must pass through a sort without getting an index: -1 is the value for no
    // current entry.
    window.session().playlist().clear();
    window.sort_playlist("By Name");
    QVERIFY(window.session().playlist().entries().isEmpty());
    QCOMPARE(window.session().playlist().index(), -1);
}

void TestPlaylist::shuffle_keeps_the_current_entry() {
    MediaPlayer window;
    QStringList original;
    for (int i = 0; i < 8; ++i)
        original << QString("/music/%1.mp3").arg(i);
    window.session().playlist().set_entries(original, 5);
    bool moved = false;
    // A single shuffle may happen to give back the original order, so the change is collected over
    // 20 rounds and checked once at the end.
    for (int round = 0; round < 20; ++round) {
        window.shuffle_playlist();
        // The entry at the index is compared, not the index itself, so the current file may move
        // to another place as long as the index goes with it.
        QCOMPARE(window.session().playlist().entries().at(window.session().playlist().index()),
                 original.at(5));
        // Sorting the shuffled list must give the original back, which shows that no entry was
        // lost or doubled. This works because the names run from 0 to 7, one digit each, so text
        // order is number order.
        QStringList sorted = window.session().playlist().entries();
        sorted.sort();
        QCOMPARE(sorted, original);
        moved = moved || window.session().playlist().entries() != original;
    }
    QVERIFY(moved);

    // With no current entry there is nothing to follow, and the shuffle must not choose one: the
    // index stays -1 while the list still has eight entries.
    window.session().playlist().set_index(-1);
    window.shuffle_playlist();
    QCOMPARE(window.session().playlist().index(), -1);

    window.session().playlist().clear();
    window.shuffle_playlist();
    QVERIFY(window.session().playlist().entries().isEmpty());
}

void TestPlaylist::shuffle_lasts_until_the_next_file() {
    QTemporaryDir dir;
    const QStringList names = {"a.ogg", "b.ogg", "c.ogg", "d.ogg", "e.ogg"};
    fill_folder(dir, names);
    MediaPlayer window;
    window.session().set_play_next(false);
    window.session().open(dir.filePath("c.ogg"));
    // Shuffles again for as long as c.ogg lands in the last place, because the test needs an entry
    // after it. Without this, the lookup at index + 1 would run past the end of the list.
    do {
        window.shuffle_playlist();
    } while (window.session().playlist().index() ==
             window.session().playlist().entries().size() - 1);
    QCOMPARE(window.session().playlist().entries().at(window.session().playlist().index()),
             dir.filePath("c.ogg"));
    const QString following =
        window.session().playlist().entries().at(window.session().playlist().index() + 1);

    // Next follows the shuffled order; the file that starts rebuilds the list in name order.
    window.session().next();
    QCOMPARE(window.session().current(), following);
    QCOMPARE(names_of(window.session().playlist().entries()), names);
    // The index is that of the new file in the rebuilt list and not the old position plus one. If
    // d.ogg followed in the shuffled order, the index must now be 3.
    QCOMPARE(window.session().playlist().index(),
             int(window.session().playlist().entries().indexOf(following)));
}

void TestPlaylist::dialog_is_made_once_and_refilled_while_visible() {
    QTemporaryDir dir;
    fill_folder(dir, {"a.ogg", "b.ogg", "c.ogg"});
    MediaPlayer window;
    window.session().open(dir.filePath("b.ogg"));
    // The dialog pointer stays null until the dialog is first shown, so opening a file must cope
    // with having no dialog to update.
    QVERIFY(!window.playlist_dialog);

    window.show_playlist_dialog();
    PlaylistDialog *dialog = window.playlist_dialog;
    QVERIFY(dialog && dialog->isVisible() && !dialog->isModal());
    auto *list = dialog->findChild<QListWidget *>();
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->currentRow(), 1);

    window.session().next(); // a visible dialog follows every change
    QCOMPARE(list->currentRow(), 2);

    window.close_playlist_dialog(); // closing only hides it
    QVERIFY(!dialog->isVisible());
    window.clear_playlist();
    QCOMPARE(list->count(), 3); // a hidden dialog is not refilled...
    window.show_playlist_dialog();
    QCOMPARE(window.playlist_dialog, dialog); // ...until it is shown again, the same one
    QCOMPARE(list->count(), 0);
}

void TestPlaylist::save_playlist_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("choice"); // inside the temporary folder; empty cancels
    QTest::addColumn<int>("file_dialogs");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("written");
    QTest::newRow("three entries") << 3 << "list.m3u" << 1 << "Success: Playlist saved." << true;
    // The name is saved exactly as typed. The folder listing at the end of the test would show
    // list.m3u in place of list if a suffix were added.
    QTest::newRow("no extension added") << 3 << "list" << 1 << "Success: Playlist saved." << true;
    QTest::newRow("cancelled") << 3 << "" << 1 << "" << false;
    // Zero file dialogs are expected: an empty playlist is noticed before the user is asked for a
    // name.
    QTest::newRow("empty playlist")
        << 0 << "list.m3u" << 0 << "Info: The playlist is empty." << false;
    // The parent folder does not exist, so the file cannot be created. The expected text stops
    // after the colon because the rest may vary, which is why the test compares only the start.
    QTest::newRow("unwritable place")
        << 3 << "missing/list.m3u" << 1 << "Error: Could not save playlist: " << false;
}

void TestPlaylist::save_playlist() {
    QFETCH(int, entries);
    QFETCH(QString, choice);
    QFETCH(int, file_dialogs);
    QFETCH(QString, box);
    QFETCH(bool, written);

    QTemporaryDir dir;
    MediaPlayer window;
    // Accented letters in a folder and in a file name show that the entries are written as UTF-8,
    // the encoding the test reads them back with.
    const QStringList paths = {"/music/one.mp3", QString::fromUtf8("/música/d\u00e9j\u00e0.ogg"),
                               "/video/three.mkv"};
    window.session().playlist().set_entries(paths.mid(0, entries), entries > 0 ? 0 : -1);

    Answers answers;
    // An empty choice must stay an empty string to mean cancel. Passed through dir.filePath it
    // would become the path of the folder, and the dialog would be accepted.
    answers.file_choice = choice.isEmpty() ? QString() : dir.filePath(choice);
    window.save_playlist_to_file();

    QCOMPARE(answers.file_dialogs.size(), file_dialogs);
    if (file_dialogs > 0)
        QCOMPARE(answers.file_dialogs.first(), QString("Save Playlist"));
    if (box.isEmpty()) {
        QVERIFY(answers.boxes.isEmpty());
    } else {
        QCOMPARE(answers.boxes.size(), 1);
        QVERIFY2(answers.boxes.first().startsWith(box), qPrintable(answers.boxes.first()));
    }
    if (written) {
        QFile file(dir.filePath(choice));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Three lines that each end in a newline split into four parts, the last one empty. The
        // file is read without text mode, so a carriage return would stay in the parts and fail
        // the comparison.
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        QCOMPARE(lines, paths + QStringList{""}); // three lines, each ended, nothing else
    }
    // Only the chosen file, when one was written, is in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             written ? QStringList{choice} : QStringList{});
}

void TestPlaylist::open_folder_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("auto_playlist");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("expected"); // names of the playlist; empty: untouched
    QTest::addColumn<QString>("box");
    // The first name here is not the first in name order: a.webm must be the one that plays. With
    // the text file left out, two files are counted.
    const QStringList media = {"b.ogg", "notes.txt", "a.webm"};
    QTest::newRow("automatic playlist on")
        << media << true << "English" << false << QStringList{"a.webm", "b.ogg"}
        << "Success: Added 2 files to playlist";
    // The playlist gets one entry, yet the message still counts both media files in the folder.
    QTest::newRow("automatic playlist off")
        << media << false << "English" << false << QStringList{"a.webm"}
        << "Success: Playing first file only (2 files in folder)";
    QTest::newRow("Arabic, automatic playlist on")
        << media << true << "Arabic" << false << QStringList{"a.webm", "b.ogg"}
        << QString::fromUtf8("نجاح: تمت إضافة 2 ملف إلى قائمة التشغيل");
    QTest::newRow("Arabic, automatic playlist off")
        << media << false << "Arabic" << false << QStringList{"a.webm"}
        << QString::fromUtf8("نجاح: تم تشغيل الملف الأول فقط (2 ملف في المجلد)");
    QTest::newRow("no media files")
        << QStringList{"notes.txt", "cover.jpg"} << true << "English" << false << QStringList{}
        << "Info: No media files found in the selected folder";
    QTest::newRow("no media files, Arabic")
        << QStringList{"notes.txt"} << true << "Arabic" << false << QStringList{}
        << QString::fromUtf8("معلومة: لم يتم العثور على ملفات وسائط في المجلد المحدد");
    QTest::newRow("cancelled") << media << true << "English" << true << QStringList{} << "";
}

void TestPlaylist::open_folder() {
    QFETCH(QStringList, files);
    QFETCH(bool, auto_playlist);
    QFETCH(QString, language);
    QFETCH(bool, cancel);
    QFETCH(QStringList, expected);
    QFETCH(QString, box);

    QTemporaryDir dir;
    fill_folder(dir, files);
    MediaPlayer window;
    window.session().set_folder_playlist(auto_playlist);
    window.session().set_play_next(false);
    window.language = language;
    const QStringList before = {"/before/one.mp3", "/before/two.mp3"};
    // Entries from elsewhere with index 1 stand in for a playlist in use. Rows that open nothing
    // must leave both as they are, and the others must replace them and start at 0.
    window.session().playlist().set_entries(before, 1);

    Answers answers;
    answers.file_choice = cancel ? QString() : dir.path();
    QString playing_when_box_shown;
    // Records the current file at the moment the box is open, which later shows that a.webm had
    // already been opened when the message appeared.
    answers.on_box = [&] { playing_when_box_shown = window.session().current(); };
    window.open_folder();

    // The dialog's title follows the window's language.
    const QString title = language == "Arabic" ? QString::fromUtf8("اختيار مجلد") : "Select Folder";
    QCOMPARE(answers.file_dialogs, QStringList({title}));
    // The count waits for the first file to play (it could still fail, and its error comes
    // first then); a box that says nothing was opened comes at once.
    QTRY_COMPARE_WITH_TIMEOUT(answers.boxes, box.isEmpty() ? QStringList{} : QStringList{box},
                              10000);
    if (expected.isEmpty()) {
        QCOMPARE(window.session().playlist().entries(), before);
        QCOMPARE(window.session().playlist().index(), 1);
        QVERIFY(window.session().current().isEmpty());
        QCOMPARE(window.session().engine()->state(), nuvra::MediaEngine::State::Stopped);
    } else {
        QCOMPARE(names_of(window.session().playlist().entries()), expected);
        QCOMPARE(window.session().playlist().index(), 0);
        QCOMPARE(window.session().current(), dir.filePath("a.webm"));
        QCOMPARE(playing_when_box_shown, window.session().current());
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
    }
}

void TestPlaylist::repeat_button_setting_and_menu_agree() {
    MediaPlayer window;
    // Two Playback menus in front of whatever the window holds: only the first is searched.
    QMenu empty_playback("Playback");
    empty_playback.addAction("Something Else");
    // The test's menus are declared after the window, so they are destroyed before it and their
    // actions leave its menu bar then.
    QMenu playback("Playback");
    QAction *repeat_item = playback.addAction("Auto Repeat");
    repeat_item->setCheckable(true);
    QMenuBar *bar = window.menuBar();
    // This menu goes in front of the bar's first action, and the next call puts the empty one in
    // front of it. On a bar without actions value(0) is null, and insertMenu then appends.
    bar->insertMenu(bar->actions().value(0), &playback);
    bar->insertMenu(playback.menuAction(), &empty_playback);

    // The next check expects repeat to be on after one toggle, so it relies on the window starting
    // with repeat off.
    window.session().set_repeat(!window.session().repeat());
    QVERIFY(window.session().repeat());
    QCOMPARE(stored_setting("auto_repeat").toString(), QString("true"));
    QVERIFY(same_icon(window.repeat_btn->icon(), window.repeat_active_icon));
    QVERIFY(window.repeat_btn->styleSheet().contains("background-color: #27ae60"));
    QVERIFY(window.repeat_btn->styleSheet().contains("QPushButton:pressed"));
    QVERIFY(!repeat_item->isChecked()); // the search ended at the first Playback menu

    // With the first menu gone, the one holding the repeat item is the first Playback menu found.
    // The click below turns repeat off, which the item already shows, so the toggle after it is
    // what proves that the item is updated.
    bar->removeAction(empty_playback.menuAction());
    QTest::mouseClick(window.repeat_btn, Qt::LeftButton);
    QVERIFY(!window.session().repeat());
    QCOMPARE(stored_setting("auto_repeat").toString(), QString("false"));
    QVERIFY(same_icon(window.repeat_btn->icon(), window.repeat_icon));
    QVERIFY(window.repeat_btn->styleSheet().contains("background-color: #2d2d2d"));
    QVERIFY(!window.repeat_btn->styleSheet().contains("pressed"));
    QVERIFY(!repeat_item->isChecked());

    window.session().set_repeat(!window.session().repeat());
    QVERIFY(repeat_item->isChecked());
    QCOMPARE(stored_setting("auto_repeat").toString(), QString("true"));
}

void TestPlaylist::check_marks_follow_the_menus() {
    MediaPlayer window;
    window.language = "Arabic";
    // In Arabic the Playback menu may carry its Arabic or its English title, the Audio menu only
    // its Arabic one; the items may carry the translated or the English text.
    QMenu english_audio("Audio");
    QAction *english_mute = english_audio.addAction("Toggle Mute");
    english_mute->setCheckable(true);
    QMenu audio(QString::fromUtf8("الصوت"));
    QAction *mute_item = audio.addAction("Toggle Mute");
    mute_item->setCheckable(true);
    QMenu playback(QString::fromUtf8("التشغيل"));
    QAction *repeat_item = playback.addAction(QString::fromUtf8("التكرار التلقائي"));
    repeat_item->setCheckable(true);
    QMenuBar *bar = window.menuBar();
    // Each menu goes to the front, so the bar ends up as Playback, English Audio, Arabic Audio.
    // The English one comes first, and a search that accepted its title would tick the wrong item.
    for (QMenu *menu : {&audio, &english_audio, &playback})
        bar->insertMenu(bar->actions().value(0), menu);

    window.session().set_muted(!window.session().is_muted());
    QVERIFY(mute_item->isChecked());
    QVERIFY(!english_mute->isChecked());
    window.session().set_muted(!window.session().is_muted());
    QVERIFY(!mute_item->isChecked());
    window.session().set_repeat(!window.session().repeat());
    QVERIFY(repeat_item->isChecked());
}

void TestPlaylist::speed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("rate");
    for (const char *text : {"0.25x", "0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "2.0x", "5.0x"}) {
        QString number(text);
        // Drops the trailing x, so "0.25x" becomes 0.25, and the expected rate comes from the same
        // text that is chosen in the box.
        number.chop(1);
        QTest::newRow(text) << QString(text) << number.toDouble();
    }
}

void TestPlaylist::speed() {
    QFETCH(QString, text);
    QFETCH(double, rate);
    MediaPlayer window;
    // The tone lasts one second. Repeat keeps it from ending or giving way to another file while
    // the speed is being changed.
    window.session().set_repeat(true);
    window.session().open(data_file("tone.ogg"));
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
    window.session().toggle_play(); // the rate applies while paused too
    // Choosing the text already shown in a combo box signals no change. Going through another
    // speed first, 2.0x for the 1.0x row and 1.0x for the others, makes the second call a real
    // change.
    window.speed_combo->setCurrentText(text == "1.0x" ? "2.0x" : "1.0x");
    window.speed_combo->setCurrentText(text);
    QCOMPARE(window.session().rate(), rate);
    QCOMPARE(window.session().engine()->rate(), rate);
    QCOMPARE(stored_setting("playback_speed").toDouble(), rate);
}

void TestPlaylist::jump_to_time_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<qint64>("position"); // -1: unchanged
    QTest::addColumn<QString>("box");
    const QString out_of_range = "Error: This time is outside the length of the media.";
    const QString invalid = "Error: Invalid time. Use hh:mm:ss, mm:ss or seconds.";
    // The tone lasts exactly one second; the test starts at 400 ms.
    QTest::newRow("seconds") << "0" << true << qint64(0) << "";
    // The upper limit is inclusive: 1 s is 1000 ms, equal to the duration, and is accepted. The
    // row with 2 s is the first whole second to be refused.
    QTest::newRow("total equal to the duration") << "1" << true << qint64(1000) << "";
    QTest::newRow("minutes and seconds") << "0:01" << true << qint64(1000) << "";
    QTest::newRow("hours, minutes, seconds") << "00:00:01" << true << qint64(1000) << "";
    // The fields are added up with their signs, so 60 - 59 gives 1 s. The sum is what must be in
    // range, not each field.
    QTest::newRow("negative field") << "1:-59" << true << qint64(1000) << "";
    QTest::newRow("Arabic-Indic digits")
        << QString::fromUtf8("\u0660:\u0661") << true << qint64(1000) << "";
    QTest::newRow("one second past the duration") << "2" << true << qint64(-1) << out_of_range;
    QTest::newRow("1:30 is past a short media") << "1:30" << true << qint64(-1) << out_of_range;
    // A negative number can be read, so it gets the range message and not the one about an invalid
    // time.
    QTest::newRow("negative total") << "-5" << true << qint64(-1) << out_of_range;
    QTest::newRow("four fields") << "1:2:3:4" << true << qint64(-1) << invalid;
    QTest::newRow("decimal point") << "1.5" << true << qint64(-1) << invalid;
    QTest::newRow("empty seconds") << "1:" << true << qint64(-1) << invalid;
    QTest::newRow("letters") << "abc" << true << qint64(-1) << invalid;
    // Blank input counts as nothing typed and closes without a message, while an empty field next
    // to a colon, as in "1:", is reported as invalid.
    QTest::newRow("blank") << "   " << true << qint64(-1) << "";
    QTest::newRow("cancelled") << "0" << false << qint64(-1) << "";
}

void TestPlaylist::jump_to_time() {
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(qint64, position);
    QFETCH(QString, box);

    QTemporaryDir dir;
    fill_folder(dir, {"tone.ogg"});
    MediaPlayer window;
    window.session().set_play_next(false);
    window.session().open(dir.filePath("tone.ogg"));
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
    // Playback is paused before the position is set, so that a refused jump can be checked against
    // exactly 400 ms and not a moving value.
    window.session().toggle_play();
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Paused));
    // The engine learns the duration some time after opening. The jump is checked against it, so
    // going on too early would refuse times that are valid.
    QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->duration(), qint64(1000), 5000);
    window.session().engine()->seek(400);
    QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->position(), qint64(400), 5000);

    Answers answers;
    answers.typed_time = typed;
    answers.accept_jump = accept;
    // Returns after the dialog, and the error box if there is one, has been answered. The counts
    // can therefore be compared straight away, while the position is waited for.
    window.jump_to_specific_time();

    QCOMPARE(answers.jump_dialogs, 1);
    QCOMPARE(answers.jump_title, QString("Jump to Time"));
    QCOMPARE(answers.jump_prompt, QString("Enter a time:"));
    QCOMPARE(answers.jump_placeholder, QString("00:00:00 or 00:00"));
    QCOMPARE(answers.jump_size, QSize(300, 150));
    QVERIFY(answers.jump_has_ok_and_cancel);
    QCOMPARE(answers.boxes, box.isEmpty() ? QStringList{} : QStringList{box});
    QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->position(), position < 0 ? 400 : position,
                              5000);
    // Jumping leaves a paused media paused.
    QVERIFY(!window.session().is_playing());
    QVERIFY(window.session().engine()->state() != nuvra::MediaEngine::State::Playing);
}

void TestPlaylist::jump_without_media_or_duration() {
    MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
    {
        // The inner block ends this helper before the next one is made, so two of them never
        // answer the same dialog and each starts counting from zero.
        Answers answers;
        window.jump_to_specific_time();
        QCOMPARE(answers.jump_dialogs, 0);
        QCOMPARE(answers.boxes, QStringList({"Info: No media is open."}));
    }
    // A media whose length the engine does not know yet accepts only 0.
    window.session().open("/not/loaded.ogg");
    for (const QString typed : {"0", "1"}) {
        Answers answers;
        answers.typed_time = typed;
        window.jump_to_specific_time();
        QCOMPARE(answers.jump_dialogs, 1);
        QCOMPARE(answers.boxes,
                 typed == "0"
                     ? QStringList{}
                     : QStringList{"Error: This time is outside the length of the media."});
    }
}

// The playlist moves on while the dialog is open: the time typed for the one-second tone is
// neither checked against nor applied to the twenty-second file that now plays.
void TestPlaylist::jump_applies_only_to_the_file_it_was_opened_on() {
    QTemporaryDir dir;
    fill_folder(dir, {"a.ogg"});
    // The long file is named b.ogg so that it follows a.ogg in name order and is what next() goes
    // to.
    QVERIFY(QFile::copy(data_file("long.ogg"), dir.filePath("b.ogg")));
    MediaPlayer window;
    window.session().open(dir.filePath("a.ogg"));
    QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));

    Answers answers;
    // 15 s is past the end of the tone but within the longer file. Checking it against the first
    // would give an error box, and applying it to the second would move the position to about
    // 15000 ms.
    answers.typed_time = "15";
    answers.on_jump = [&] {
        window.session().next();
        QVERIFY(wait_for_state(window, nuvra::MediaEngine::State::Playing));
        // The new file's duration must be known before OK is pressed. Otherwise the typed time
        // could be refused merely because the length was missing, and the test would prove
        // nothing.
        QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->duration(), qint64(20000), 5000);
    };
    window.jump_to_specific_time();

    QCOMPARE(answers.jump_dialogs, 1);
    QCOMPARE(window.session().current(), dir.filePath("b.ogg"));
    QCOMPARE(answers.boxes, QStringList{});
    // Gives a jump that takes effect late the time to show. Normal play has covered far less than
    // 5 s by then, so the limit clearly separates it from a jump to 15 s.
    QTest::qWait(300);
    QVERIFY(window.session().engine()->position() < 5000);
}

// The moc file is included after this line because the test class, with its Q_OBJECT, is defined
// in a source file and not in a header.
NUVRA_TEST_MAIN(TestPlaylist)
#include "tst_playlist.moc"
