// The menu bar, the video's context menu and the control tooltips.

#include "player/media_player.h"

#include "i18n/qt_translations.h"
#include "i18n/translation_manager.h"
#include "widgets/clickable_slider.h"
#include "widgets/popup_menu_style.h"
#include "widgets/shortcut_menu.h"
#include "widgets/video_view.h"
#include "widgets/volume_slider.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

// The symbols in front of the context menu's texts.
const QString play_symbol = QStringLiteral("\u25B6 ");
// Each symbol ends in a space, so show_context_menu can put it straight in front of a translated
// text. The menu bar's items go without symbols.
const QString pause_symbol = QStringLiteral("\u23F8 ");
const QString stop_symbol = QStringLiteral("\u23F9 ");
const QString muted_symbol = QString::fromUtf8("\U0001F507 ");
const QString sound_symbol = QString::fromUtf8("\U0001F50A ");
const QString fullscreen_symbol = QStringLiteral("\u26F6 ");
const QString repeat_symbol = QString::fromUtf8("\U0001F501 ");
const QString folder_symbol = QString::fromUtf8("\U0001F4C1 ");
const QString subtitle_symbol = QString::fromUtf8("\U0001F4DD ");
const QString url_symbol = QString::fromUtf8("\U0001F310 ");
const QString camera_symbol = QString::fromUtf8("\U0001F4F7 ");
const QString settings_symbol = QStringLiteral("\u2699\uFE0F ");
const QString playlist_symbol = QString::fromUtf8("\U0001F4CB ");

} // namespace

// The first build of the menus is the same work as a change of language, so one method does both.
// The session, the translation manager, the two containers and the controls named in
// update_tooltips must exist by now, because that method uses them unchecked. The window's
// shortcut actions should exist too: an item whose action is still null is built without its keys.
void MediaPlayer::setup_menu_bar() {
    update_ui_language();
}

// Throws the whole menu bar away and builds it again in the current language instead of renaming
// items one by one. Check marks for repeat, mute and volume levelling are therefore read afresh
// from the session and the window, and the fields that point at menus or items are given their new
// targets on the way.
void MediaPlayer::update_ui_language() {
    // Arabic and Persian read right to left: the menus and every dialog follow the
    // application's direction, set before the menus are rebuilt, while the transport controls,
    // the seek bar and the video keep the left-to-right order they have everywhere.
    const bool right_to_left =
        language == QLatin1String("Arabic") || language == QLatin1String("Persian");
    QApplication::setLayoutDirection(right_to_left ? Qt::RightToLeft : Qt::LeftToRight);
    // Qt's own buttons and file dialog speak the same language.
    nuvra::install_qt_translations(*translation_manager, language);
    // A direction set on a widget itself wins over the application's and passes down to its
    // children, so these two calls are enough for everything inside the containers.
    controls_container->setLayoutDirection(Qt::LeftToRight);
    video_container->setLayoutDirection(Qt::LeftToRight);

    // menuBar() creates the bar on the first call. The list of entries has to be taken before
    // clear(), which leaves the bar with no actions to look through.
    QMenuBar *bar = menuBar();
    // The old menus go with their actions; the window-level shortcut actions are not theirs.
    const QList<QAction *> old_entries = bar->actions();
    bar->clear();
    // Deletion waits for the event loop, so a menu is not destroyed while one of its own signals
    // is still being delivered. Submenus are children of these menus and go with them.
    for (QAction *entry : old_entries) {
        if (QMenu *menu = entry->menu())
            menu->deleteLater();
    }

    // Here `key` names a text for ui_text, while `keys` is the window action whose shortcuts the
    // item displays. The operation may be a method of the window or a lambda; with `this` as the
    // context, either connection ends with the window.
    const auto add = [this](QMenu *menu, const char *key, auto operation,
                            const QAction *keys = nullptr) {
        QAction *action = menu->addAction(ui_text(QLatin1String(key)));
        connect(action, &QAction::triggered, this, operation);
        show_keys(action, keys);
        return action;
    };
    // Setting the mark after connecting does not run the operation: that hangs on triggered, which
    // a user's choice emits and setChecked does not.
    const auto add_checkable = [&add](QMenu *menu, const char *key, auto operation, bool checked,
                                      const QAction *keys = nullptr) {
        QAction *action = add(menu, key, operation, keys);
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };

    // The lambdas below keep this raw pointer, so session_ must hold the same object for as long
    // as these menus exist.
    nuvra::PlaybackSession *session = session_.get();
    const auto stop = [session] { session->stop(); };
    const auto previous = [session] { session->previous(); };
    const auto next = [session] { session->next(); };
    // Both toggles ask the session for its state when they run and ignore the item's own check
    // mark. With repeat on, a click sets it off even if the mark had fallen behind.
    const auto toggle_repeat = [session] { session->set_repeat(!session->repeat()); };
    const auto toggle_mute = [session] { session->set_muted(!session->is_muted()); };

    // The menus with keys show them in the order they are written, in right-to-left languages too.
    const auto add_menu = [bar](const QString &title) {
        // The bar is the parent, so a menu still in use is deleted with it; only a rebuild has to
        // delete menus itself.
        QMenu *menu = new ShortcutMenu(title, bar);
        bar->addMenu(menu);
        return menu;
    };
    file_menu = add_menu(ui_text("file_menu"));
    add(file_menu, "open_file", &MediaPlayer::open_file, open_action);
    add(file_menu, "open_folder", &MediaPlayer::open_folder);
    add(file_menu, "open_url", &MediaPlayer::open_url, open_url_action);
    // The field must point at the new submenu before the update call, because the old submenu is
    // about to be deleted with the old file menu.
    recent_files_menu = file_menu->addMenu(ui_text("recent_files"));
    update_recent_files_menu();
    add(file_menu, "open_subtitle", &MediaPlayer::open_subtitle_dialog, subtitle_action);
    file_menu->addSeparator();
    add(file_menu, "save_playlist", &MediaPlayer::save_playlist_to_file);
    file_menu->addSeparator();
    // Leaving goes through close(), so the window's close event is handled as it is for the title
    // bar's button.
    add(file_menu, "exit", &QWidget::close, quit_action);

    playback_menu = add_menu(ui_text("playback_menu"));
    add(playback_menu, "stop", stop, stop_shortcut_action);
    playback_menu->addSeparator();
    // update_menu_repeat_action finds this item again by the texts of "playback_menu" and
    // "auto_repeat". A different text key here must be changed there as well, or the mark stops
    // following the session.
    add_checkable(playback_menu, "auto_repeat", toggle_repeat, session_->repeat(), repeat_action);
    playback_menu->addSeparator();
    add(playback_menu, "jump_to_time", &MediaPlayer::jump_to_specific_time, jump_to_time_action);
    add(playback_menu, "ab_loop", &MediaPlayer::press_ab_loop, ab_loop_action);
    add(playback_menu, "previous_track", previous, prev_action);
    add(playback_menu, "next_track", next, next_action);
    playback_menu->addSeparator();
    // The context menu calls the same helper but drops its result, so this field keeps pointing at
    // the menu bar's copy.
    chapters_menu = add_chapters_menu(playback_menu);

    audio_menu = add_menu(ui_text("audio_menu"));
    add(audio_menu, "increase_volume", &MediaPlayer::volume_up, volume_up_action);
    add(audio_menu, "decrease_volume", &MediaPlayer::volume_down, volume_down_action);
    audio_menu->addSeparator();
    // update_audio_menu_state looks this item up by its text, in the menu titled with
    // "audio_menu", so the text keys in both places have to agree.
    add_checkable(audio_menu, "toggle_mute", toggle_mute, session_->is_muted(), mute_action);
    audio_menu->addSeparator();
    audio_track_menu = add_audio_track_menu(audio_menu);
    audio_menu->addSeparator();
    add(audio_menu, "equalizer", &MediaPlayer::open_equalizer_dialog, equalizer_action);
    level_volume_action = add_checkable(audio_menu, "level_volume",
                                        &MediaPlayer::toggle_level_volume, level_volume_on);

    video_menu = add_menu(ui_text("video_menu"));
    // The video entries come from one method that the context menu uses as well, so an entry added
    // there appears in both places.
    fill_video_menu(video_menu);

    tools_menu = add_menu(ui_text("tools_menu"));
    add(tools_menu, "settings", &MediaPlayer::open_settings, setting_action);
    // The field is set before update_screenshot_actions runs, so that the update meets the new
    // item and not the one just discarded. A new item starts out enabled whether or not a picture
    // can be taken.
    screenshot_menu_action =
        add(tools_menu, "take_screenshot", &MediaPlayer::take_screenshot, screenshot_action);
    update_screenshot_actions();

    view_menu = add_menu(ui_text("view_menu"));
    add(view_menu, "fullscreen", &MediaPlayer::toggle_fullscreen, fullscreen_toggle_action);
    view_menu->addSeparator();
    // From here on the field means this item; the Ctrl+H shortcut keeps its own action.
    toggle_subtitles_action =
        add_checkable(view_menu, "toggle_subtitles", &MediaPlayer::toggle_subtitles_visibility,
                      true, subtitles_shortcut_action);
    subtitle_track_menu = add_subtitle_track_menu(view_menu);
    add_secondary_subtitle_menu(view_menu);
    // Unlike the add_ helpers around it, this one only creates the menu; the caller has to insert
    // it.
    view_menu->addMenu(create_subtitle_encoding_menu(view_menu));
    QMenu *placement_menu = view_menu->addMenu(ui_text("subtitle_placement_menu"));
    add(placement_menu, "move_subtitles_up", &MediaPlayer::move_subtitles_up, subtitles_up_action);
    add(placement_menu, "move_subtitles_down", &MediaPlayer::move_subtitles_down,
        subtitles_down_action);
    add(placement_menu, "larger_subtitles", &MediaPlayer::larger_subtitles,
        subtitles_larger_action);
    add(placement_menu, "smaller_subtitles", &MediaPlayer::smaller_subtitles,
        subtitles_smaller_action);
    add(placement_menu, "reset_subtitle_placement", &MediaPlayer::reset_subtitle_placement,
        subtitle_placement_reset_action);
    view_menu->addSeparator();
    add_deinterlace_menu(view_menu);
    view_menu->addSeparator();
    add(view_menu, "show_playlist", &MediaPlayer::show_playlist_dialog, playlist_shortcut_action);

    help_menu = add_menu(ui_text("help_menu"));
    add(help_menu, "about", &MediaPlayer::show_about);

    // The title and the tooltips are translated texts outside the menus, so they are renewed in
    // the same pass.
    setWindowTitle(ui_text("app_title"));
    update_tooltips();
}

// Without a window action, as for "open_folder", the item simply shows no keys. The shortcuts are
// copied, so keys changed later on the window's action reach the item only through another call.
void MediaPlayer::show_keys(QAction *item, const QAction *window_action) {
    if (!window_action)
        return;
    // The menu item shows the window shortcut's keys; bound to the open menu alone, it never
    // competes with the window's own action for them.
    item->setShortcuts(window_action->shortcuts());
    item->setShortcutContext(Qt::WidgetShortcut);
}

// The mark needs loaded subtitles first. With the band in use it then follows the container,
// otherwise the user's own choice: subtitles loaded, no band and hidden by hand gives no mark.
// isVisibleTo(this) asks whether the container would show if the window did, so a hidden window
// does not clear it. setChecked emits no triggered, so the visibility is not toggled in return.
void MediaPlayer::update_subtitles_check_mark() {
    // The field may be null, or hold an action that cannot carry a mark; both are left alone.
    if (toggle_subtitles_action && toggle_subtitles_action->isCheckable())
        toggle_subtitles_action->setChecked(
            has_subtitles &&
            (band_in_use() ? subtitle_container->isVisibleTo(this) : !subtitles_manually_hidden));
}

// Runs after each change of language, and from follow_repeat because the repeat button's tip
// contains its state. The key hints are written out here and not read from the actions, so a
// changed key has to be changed here too.
void MediaPlayer::update_tooltips() {
    // Each icon-only control is named for screen readers by its tooltip without the key hint.
    const auto describe = [](QWidget *control, const QString &name, const QString &hint) {
        // With the name "Stop" and the hint "(S)" the tip reads "Stop (S)" and the accessible name
        // stays "Stop". An empty hint leaves no trailing space.
        control->setToolTip(hint.isEmpty() ? name : name + " " + hint);
        control->setAccessibleName(name);
    };
    describe(prev_btn, ui_text("previous"), "(Ctrl+Left)");
    describe(stop_btn, ui_text("stop"), "(S)");
    // The state goes in the description: a name that changes with each press confuses readers.
    const QString repeat_state = ui_text(session_->repeat() ? "repeat_enabled" : "repeat_disabled");
    repeat_btn->setToolTip(ui_text("auto_repeat") + " (R) - " + repeat_state);
    repeat_btn->setAccessibleName(ui_text("auto_repeat"));
    repeat_btn->setAccessibleDescription(repeat_state);
    // The play and volume buttons name both of their actions at once, so their tips stay right
    // without an update at every press.
    describe(play_btn, ui_text("play") + "/" + ui_text("pause"), "(Space)");
    describe(next_btn, ui_text("next"), "(Ctrl+Right)");
    describe(volume_btn, ui_text("mute") + "/" + ui_text("unmute"), "(M)");
    describe(volume_slider, ui_text("volume_control"), QString());
    // The seek bar shows times in its own tip; a screen reader still needs its name.
    progress_slider->setAccessibleName(ui_text("seek_bar"));
    describe(settings_btn, ui_text("settings"), "(Ctrl+S)");
    describe(fullscreen_btn, ui_text("fullscreen"), "(F11)");
}

// To be called once: a second call would connect the signal again, and each right click would then
// open two menus in turn.
void MediaPlayer::setup_context_menu() {
    video_widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(video_widget, &QWidget::customContextMenuRequested, this,
            &MediaPlayer::show_context_menu);
}

// The menu is built anew for each click, so its texts and states are those of the moment. It lives
// on the stack, and the entries and submenus parented to it go when the method returns.
void MediaPlayer::show_context_menu(const QPoint &position) {
    QMenu menu(this);
    menu.setStyleSheet(popup_menu_style_sheet(is_dark_theme, false));
    nuvra::PlaybackSession *session = session_.get();

    // Takes a finished text, not a text key as the menu bar's helper does, because the callers put
    // symbols and states into it.
    const auto add = [this, &menu](const QString &text, auto operation) {
        connect(menu.addAction(text), &QAction::triggered, this, operation);
    };
    add(session_->is_playing() ? pause_symbol + ui_text("pause")
                               : play_symbol + ui_text("play") + "/" + ui_text("pause"),
        [session] { session->toggle_play(); });
    add(stop_symbol + ui_text("stop"), [session] { session->stop(); });
    // The label names what a click will do, so a muted session offers "unmute" with the sound
    // symbol. The repeat entry below works the other way and shows the present state.
    add(session_->is_muted() ? sound_symbol + ui_text("unmute") : muted_symbol + ui_text("mute"),
        [session] { session->set_muted(!session->is_muted()); });
    menu.addSeparator();
    add(fullscreen_symbol + ui_text("fullscreen"), &MediaPlayer::toggle_fullscreen);
    add(repeat_symbol + ui_text("auto_repeat") + ": " +
            ui_text(session_->repeat() ? "repeat_on" : "repeat_off"),
        [session] { session->set_repeat(!session->repeat()); });
    add_chapters_menu(&menu);
    auto *video_entries = new ShortcutMenu(ui_text("video_menu"), &menu);
    menu.addMenu(video_entries);
    fill_video_menu(video_entries);
    // Added without the helper, which returns nothing, because this entry must be disabled when no
    // picture can be taken.
    QAction *screenshot_entry = menu.addAction(camera_symbol + ui_text("take_screenshot"));
    screenshot_entry->setEnabled(can_take_screenshot());
    connect(screenshot_entry, &QAction::triggered, this, &MediaPlayer::take_screenshot);
    menu.addSeparator();
    add(folder_symbol + ui_text("open_file"), &MediaPlayer::open_file);
    add(url_symbol + ui_text("open_url"), &MediaPlayer::open_url);
    add(subtitle_symbol + ui_text("open_subtitle"), &MediaPlayer::open_subtitle_dialog);
    add_subtitle_track_menu(&menu);
    add_secondary_subtitle_menu(&menu);
    menu.addMenu(create_subtitle_encoding_menu(&menu));
    menu.addSeparator();
    add(settings_symbol + ui_text("settings"), &MediaPlayer::open_settings);
    add(playlist_symbol + ui_text("show_playlist"), &MediaPlayer::show_playlist_dialog);

    // The signal gives the position in the video widget's coordinates, while exec() wants screen
    // coordinates. The call blocks until the menu closes, which keeps the local menu alive while a
    // chosen entry runs.
    menu.exec(video_widget->mapToGlobal(position));
}
