// The menu bar, the video's context menu, the control tooltips, the recent-files submenu and the
// last media, on a real window.

#include "test_support.h"

#include "fake_engine.h"

#include "i18n/translation_manager.h"
#include "media/media_utils.h"
#include "player/media_player.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "widgets/video_view.h"
#include "widgets/volume_slider.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoWidget>

#include <algorithm>
#include <functional>
#include <memory>

using nuvra::test::data_file;

namespace {

// One line per menu entry: "-" for a separator, "> text" for a submenu, the text otherwise, with
// " [ ]" or " [x]" after a checkable entry.
QStringList describe(const QMenu *menu) {
    QStringList lines;
    for (const QAction *action : menu->actions()) {
        // The order of the tests decides the notation. A submenu's action is caught before the
        // checkable test, so it is written as "> text" with no mark even if it were checkable, and
        // a separator is "-" whatever text it carries.
        if (action->isSeparator())
            lines << "-";
        else if (action->menu())
            lines << "> " + action->text();
        else if (action->isCheckable())
            lines << action->text() + (action->isChecked() ? " [x]" : " [ ]");
        else
            lines << action->text();
    }
    return lines;
}

// Compares the whole text exactly and returns the first match, without looking inside submenus.
// The result is null when nothing matches, so a caller that uses it unchecked relies on the entry
// being there.
QAction *find_action(const QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Reads the menu as it stands and asks for no refresh, so a comparison right after an operation
// shows that the operation itself rebuilt the entries.
QStringList recent_entries(const MediaPlayer &window) {
    return describe(window.recent_files_menu);
}

// A new AppSettings is created on each call, so this reads the stored value and not a list held by
// the window. A value stored as plain text comes back as a list of one entry.
QStringList stored_recent_files() {
    return AppSettings().load_setting(settings_keys::recent_files).toStringList();
}

// Opens the window's context menu, hands the open menu to `inspect`, then closes it.
bool with_context_menu(MediaPlayer &window, const std::function<void(QMenu *)> &inspect) {
    bool seen = false;
    // Queued before the menu is opened, because show_context_menu is expected to hold control
    // until the menu closes. The timer then fires inside that wait, while the popup is up. The
    // lambda captures locals by reference, so it has to run before this function returns.
    QTimer::singleShot(0, &window, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // With no popup showing, `inspect` is not called and `seen` stays false, which lets the
        // caller fail its check instead of comparing empty data.
        if (!menu)
            return;
        seen = true;
        inspect(menu);
        // Closing the menu is what lets show_context_menu return. The menu is no longer there
        // after that, so `inspect` has to copy whatever it needs.
        menu->close();
    });
    window.show_context_menu(QPoint(5, 5));
    return seen;
}

// The list is empty if no menu opened. Callers that index it with at() need the menu to have
// appeared, while value() gives an empty string in that case.
QStringList context_menu_texts(MediaPlayer &window) {
    QStringList texts;
    with_context_menu(window, [&](QMenu *menu) { texts = describe(menu); });
    return texts;
}

// Empty files that exist on disk under the given names.
QStringList make_files(const QTemporaryDir &dir, const QStringList &names) {
    QStringList paths;
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // A file that cannot be created is left out of the result, so the list can be shorter than
        // `names`. The order is kept, and the file is closed when `file` goes out of scope.
        if (file.open(QIODevice::WriteOnly))
            paths << path;
    }
    return paths;
}

// Runs the event loop until the engine reports Playing or `timeout` milliseconds pass, and returns
// false on a timeout. If the engine is already playing it returns true without waiting.
bool wait_for_playing(MediaPlayer &window, int timeout = 10000) {
    return QTest::qWaitFor(
        [&] { return window.session().engine()->state() == nuvra::MediaEngine::State::Playing; },
        timeout);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// test of the same name, which then runs once for each row and reads the columns with QFETCH.
class TestMenus : public QObject {
    Q_OBJECT

private slots:
    void init();

    // menu bar
    void menu_bar_data();
    void menu_bar();
    void menu_items_run_their_operations();
    void rebuilding_in_another_language_keeps_the_check_marks_working();
    void subtitle_item_replaces_the_shortcut_action();

    // context menu
    void context_menu_data();
    void context_menu();
    void repeat_from_the_context_menu_shows_everywhere();
    void context_menu_follows_the_theme_and_lives_only_while_open();
    void short_words_follow_the_language_data();
    void short_words_follow_the_language();

    // tooltips
    void tooltips_data();
    void tooltips();

    // recent files
    void recent_files_keep_twenty_and_show_ten();
    void replaying_moves_a_file_to_the_front();
    void missing_or_empty_paths_are_not_added();
    void deleted_file_is_pruned_and_the_list_stored();
    void one_entry_read_back_as_text_shows_one_entry();
    void clearing_leaves_only_the_disabled_entry();
    void entry_text_shows_an_ampersand_as_it_is();
    void played_file_is_added_and_a_recent_entry_plays_without_reordering();

    // last media
    void save_last_media_data();
    void save_last_media();
    void load_last_media_data();
    void load_last_media();
};

// Qt Test calls this before each test function and again before each data row. Recent files and
// last media therefore start out empty, whatever the test before it stored, and the exact lists
// compared below depend on that.
void TestMenus::init() {
    nuvra::test::home().wipe();
    AppSettings settings;
    settings.save_setting(settings_keys::recent_files, QStringList());
    settings.save_setting(settings_keys::last_media_file, QString());
}

// ---- menu bar ----

void TestMenus::menu_bar_data() {
    // The second row points the translations at an empty directory. Lookups then return the key
    // itself, so the same table of keys checks both the English texts and the fallback.
    QTest::addColumn<bool>("with_languages");
    QTest::newRow("English") << true;
    QTest::newRow("no language files: keys") << false;
}

void TestMenus::menu_bar() {
    QFETCH(bool, with_languages);
    QTemporaryDir empty;
    // The window and `texts` get the same base, so both find the language files or both miss them.
    // An empty string selects the default location.
    const QString base = with_languages ? QString() : empty.path();
    MediaPlayer window(QString(), base);
    const TranslationManager texts(base);
    const auto t = [&](const QString &key) { return texts.get_string("English", key); };

    // Menu title key, then its entries: "-" separator, ">key" submenu, "key [ ]" checkable.
    const QList<QPair<const char *, QStringList>> structure = {
        {"file_menu",
         {"open_file", "open_folder", "open_url", ">recent_files", "open_subtitle", "-",
          "save_playlist", "-", "exit"}},
        {"playback_menu",
         {"stop", "-", "auto_repeat [ ]", "-", "jump_to_time", "ab_loop", "previous_track",
          "next_track", "-", ">chapters"}},
        {"audio_menu",
         {"increase_volume", "decrease_volume", "-", "toggle_mute [ ]", "-", ">audio_track", "-",
          "equalizer", "level_volume [ ]"}},
        {"video_menu",
         {">aspect_ratio", "crop_to_fill [ ]", "-", "zoom_in", "zoom_out", "zoom_reset", "-",
          "rotate_left", "rotate_right", "flip_horizontal [ ]", "-", "picture_adjustments"}},
        {"tools_menu", {"settings", "take_screenshot"}},
        {"view_menu",
         {"fullscreen", "-", "toggle_subtitles [x]", ">subtitle_track", ">secondary_subtitle",
          ">subtitle_encoding", ">subtitle_placement_menu", "-", ">deinterlace", "-",
          "show_playlist"}},
        {"help_menu", {"about"}},
    };

    const QList<QAction *> menus = window.menuBar()->actions();
    // The sizes are compared before the loop because `structure` is indexed by the position in the
    // menu bar. A failed QCOMPARE leaves the test, so the loop cannot run past the end of the
    // table.
    QCOMPARE(menus.size(), structure.size());
    for (int i = 0; i < menus.size(); ++i) {
        QCOMPARE(menus[i]->text(), t(structure[i].first));
        QVERIFY(menus[i]->menu());
        QStringList expected;
        for (QString entry : structure[i].second) {
            if (entry == "-") {
                expected << entry;
            } else if (entry.startsWith('>')) {
                expected << "> " + t(entry.mid(1));
            } else {
                // Splits a checkable entry at its first space, so that the key is translated and
                // the mark is not. For "toggle_mute [ ]" the space is at 11: left(11) gives
                // "toggle_mute", and mid(11) puts " [ ]" back after the translated text. Without a
                // space the whole entry is the key.
                const qsizetype mark = entry.indexOf(' ');
                expected << (mark < 0 ? t(entry) : t(entry.left(mark)) + entry.mid(mark));
            }
        }
        QCOMPARE(describe(menus[i]->menu()), expected);
        // An entry shows the keys of the window's shortcut for it, bound to the open menu alone.
        for (const QAction *action : menus[i]->menu()->actions()) {
            if (action->shortcut().isEmpty())
                continue;
            // Qt treats two active shortcuts with the same keys as ambiguous and triggers neither
            // action normally. The narrow context keeps the menu entry from competing with the
            // window's action while the keys still show beside the text.
            QCOMPARE(action->shortcutContext(), Qt::WidgetShortcut);
            const QList<QAction *> window_actions = window.actions();
            // Looks for an action of the window itself with the same keys. Without one, the menu
            // would show a shortcut that does nothing while the menu is closed.
            QVERIFY2(std::any_of(window_actions.begin(), window_actions.end(),
                                 [action](const QAction *bound) {
                                     return bound->shortcut() == action->shortcut();
                                 }),
                     qPrintable(action->text()));
        }
    }

    // Other code and tests reach the menus through these members, so they have to be the very
    // objects in the bar and not separate menus with equal entries.
    QCOMPARE(menus[2]->menu(), window.audio_menu);
    QCOMPARE(menus[3]->menu(), window.video_menu);
    // What a user reads beside the entries.
    QCOMPARE(window.file_menu->actions().at(0)->shortcut(), QKeySequence("Ctrl+O"));
    // Separators count as actions, so the positions follow the table above: in the audio menu
    // "equalizer" is at 7, after four entries and three separators.
    QCOMPARE(window.audio_menu->actions().at(7)->shortcut(), QKeySequence("Ctrl+E"));
    QCOMPARE(window.view_menu->actions().at(2)->shortcut(), QKeySequence("Ctrl+H"));
    QCOMPARE(window.file_menu->actions().at(3)->menu(), window.recent_files_menu);
    // init() stored an empty list, so the submenu holds just its placeholder.
    QCOMPARE(describe(window.recent_files_menu), QStringList{t("no_recent_files")});
    QCOMPARE(window.windowTitle(), t("app_title"));
    // The lookups above are the table's; these pin down what a user reads.
    if (with_languages) {
        QCOMPARE(menus[0]->text(), QString("File"));
        QCOMPARE(window.windowTitle(), QString("Nuvra Media Player"));
    } else {
        QCOMPARE(menus[0]->text(), QString("file_menu"));
        QCOMPARE(window.file_menu->actions().at(0)->text(), QString("open_file"));
    }
}

void TestMenus::menu_items_run_their_operations() {
    MediaPlayer window;
    window.show();
    // The last check of this test is that Exit hides the window, which proves something only if
    // the window was really on screen before.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAction *repeat = find_action(window.playback_menu, "Auto Repeat");
    QVERIFY(repeat);
    // trigger() flips the mark of a checkable action by itself, so the mark alone would not prove
    // that the operation ran. The session and the mark are compared after switching on and again
    // after switching off, which also shows that they do not drift apart.
    repeat->trigger();
    QVERIFY(window.session().repeat());
    QVERIFY(repeat->isChecked());
    repeat->trigger();
    QVERIFY(!window.session().repeat());
    QVERIFY(!repeat->isChecked());

    QAction *mute = find_action(window.audio_menu, "Mute");
    QVERIFY(mute);
    mute->trigger();
    QVERIFY(window.session().is_muted());
    QVERIFY(mute->isChecked());

    find_action(window.audio_menu, "Volume Down")->trigger();
    // The sound is still muted here, so the values also show that muting leaves the volume number
    // alone: Volume Down gives 40, and Volume Up adds 10 to return to 50.
    QCOMPARE(window.session().volume(), 40);
    find_action(window.audio_menu, "Volume Up")->trigger();
    QCOMPARE(window.session().volume(), 50);

    // Exit takes the window's own close path.
    find_action(window.file_menu, "Exit")->trigger();
    QVERIFY(!window.isVisible());
    // The stored value matches the session's last volume, so closing through the menu also saved
    // the settings.
    QCOMPARE(AppSettings().load_setting(settings_keys::volume).toInt(), 50);
}

void TestMenus::rebuilding_in_another_language_keeps_the_check_marks_working() {
    MediaPlayer window;
    // A QPointer becomes null when its object is destroyed, so the test can tell that the old menu
    // was deleted and not just taken off the bar.
    QPointer<QMenu> old_file_menu = window.file_menu;
    window.language = "German";
    window.update_ui_language();
    // Objects released with deleteLater() are destroyed when their deferred-delete event is
    // handled, and the test has not returned to an event loop. Sending those events here, for all
    // receivers, makes the check below independent of timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old_file_menu);

    // Seven titles, as after the first build. Old menus left in place would add to the count.
    QCOMPARE(window.menuBar()->actions().size(), 7);
    const TranslationManager texts;
    QCOMPARE(window.menuBar()->actions().at(1)->text(),
             texts.get_string("German", "playback_menu"));
    // Guards against a German table that falls back to English: the comparison above would pass
    // with the same wrong text on both sides.
    QVERIFY(window.menuBar()->actions().at(1)->text() != QString("Playback"));
    QCOMPARE(window.recent_files_menu->title(), texts.get_string("German", "recent_files"));
    QCOMPARE(window.play_btn->toolTip(), texts.get_string("German", "play") + "/" +
                                             texts.get_string("German", "pause") + " (Space)");

    // The repeat and mute marks are found again by their translated texts.
    window.session().set_repeat(!window.session().repeat());
    window.session().set_muted(!window.session().is_muted());
    // The changes were made on the session and not through the menu, so a set mark shows that the
    // session's state reaches the rebuilt actions and not the deleted ones. One flip gives a
    // checked mark because both start switched off.
    QVERIFY(
        find_action(window.playback_menu, texts.get_string("German", "auto_repeat"))->isChecked());
    QVERIFY(find_action(window.audio_menu, texts.get_string("German", "toggle_mute"))->isChecked());
}

void TestMenus::subtitle_item_replaces_the_shortcut_action() {
    MediaPlayer window;
    QAction *item = find_action(window.view_menu, "Show Subtitles");
    QVERIFY(item);
    // The member has to point at the menu's entry, because the window's later changes to the
    // subtitle mark are expected to show there.
    QCOMPARE(window.toggle_subtitles_action, item);
    QVERIFY(item->isCheckable());
    QVERIFY(item->isChecked());
    // It shows Ctrl+H, which stays the window's own action's.
    QCOMPARE(item->shortcut(), QKeySequence("Ctrl+H"));
    QCOMPARE(item->shortcutContext(), Qt::WidgetShortcut);

    // Playing a file without subtitles clears the mark.
    window.session().open(data_file("clip.webm"));
    // There is no wait after open(), so both the flag and the mark have to be updated before that
    // call returns.
    QVERIFY(!window.has_subtitles);
    QVERIFY(!item->isChecked());
}

// ---- context menu ----

void TestMenus::context_menu_data() {
    // `first` and `third` are the entries at positions 0 and 2, the ones that change with these
    // columns. The rest of the menu is spelled out in the test. The two "keys" rows show that the
    // lower-case keys are used as they are when no language file is found.
    QTest::addColumn<bool>("with_languages");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("third");

    QTest::newRow("paused, sound on") << true << false << false << "▶ Play/Pause"
                                      << "🔇 Mute";
    QTest::newRow("paused, muted") << true << false << true << "▶ Play/Pause"
                                   << "🔊 Unmute";
    QTest::newRow("playing, sound on") << true << true << false << "⏸ Pause"
                                       << "🔇 Mute";
    QTest::newRow("playing, muted") << true << true << true << "⏸ Pause"
                                    << "🔊 Unmute";
    QTest::newRow("keys, paused") << false << false << false << "▶ play/pause"
                                  << "🔇 mute";
    QTest::newRow("keys, playing, muted") << false << true << true << "⏸ pause"
                                          << "🔊 unmute";
}

void TestMenus::context_menu() {
    QFETCH(bool, with_languages);
    QFETCH(bool, playing);
    QFETCH(bool, muted);
    QFETCH(QString, first);
    QFETCH(QString, third);

    QTemporaryDir empty;
    // With the fake engine the test reports the playback state by hand, so "playing" and "paused"
    // hold at once and need neither a media file nor a wait.
    MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>(), QStringList(),
                       with_languages ? QString() : empty.path());
    nuvra::test::fake(window.session().engine())
        .report_state(playing ? nuvra::MediaEngine::State::Playing
                              : nuvra::MediaEngine::State::Paused);
    // Flips the current value, which gives "muted" because a new window starts with the sound on.
    // The state is set before the menu is opened, since the texts are read from that one opening.
    if (muted)
        window.session().set_muted(!window.session().is_muted());

    const QStringList texts = context_menu_texts(window);
    QStringList expected;
    if (with_languages) {
        expected = {first,
                    "⏹ Stop",
                    third,
                    "-",
                    "⛶ Full Screen",
                    "🔁 Auto Repeat: Off",
                    "> Chapters",
                    "> Video",
                    "📷 Take Screenshot",
                    "-",
                    "📁 Open File…",
                    "🌐 Open URL…",
                    "📝 Open Subtitles…",
                    "> Subtitle track",
                    "> Secondary subtitle",
                    "> Subtitle encoding",
                    "-",
                    "⚙️ Settings",
                    "📋 Show Playlist"};
    } else {
        expected = {first,
                    "⏹ stop",
                    third,
                    "-",
                    "⛶ fullscreen",
                    "🔁 auto_repeat: repeat_off",
                    "> chapters",
                    "> video_menu",
                    "📷 take_screenshot",
                    "-",
                    "📁 open_file",
                    "🌐 open_url",
                    "📝 open_subtitle",
                    "> subtitle_track",
                    "> secondary_subtitle",
                    "> subtitle_encoding",
                    "-",
                    "⚙️ settings",
                    "📋 show_playlist"};
    }
    // Comparing the whole list first also guarantees that index 17, the settings entry, exists for
    // the next check. The three characters taken there are UTF-16 units: the gear, the selector
    // and the space.
    QCOMPARE(texts, expected);
    // The settings symbol is the gear with the emoji selector.
    QCOMPARE(texts.at(17).left(3), QString::fromUtf8("\u2699\uFE0F "));
}

void TestMenus::repeat_from_the_context_menu_shows_everywhere() {
    MediaPlayer window;
    QCOMPARE(window.repeat_btn->toolTip(), QString("Auto Repeat (R) - Disabled"));

    // Position 5 is the repeat entry, counting the separator at 3. It is triggered while the menu
    // is still open, and the next check opens a new menu to read the changed text.
    QVERIFY(with_context_menu(window, [](QMenu *menu) { menu->actions().at(5)->trigger(); }));
    QVERIFY(window.session().repeat());
    QCOMPARE(context_menu_texts(window).at(5), QString("🔁 Auto Repeat: On"));
    QVERIFY(find_action(window.playback_menu, "Auto Repeat")->isChecked());
    QCOMPARE(window.repeat_btn->toolTip(), QString("Auto Repeat (R) - Enabled"));
}

void TestMenus::context_menu_follows_the_theme_and_lives_only_while_open() {
    MediaPlayer window;
    QCOMPARE(window.video_widget->contextMenuPolicy(), Qt::CustomContextMenu);

    for (bool dark : {true, false}) {
        // Set directly, without applying a theme to the window, so the sheet has to be chosen when
        // the menu is opened.
        window.is_dark_theme = dark;
        QString sheet;
        QObject *parent = nullptr;
        QPointer<QMenu> menu;
        // The sheet and the parent are copied while the menu is open, because the menu is gone
        // afterwards. The parent is later compared as an address, and the QPointer tells whether
        // the menu was destroyed.
        QVERIFY(with_context_menu(window, [&](QMenu *open) {
            sheet = open->styleSheet();
            parent = open->parent();
            menu = open;
        }));
        QCOMPARE(parent, &window);
        QVERIFY(!menu); // gone once closed
        // Two colours are checked for each theme. A sheet that mixed the themes, such as #2d3748
        // together with #dee2e6, would fail one of the two checks.
        QVERIFY(sheet.contains(dark ? "background-color: #2d3748" : "background-color: #ffffff"));
        QVERIFY(sheet.contains(dark ? "background-color: #4a5568" : "background-color: #dee2e6"));
    }

    // The video widget's request opens it.
    bool opened = false;
    QTimer::singleShot(0, &window, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    // The signal is emitted after the timer is queued, for the same reason as in
    // with_context_menu: the connected slot is expected to return once the popup has closed, and
    // the timer closes it.
    emit window.video_widget->customContextMenuRequested(QPoint(3, 3));
    QVERIFY(opened);
}

void TestMenus::short_words_follow_the_language_data() {
    QTest::addColumn<QString>("language");
    // One row per supported language, so a language added to the list is tested without a change
    // here. The key serves both as the row's name and as its value.
    for (const auto &row : TranslationManager::supported_languages())
        QTest::newRow(row.key) << QString::fromLatin1(row.key);
}

// The repeat state, the message-box titles and the open dialog's title and filters are in the
// window's language; the filters' patterns stay as they are.
void TestMenus::short_words_follow_the_language() {
    QFETCH(QString, language);
    // Stored before the window is created, because the window takes its language from the settings
    // while it is being built.
    AppSettings().save_setting(settings_keys::language, language);
    MediaPlayer window;
    QCOMPARE(window.language, language);
    const TranslationManager texts;
    const auto t = [&](const char *key) { return texts.get_string(language, key); };
    const bool english = language == "English";

    // value(5) gives an empty string if the menu did not open, so the comparison below fails with
    // a readable message instead of stopping on a bad index.
    const QString repeat_off = context_menu_texts(window).value(5);
    QCOMPARE(repeat_off, "🔁 " + t("auto_repeat") + ": " + t("repeat_off"));
    QCOMPARE(window.repeat_btn->accessibleDescription(), t("repeat_disabled"));
    window.session().set_repeat(!window.session().repeat());
    const QString repeat_on = context_menu_texts(window).value(5);
    QCOMPARE(repeat_on, "🔁 " + t("auto_repeat") + ": " + t("repeat_on"));
    QCOMPARE(window.repeat_btn->toolTip(), t("auto_repeat") + " (R) - " + t("repeat_enabled"));
    // The comparisons above use the same lookup as the window, so an untranslated entry would pass
    // them. These checks catch English words left in another language. English itself is skipped
    // because the words belong there.
    if (!english) {
        QVERIFY2(!repeat_off.endsWith("Off"), qPrintable(repeat_off)); // "자동 반복: Off" before
        QVERIFY2(!repeat_on.endsWith("On"), qPrintable(repeat_on));
        QVERIFY(!window.repeat_btn->toolTip().contains("Enabled"));
    }

    // The watcher is created before the call that shows the message box, since that call may not
    // return until the box has been closed.
    nuvra::test::ModalWatcher box;
    window.jump_to_specific_time(); // nothing open
    QVERIFY(box.wait());
    QCOMPARE(box.title(), t("info_title"));

    QString title;
    QStringList filters;
    // Queued before open_file(), which is expected to block while its dialog is open. QTRY_VERIFY
    // keeps handling events until the dialog is the active modal widget, in case the timer fires
    // before it is shown.
    QTimer::singleShot(0, &window, [&] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        // Ends the dialog without choosing a file, so open_file() returns with nothing to play.
        // The title and the filters have been copied by then.
        dialog->reject();
    });
    window.open_file();
    QCOMPARE(title, t("choose_media_file"));
    const QStringList keys = {"all_media_files_filter", "audio_files_filter", "video_files_filter",
                              "playlists_filter", "all_files_filter"};
    // The loop and the fixed positions below rely on one filter per key, in the order of `keys`.
    QCOMPARE(filters.size(), keys.size());
    const QStringList english_descriptions = {"All Media Files", "Audio Files", "Video Files",
                                              "Playlists", "All Files"};
    for (int i = 0; i < keys.size(); ++i) {
        const QString description = t(qPrintable(keys[i]));
        // Including " (" in the comparison makes sure that the description ends there, so a longer
        // text that merely starts with the same words does not pass.
        QVERIFY2(filters[i].startsWith(description + " ("), qPrintable(filters[i]));
        if (!english)
            QVERIFY2(!filters[i].startsWith(english_descriptions[i]), qPrintable(filters[i]));
    }
    // The patterns are matched at the end of each filter, after the translated description. A
    // translation that altered "*.mp3" or dropped a bracket would break the file matching, and
    // this is where it would show.
    const QMap<QString, QString> patterns = MediaUtils::get_file_filter_patterns();
    QVERIFY(patterns.value("audio").startsWith("*.mp3 *.wav *.flac"));
    QVERIFY(filters[0].endsWith(" (" + patterns.value("all_media") + ")"));
    QVERIFY(filters[1].endsWith(" (" + patterns.value("audio") + ")"));
    QVERIFY(filters[2].endsWith(" (" + patterns.value("video") + ")"));
    QVERIFY(filters[3].endsWith(" (*.m3u *.m3u8 *.pls)"));
    QVERIFY(filters[4].endsWith(" (*.*)"));
    if (english) {
        // In English the dialog has to offer exactly the strings of get_file_filters() for media,
        // audio and video. The other two are written out in full here.
        const QMap<QString, QString> english_filters = MediaUtils::get_file_filters();
        QCOMPARE(filters,
                 QStringList({english_filters.value("all_media"), english_filters.value("audio"),
                              english_filters.value("video"), "Playlists (*.m3u *.m3u8 *.pls)",
                              "All Files (*.*)"}));
    }
}

// ---- tooltips ----

void TestMenus::tooltips_data() {
    // Repeat is the one column because its button is the one whose tooltip is expected to change
    // here. The other tips are compared in both rows, which shows that switching repeat leaves
    // them alone.
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QString>("repeat_tip");
    QTest::newRow("repeat off") << false << "Auto Repeat (R) - Disabled";
    QTest::newRow("repeat on") << true << "Auto Repeat (R) - Enabled";
}

void TestMenus::tooltips() {
    QFETCH(bool, repeat);
    QFETCH(QString, repeat_tip);
    MediaPlayer window;
    if (repeat)
        window.session().set_repeat(!window.session().repeat());

    QCOMPARE(window.prev_btn->toolTip(), QString("Previous (Ctrl+Left)"));
    QCOMPARE(window.stop_btn->toolTip(), QString("Stop (S)"));
    QCOMPARE(window.repeat_btn->toolTip(), repeat_tip);
    QCOMPARE(window.play_btn->toolTip(), QString("Play/Pause (Space)"));
    QCOMPARE(window.next_btn->toolTip(), QString("Next (Ctrl+Right)"));
    QCOMPARE(window.volume_btn->toolTip(), QString("Mute/Unmute (M)"));
    QCOMPARE(window.volume_slider->toolTip(), QString("Volume"));
    QCOMPARE(window.settings_btn->toolTip(), QString("Settings (Ctrl+S)"));
    QCOMPARE(window.fullscreen_btn->toolTip(), QString("Full Screen (F11)"));
}

// ---- recent files ----

void TestMenus::recent_files_keep_twenty_and_show_ten() {
    QTemporaryDir dir;
    QStringList names;
    // Names run from "01.mp3" to "21.mp3", padded to two digits. Twenty-one files is one more than
    // the list keeps, so exactly one has to fall out.
    for (int i = 1; i <= 21; ++i)
        names << QString("%1.mp3").arg(i, 2, 10, QChar('0'));
    const QStringList paths = make_files(dir, names);
    QCOMPARE(paths.size(), 21);

    MediaPlayer window;
    for (const QString &path : paths)
        window.add_to_recent_files(path);

    QStringList newest_first = paths;
    std::reverse(newest_first.begin(), newest_first.end());
    // "21.mp3" was added last and comes first. The first twenty of the reversed list end with
    // "02.mp3", so the oldest file, "01.mp3", is the one dropped.
    QCOMPARE(stored_recent_files(), newest_first.mid(0, 20));

    const QList<QAction *> entries = window.recent_files_menu->actions();
    // Ten files, a separator and the clear entry. The other ten stored files are kept but not
    // shown.
    QCOMPARE(entries.size(), 12);
    for (int i = 0; i < 10; ++i) {
        // The newest name is at index 20: entry 0 is "21.mp3" and entry 9 is names[11], "12.mp3".
        // The text is the bare file name, while the full path travels in the action's data.
        QCOMPARE(entries[i]->text(), names[20 - i]);
        QCOMPARE(entries[i]->data().toString(), newest_first[i]);
        QVERIFY(entries[i]->isEnabled());
    }
    QVERIFY(entries[10]->isSeparator());
    QCOMPARE(entries[11]->text(), QString("Clear Recent Files"));
    QVERIFY(window.recent_files_menu->styleSheet().contains("#2d3748"));
}

void TestMenus::replaying_moves_a_file_to_the_front() {
    QTemporaryDir dir;
    const QStringList paths = make_files(dir, {"a.ogg", "b.ogg", "c.ogg"});
    MediaPlayer window;
    for (const QString &path : paths)
        window.add_to_recent_files(path);
    // The same file under another spelling takes the front in its new form.
    const QString other_form = dir.path() + "//./a.ogg";
    window.add_to_recent_files(other_form);
    // After the three additions the order is c, b, a. Adding a.ogg again removes its old entry
    // even though the strings differ, so duplicates are recognised by file and not by text. The
    // result has three entries and not four, and it keeps the spelling given last.
    QCOMPARE(stored_recent_files(), QStringList({other_form, paths[2], paths[1]}));
    QCOMPARE(recent_entries(window).mid(0, 3), QStringList({"a.ogg", "c.ogg", "b.ogg"}));
}

void TestMenus::missing_or_empty_paths_are_not_added() {
    QTemporaryDir dir;
    const QStringList paths = make_files(dir, {"a.ogg"});
    MediaPlayer window;
    window.add_to_recent_files(paths[0]);
    window.add_to_recent_files(dir.filePath("missing.ogg"));
    window.add_to_recent_files(QString());
    // Three calls leave one entry: the missing file and the empty path change neither the stored
    // list nor the menu.
    QCOMPARE(stored_recent_files(), paths);
    QCOMPARE(recent_entries(window), QStringList({"a.ogg", "-", "Clear Recent Files"}));
}

void TestMenus::deleted_file_is_pruned_and_the_list_stored() {
    QTemporaryDir dir;
    const QStringList paths = make_files(dir, {"a.ogg", "b.ogg", "c.ogg"});
    MediaPlayer window;
    for (const QString &path : paths)
        window.add_to_recent_files(path);

    QVERIFY(QFile::remove(paths[1]));
    // Deleting the file changes nothing by itself. The list is checked against the disk when the
    // menu is updated, and the shortened list is written back: c, b, a becomes c, a.
    window.update_recent_files_menu();
    QCOMPARE(recent_entries(window), QStringList({"c.ogg", "a.ogg", "-", "Clear Recent Files"}));
    QCOMPARE(stored_recent_files(), QStringList({paths[2], paths[0]}));

    // A new window's menu bar build prunes too.
    QVERIFY(QFile::remove(paths[2]));
    MediaPlayer next;
    QCOMPARE(recent_entries(next), QStringList({"a.ogg", "-", "Clear Recent Files"}));
    // The stored list is compared as well as the menu, because hiding the deleted file without
    // saving would leave its path in the settings.
    QCOMPARE(stored_recent_files(), QStringList({paths[0]}));
}

void TestMenus::one_entry_read_back_as_text_shows_one_entry() {
    QTemporaryDir dir;
    const QStringList paths = make_files(dir, {"only.ogg"});
    // What the settings file hands back for a list of one entry.
    AppSettings().save_setting(settings_keys::recent_files, paths[0]);
    // Created after the save, so that the window builds its submenu from the plain string.
    // Treating that value as anything but one path would show no entry or a wrong one.
    MediaPlayer window;
    QCOMPARE(recent_entries(window), QStringList({"only.ogg", "-", "Clear Recent Files"}));

    // Adding builds a proper list from it.
    const QStringList more = make_files(dir, {"two.ogg"});
    window.add_to_recent_files(more[0]);
    // The old single value survives as the second entry. Had it been ignored, the new path would
    // stand alone.
    QCOMPARE(stored_recent_files(), QStringList({more[0], paths[0]}));
}

void TestMenus::clearing_leaves_only_the_disabled_entry() {
    QTemporaryDir dir;
    const QStringList paths = make_files(dir, {"a.ogg", "b.ogg"});
    MediaPlayer window;
    for (const QString &path : paths)
        window.add_to_recent_files(path);

    // Chosen from the menu itself, as the user does.
    QAction *clear = window.recent_files_menu->actions().last();
    QCOMPARE(clear->text(), QString("Clear Recent Files"));
    clear->trigger();
    // The triggered action belongs to the menu that it causes to be rebuilt. The check therefore
    // polls, and passes whether the rebuild happens inside trigger() or on a later turn of the
    // event loop.
    QTRY_COMPARE(recent_entries(window), QStringList{"No recent files"});
    // The placeholder is the one remaining entry. It stays disabled because there is no file
    // behind it to play.
    QVERIFY(!window.recent_files_menu->actions().first()->isEnabled());
    QVERIFY(stored_recent_files().isEmpty());
}

void TestMenus::entry_text_shows_an_ampersand_as_it_is() {
    QTemporaryDir dir;
    const QStringList paths = make_files(dir, {"Tom & Jerry.mkv"});
    MediaPlayer window;
    window.add_to_recent_files(paths[0]);
    QAction *entry = window.recent_files_menu->actions().first();
    // In menu text a single "&" marks the next character as a keyboard mnemonic and is not drawn,
    // so the name has to be stored with "&&". The path in the action's data must stay unescaped,
    // or it would no longer match the file on disk.
    QCOMPARE(entry->text(), QString("Tom && Jerry.mkv"));
    QCOMPARE(entry->iconText(), QString("Tom & Jerry.mkv")); // what the menu draws
    QCOMPARE(entry->data().toString(), paths[0]);
}

void TestMenus::played_file_is_added_and_a_recent_entry_plays_without_reordering() {
    QTemporaryDir dir;
    const QString first = dir.filePath("first.webm");
    const QString second = dir.filePath("second.webm");
    // Two copies of one clip give two distinct paths that both play, and the temporary directory
    // removes them afterwards.
    QVERIFY(QFile::copy(data_file("clip.webm"), first));
    QVERIFY(QFile::copy(data_file("clip.webm"), second));

    MediaPlayer window;
    window.session().open(first);
    window.session().open(second);
    QVERIFY(wait_for_playing(window));
    // The test never calls add_to_recent_files itself, so both entries come from opening the
    // files. The one opened last is in front.
    QCOMPARE(stored_recent_files(), QStringList({second, first}));

    QAction *entry = window.recent_files_menu->actions().at(1);
    QCOMPARE(entry->text(), QString("first.webm"));
    entry->trigger();
    // Compared without a wait, so triggering the entry has to make the file current at once.
    // Playback itself may start later.
    QCOMPARE(window.session().current(), first);
    QVERIFY(wait_for_playing(window));
    // The order is unchanged although first.webm was just played. Choosing a recent entry differs
    // here from adding a known file again, which moves it to the front.
    QCOMPARE(stored_recent_files(), QStringList({second, first}));
    QCOMPARE(recent_entries(window).mid(0, 2), QStringList({"second.webm", "first.webm"}));
}

// ---- last media ----

void TestMenus::save_last_media_data() {
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("current"); // "clip", "gone" or empty
    QTest::addColumn<QString>("stored");  // "clip", "previous" or empty

    // Together the rows set two rules. While remembering is on, the stored path is replaced only
    // by a file that exists; while it is off, the path is cleared whether or not something is
    // open.
    QTest::newRow("on, file exists") << true << "clip"
                                     << "clip";
    QTest::newRow("on, file gone: keeps the previous") << true << "gone"
                                                       << "previous";
    QTest::newRow("on, nothing open: keeps the previous") << true << ""
                                                          << "previous";
    QTest::newRow("off: cleared") << false << "clip"
                                  << "";
    QTest::newRow("off, nothing open: cleared") << false << ""
                                                << "";
}

void TestMenus::save_last_media() {
    QFETCH(bool, remember);
    QFETCH(QString, current);
    QFETCH(QString, stored);
    const QString clip = data_file("clip.webm");
    const QString previous = data_file("tone.ogg");
    // Turns the short names of the table into paths. Any other name, the empty one included, gives
    // an empty string, which stands for nothing open in `current` and for a cleared setting in
    // `stored`.
    const auto path = [&](const QString &name) {
        return name == "clip"       ? clip
               : name == "previous" ? previous
               : name == "gone"     ? QString("/nonexistent/gone.webm")
                                    : QString();
    };

    // The fake engine takes the place of a real one, so the path of a file that does not exist can
    // be made current without depending on how playback would fail.
    MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
    // A different file is stored first, so that "kept the previous" can be told apart from both
    // "cleared" and "saved the current one".
    AppSettings().save_setting(settings_keys::last_media_file, previous);
    AppSettings().save_setting(settings_keys::remember_last_file, remember);
    window.session().open(path(current));
    window.save_last_media();
    QCOMPARE(AppSettings().load_setting(settings_keys::last_media_file).toString(), path(stored));
}

void TestMenus::load_last_media_data() {
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("plays");
    // `plays` is true only where remembering is on and the file still exists. Each of the other
    // rows removes one of the two conditions.
    QTest::newRow("on, file exists") << true << true << true;
    QTest::newRow("on, remembered file deleted") << true << false << false;
    QTest::newRow("off") << false << true << false;
}

void TestMenus::load_last_media() {
    QFETCH(bool, remember);
    QFETCH(bool, exists);
    QFETCH(bool, plays);
    QTemporaryDir dir;
    const QString path = dir.filePath("last.webm");
    QVERIFY(QFile::copy(data_file("clip.webm"), path));
    // The path is stored while the file still exists. In the "deleted" row the file is removed
    // afterwards, so the setting points at nothing when the window reads it.
    AppSettings().save_setting(settings_keys::last_media_file, path);
    if (!exists)
        QVERIFY(QFile::remove(path));

    MediaPlayer window;
    // Written after the window is built, and both values are tested, so the setting has to be read
    // later than the constructor for all rows to pass.
    AppSettings().save_setting(settings_keys::remember_last_file, remember);
    window.load_last_media();
    // Handles events for 300 ms, during which the delayed open must not have happened, not even in
    // the row that plays in the end.
    QTest::qWait(300);
    QVERIFY(window.session().current().isEmpty()); // not before its delay
    if (plays) {
        QTRY_COMPARE(window.session().current(), path);
        QVERIFY(wait_for_playing(window));
    } else {
        // Nothing is expected to happen in these rows, so there is no condition to wait for. The
        // test gives the delayed open 800 ms in total before it concludes that nothing was opened.
        QTest::qWait(500);
        QVERIFY(window.session().current().isEmpty());
    }
}

// TestMenus declares Q_OBJECT in a source file and not in a header, so the moc file has to be
// included after the class definition. Without it the class's meta-object code would be missing at
// link time.
NUVRA_TEST_MAIN(TestMenus)
#include "tst_menus.moc"
