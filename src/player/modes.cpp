// Repeat, playback speed, the check marks that mirror them in the menus, and the jump to a typed
// time.

#include "player/media_player.h"

#include "dialogs/jump_to_time_dialog.h"
#include "media/playback_session.h"
#include "media/time_input.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// update_repeat_button swaps the whole sheet, so nothing carries over from one look to the other:
// the border width and radius have to be kept equal in both strings or the button changes shape
// when toggled.
const char *const repeat_on_style = R"(
QPushButton {
    background-color: #27ae60;
    border: 2px solid #219a52;
    border-radius: 8px;
    color: white;
    font-weight: bold;
}
QPushButton:hover {
    background-color: #219a52;
    border-color: #1e8449;
}
QPushButton:pressed {
    background-color: #1e8449;
})";

const char *const repeat_off_style = R"(
QPushButton {
    background-color: #2d2d2d;
    border: 2px solid #444444;
    border-radius: 8px;
    color: #ffffff;
}
QPushButton:hover {
    background-color: #3d3d3d;
    border-color: #555555;
})";

// The first menu of `bar` whose title is one of `titles`, or none.
QMenu *find_menu(QMenuBar *bar, const QStringList &titles) {
    // Callers pass the result of a qobject_cast, which is null when the window has no menu widget
    // or one that is not a QMenuBar.
    if (!bar)
        return nullptr;
    for (QAction *action : bar->actions()) {
        // Plain items in the bar have no menu and are passed over even if their text matches.
        if (action->menu() && titles.contains(action->text()))
            return action->menu();
    }
    return nullptr;
}

// Sets the check mark of the first item of `menu` whose text is one of `texts`.
void check_item(QMenu *menu, const QStringList &texts, bool checked) {
    // The menu must not be null. If no text matches, nothing changes.
    for (QAction *action : menu->actions()) {
        if (texts.contains(action->text())) {
            action->setChecked(checked);
            return;
        }
    }
}

} // namespace

void MediaPlayer::follow_repeat() {
    update_repeat_button();
    update_tooltips();
    update_menu_repeat_action();
}

void MediaPlayer::update_repeat_button() {
    const bool on = session_->repeat();
    repeat_btn->setIcon(on ? repeat_active_icon : repeat_icon);
    repeat_btn->setStyleSheet(on ? repeat_on_style : repeat_off_style);
}

void MediaPlayer::update_menu_repeat_action() {
    if (QMenu *menu = find_menu(qobject_cast<QMenuBar *>(menuWidget()),
                                {ui_text("playback_menu"), "Playback"}))
        check_item(menu, {ui_text("auto_repeat"), "Auto Repeat"}, session_->repeat());
}

void MediaPlayer::update_audio_menu_state() {
    if (QMenu *menu = find_menu(qobject_cast<QMenuBar *>(menuWidget()), {ui_text("audio_menu")}))
        check_item(menu, {ui_text("toggle_mute"), "Toggle Mute"}, session_->is_muted());
}

void MediaPlayer::change_playback_speed(const QString &speed_text) {
    session_->set_rate(nuvra::rate_of_text(speed_text));
}

// The speed menu shows the speed however it was chosen (the menu, the desktop's controls).
void MediaPlayer::follow_rate(double rate) {
    const QSignalBlocker quiet(speed_combo);
    speed_combo->setCurrentText(nuvra::rate_text(rate));
}

void MediaPlayer::jump_to_specific_time() {
    if (session_->current().isEmpty()) {
        QMessageBox::information(this, ui_text("info_title"), ui_text("no_media_playing"));
        return;
    }
    // The playlist can move on while the dialog is open: the typed time belongs to this file.
    const QString media_at_opening = session_->current();
    QString text;
    {
        JumpToTimeDialog dialog(this, ui_text("time_dialog_title"), ui_text("enter_time"));
        if (dialog.exec() != QDialog::Accepted)
            return;
        text = dialog.time_text();
    }
    if (text.isEmpty() || session_->current() != media_at_opening)
        return;

    const std::optional<qint64> target = nuvra::parse_time_input(text);
    if (!target) {
        QMessageBox::warning(this, ui_text("error_title"), ui_text("invalid_time"));
        return;
    }
    if (*target < 0 || *target > session_->duration()) {
        QMessageBox::warning(this, ui_text("error_title"), ui_text("time_out_of_range"));
        return;
    }
    session_->seek(*target);
}
