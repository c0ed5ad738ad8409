// The playlist dialog: its rows and marks, the info line, Clear, double-click to play and the
// re-styling when it is shown.

#include "test_support.h"

#include "dialogs/dialog_host.h"
#include "dialogs/playlist_dialog.h"
#include "i18n/translation_manager.h"
#include "player/media_player.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Drives a PlaylistDialog as a user would and compares its widgets, and the window's session, with
// expected values. Most cases build a MediaPlayer, take the dialog from create_playlist_dialog(),
// fill it with update_playlist() and read its public widgets back. Filling the dialog and filling
// the session's playlist are separate steps, so the cases that act on the session give both the
// same paths. The last case puts a small host in the window's place and watches the dialog's
// signals instead of a session.
QString files_text(const MediaPlayer &window) {
    return window.translation_manager->get_string(window.language, "files_in_playlist");
}

// Any window can hold the player's dialogs: this one gives German texts and the dark look.
class GermanDarkHost : public QWidget, public DialogHost {
public:
    // Hands out a reference to the host's own member, so the host has to outlive the dialog that
    // reads its texts through it.
    const TranslationManager &dialog_translations() const override { return translations; }
    QString dialog_language() const override { return "German"; }
    bool dialog_dark_theme() const override { return true; }
    TranslationManager translations;
};

} // namespace

class TestPlaylistDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, for a data-driven one, before each row, so
    // both rows of rows_mark_the_current_entry() start from a wiped home.
    void init() { nuvra::test::home().wipe(); }

    void builds_its_widgets();
    void rows_mark_the_current_entry_data();
    void rows_mark_the_current_entry();
    void refilling_replaces_the_rows();
    void clear_empties_the_window_playlist_and_keeps_playing();
    void double_click_plays_the_row();
    void showing_takes_the_window_theme();
    void works_for_any_host_and_sends_requests();
};

void TestPlaylistDialog::builds_its_widgets() {
    MediaPlayer window;
    PlaylistDialog &dialog = *window.create_playlist_dialog();
    QCOMPARE(dialog.windowTitle(),
             window.translation_manager->get_string("English", "playlist_title"));
    // Its default size, which the English content fits; it can be made larger.
    QCOMPARE(dialog.size(), QSize(450, 400));
    QVERIFY(dialog.maximumWidth() > 450 && dialog.maximumHeight() > 400);
    QVERIFY(!dialog.isModal());
    QCOMPARE(dialog.clear_btn->text(), window.translation_manager->get_string("English", "clear"));
    // Before the first update_playlist() the info line holds one number and the text; after a fill
    // a second number follows, even for an empty list.
    QCOMPARE(dialog.info_label->text(), "0 " + files_text(window));
    QCOMPARE(dialog.playlist_widget->count(), 0);
    QCOMPARE(dialog.styleSheet(), ModernDialog::dark_style_sheet());
}

void TestPlaylistDialog::rows_mark_the_current_entry_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("texts");
    // The number that ends the info line is index + 1: index 1 gives "2", and -1, for no current
    // entry, gives "0".
    QTest::addColumn<QString>("info_end");
    QTest::newRow("second entry playing")
        << 1 << QStringList({"a.mp4", "\u25B6 b.mp4", "c.mp4"}) << "2";
    QTest::newRow("no entry playing") << -1 << QStringList({"a.mp4", "b.mp4", "c.mp4"}) << "0";
}

void TestPlaylistDialog::rows_mark_the_current_entry() {
    QFETCH(int, index);
    QFETCH(QStringList, texts);
    QFETCH(QString, info_end);
    MediaPlayer window;
    PlaylistDialog &dialog = *window.create_playlist_dialog();
    // Paths from two folders: the row text keeps the file name alone, so the folder has to survive
    // elsewhere in the item.
    const QStringList paths = {"/music/a.mp4", "/music/b.mp4", "/films/c.mp4"};
    dialog.update_playlist(paths, index);

    QListWidget *list = dialog.playlist_widget;
    QCOMPARE(list->count(), 3);
    for (int row = 0; row < 3; ++row) {
        QListWidgetItem *item = list->item(row);
        QCOMPARE(item->text(), texts.at(row));
        // The full path travels in Qt::UserRole, because the text has lost the folder and may
        // carry the mark.
        QCOMPARE(item->data(Qt::UserRole).toString(), paths.at(row));
        const bool marked = row == index;
        QCOMPARE(item->font().bold(), marked);
        // QColor compares alpha too: an unmarked row has to report a fully transparent background,
        // and opaque black would fail.
        QCOMPARE(item->background().color(), marked ? QColor(52, 152, 219) : QColor(0, 0, 0, 0));
        if (marked)
            QCOMPARE(item->foreground().color(), QColor(Qt::white));
    }
    QCOMPARE(list->currentRow(), index);
    QCOMPARE(dialog.info_label->text(), "3 " + files_text(window) + " " + info_end);
}

void TestPlaylistDialog::refilling_replaces_the_rows() {
    MediaPlayer window;
    PlaylistDialog &dialog = *window.create_playlist_dialog();
    dialog.update_playlist({"/a/one.ogg", "/a/two.ogg"}, 0);
    // The second fill must clear the first: one row is left, where appending would give three.
    dialog.update_playlist({"/b/three.ogg"}, 0);
    QCOMPARE(dialog.playlist_widget->count(), 1);
    QCOMPARE(dialog.playlist_widget->item(0)->text(), QString("\u25B6 three.ogg"));

    // An index past the end marks nothing and makes no row current.
    dialog.update_playlist({"/b/three.ogg"}, 5);
    QCOMPARE(dialog.playlist_widget->item(0)->text(), QString("three.ogg"));
    QCOMPARE(dialog.playlist_widget->currentRow(), -1);

    dialog.update_playlist({}, -1);
    QCOMPARE(dialog.playlist_widget->count(), 0);
    QCOMPARE(dialog.info_label->text(), "0 " + files_text(window) + " 0");
}

void TestPlaylistDialog::clear_empties_the_window_playlist_and_keeps_playing() {
    MediaPlayer window;
    window.session().open(nuvra::test::data_file("tone.ogg"));
    // Opening is asynchronous, so wait for Playing before the entries are replaced; otherwise the
    // last check could pass or fail by timing.
    QTRY_COMPARE(window.session().engine()->state(), nuvra::MediaEngine::State::Playing);
    window.session().playlist().set_entries(QStringList{"/x/a.ogg", "/x/b.ogg"}, 1);
    PlaylistDialog &dialog = *window.create_playlist_dialog();
    dialog.update_playlist(window.session().playlist().entries(), 1);

    dialog.clear_btn->click();
    QVERIFY(window.session().playlist().entries().isEmpty());
    QCOMPARE(window.session().playlist().index(), -1);
    QCOMPARE(window.session().engine()->state(), nuvra::MediaEngine::State::Playing);
}

void TestPlaylistDialog::double_click_plays_the_row() {
    // Declared before the window, so the window is destroyed first and the copied files outlive
    // the player that has one open.
    QTemporaryDir folder;
    QStringList paths;
    for (const char *name : {"a.webm", "b.webm"}) {
        paths << QDir(folder.path()).filePath(name);
        QVERIFY(QFile::copy(nuvra::test::data_file("clip.webm"), paths.last()));
    }
    MediaPlayer window;
    window.session().playlist().set_entries(paths, 0);
    PlaylistDialog &dialog = *window.create_playlist_dialog();
    dialog.update_playlist(paths, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QListWidget *list = dialog.playlist_widget;
    // visualItemRect() answers in viewport coordinates, which is why the clicks go to
    // list->viewport() and not to the list. The rows need a laid-out view, hence the wait for
    // exposure above.
    const QRect row = list->visualItemRect(list->item(1));
    // The view takes a double click on the row that the first click pressed.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    // The session has switched by the time the double click returns; the engine reaches Playing
    // later through the event loop, so only that check polls.
    QCOMPARE(window.session().current(), paths.at(1));
    QCOMPARE(window.session().playlist().index(), 1);
    QTRY_COMPARE(window.session().engine()->state(), nuvra::MediaEngine::State::Playing);
}

void TestPlaylistDialog::showing_takes_the_window_theme() {
    MediaPlayer window;
    PlaylistDialog &dialog = *window.create_playlist_dialog();
    QCOMPARE(dialog.styleSheet(), ModernDialog::dark_style_sheet());

    // Hidden: a theme change does not reach it until it shows again.
    window.apply_theme("Light");
    QCOMPARE(dialog.styleSheet(), ModernDialog::dark_style_sheet());
    dialog.show();
    QCOMPARE(dialog.styleSheet(), ModernDialog::light_style_sheet());

    // Closing only hides it; it shows again in the theme of that moment.
    dialog.reject();
    QVERIFY(!dialog.isVisible());
    window.apply_theme("Dark");
    dialog.show();
    QCOMPARE(dialog.styleSheet(), ModernDialog::dark_style_sheet());

    // Without the main window as parent it keeps the light look.
    PlaylistDialog orphan;
    // The window is dark at this moment, so a light orphan shows that it takes nothing from it.
    orphan.show();
    QCOMPARE(orphan.styleSheet(), ModernDialog::light_style_sheet());
}

// Without the main window: texts and theme come from the host, and each action goes out as a
// request that nobody has to answer.
void TestPlaylistDialog::works_for_any_host_and_sends_requests() {
    GermanDarkHost host;
    // Declared after the host, so it is destroyed first and the host never deletes a dialog that
    // lives on the stack.
    PlaylistDialog dialog(&host);
    const QString german_title = host.translations.get_string("German", "playlist_title");
    // Without this check, a lookup that fell back to English would satisfy the title comparison
    // below.
    QVERIFY(german_title != host.translations.get_string("English", "playlist_title"));
    QCOMPARE(dialog.windowTitle(), german_title);
    QCOMPARE(dialog.styleSheet(), ModernDialog::dark_style_sheet());

    // The spies have to be connected before the first action, since a spy records only what is
    // emitted while it exists.
    QSignalSpy plays(&dialog, &PlaylistDialog::play_requested);
    QSignalSpy clears(&dialog, &PlaylistDialog::clear_requested);
    QSignalSpy sorts(&dialog, &PlaylistDialog::sort_requested);
    QSignalSpy shuffles(&dialog, &PlaylistDialog::shuffle_requested);
    dialog.update_playlist({"/music/a.ogg", "/music/b.ogg"}, 0);
    dialog.play_selected_item(dialog.playlist_widget->item(1));
    // No item means no request: the count of plays stays at the one from row 1.
    dialog.play_selected_item(nullptr);
    dialog.clear_btn->click();
    dialog.sort_playlist("name");
    dialog.shuffle_playlist();
    QCOMPARE(plays.size(), 1);
    // The request carries the row's full path, not its visible text.
    QCOMPARE(plays.first().first().toString(), QString("/music/b.ogg"));
    QCOMPARE(clears.size(), 1);
    QCOMPARE(sorts.size(), 1);
    QCOMPARE(sorts.first().first().toString(), QString("name"));
    QCOMPARE(shuffles.size(), 1);
}

// A class with Q_OBJECT that is defined in a .cpp needs its moc output included there, so the
// include below has to stay and match the file's name.
NUVRA_TEST_MAIN(TestPlaylistDialog)
#include "tst_playlist_dialog.moc"
