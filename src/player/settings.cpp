// Applying the stored settings to the window, and the settings dialog.

#include "player/media_player.h"

#include "dialogs/settings_dialog.h"
#include "media/playback_session.h"
#include "platform/app_environment.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "storage/track_choice_store.h"
#include "widgets/volume_slider.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace {

// Milliseconds between a confirmed language change or reset and the restart.
constexpr int restart_delay_ms = 1000;

} // namespace

void MediaPlayer::load_settings() {
    const SettingsMap stored = app_settings->get_all_settings();

    // The slider holds the volume inside 0 to 100; when that moves it, the session stores the
    // held value again.
    volume_slider->setValue(stored.value(settings_keys::volume).toInt());
    session_->restore_volume(volume_slider->value());

    session_->set_options(nuvra::PlaybackOptions::from_settings(stored));
    language = stored.value(settings_keys::language).toString();
    update_repeat_button();
    update_menu_repeat_action();

    apply_theme(stored.value(settings_keys::theme).toString());
    update_ui_language();

    apply_subtitle_settings();

    const auto [geometry, state] = app_settings->load_window_state();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
        // A window closed in fullscreen comes back at the size it had before going fullscreen:
        // only auto_fullscreen starts it fullscreen, through enter_fullscreen.
        if (windowState() & Qt::WindowFullScreen) {
            const QRect normal = normalGeometry();
            setWindowState(windowState() & ~Qt::WindowFullScreen);
            if (normal.isValid())
                setGeometry(normal);
        }
    }
    if (!state.isEmpty())
        restoreState(state);
}

bool MediaPlayer::setting_on(const char *key) const {
    return app_settings->get_all_settings().value(key).toBool();
}

void MediaPlayer::open_settings() {
    // The previous dialog has ended; each opening reads the store afresh in a new one.
    if (settings_dialog)
        settings_dialog->deleteLater();
    QPointer<SettingsDialog> dialog = create_settings_dialog();
    settings_dialog = dialog;
    if (is_dark_theme)
        dialog->apply_dark_theme();
    else
        dialog->setup_dialog_style();
    const int result = dialog->exec();
    // A restart closes the dialog as rejected; anything else that ends it early leaves no
    // dialog to save from.
    if (dialog && result == QDialog::Accepted)
        dialog->save_settings();
}

SettingsDialog *MediaPlayer::create_settings_dialog() {
    return new SettingsDialog(this, [this](SettingsDialog &dialog) {
        connect(&dialog, &SettingsDialog::theme_chosen, this, &MediaPlayer::apply_theme);
        connect(&dialog, &SettingsDialog::settings_accepted, this,
                &MediaPlayer::apply_accepted_settings);
        connect(&dialog, &SettingsDialog::reset_succeeded, this, [this] {
            // Neither the periodic position while the message is open nor the close step may
            // write anything back before the restart.
            skip_saving_on_close = true;
            session_->set_remember_positions(false);
            if (track_choices)
                track_choices->cancel_pending_write();
        });
        connect(&dialog, &SettingsDialog::restart_requested, this, &MediaPlayer::schedule_restart);
    });
}

// The window's own timer: opening the settings again before it fires, which replaces the
// dialog that asked for the restart, does not cancel it.
void MediaPlayer::schedule_restart() {
    if (!restart_timer) {
        restart_timer = new QTimer(this);
        restart_timer->setSingleShot(true);
        connect(restart_timer, &QTimer::timeout, this, &MediaPlayer::restart_application);
    }
    restart_timer->start(restart_delay_ms);
}

void MediaPlayer::restart_application() {
    const SettingsDialog::RestartActions actions = SettingsDialog::restart_actions();
    try {
        // Every settings dialog still open ends as rejected: nothing of it is stored.
        for (SettingsDialog *dialog : findChildren<SettingsDialog *>())
            if (dialog->isVisible())
                dialog->reject();
        close();
        // Opening a store writes out whatever the close step left pending, before the new
        // process reads the file.
        AppSettings();
        // No arguments: the new process opens no file, whatever this one was started with.
        const QString program = QCoreApplication::applicationFilePath();
        if (!actions.start_detached(program, QStringList()))
            nuvra::print_line(QStringLiteral("Error restarting application: cannot start ") +
                              program);
    } catch (const std::exception &error) {
        nuvra::print_line(QStringLiteral("Error restarting application: ") +
                          QString::fromLocal8Bit(error.what()));
    }
    actions.quit();
}

void MediaPlayer::apply_accepted_settings(const SettingsMap &accepted) {
    // Without the folder playlist, the playlist becomes the current file alone, at once; the
    // keep-awake request follows the option.
    session_->set_options(nuvra::PlaybackOptions::from_settings(accepted));
    update_repeat_button();
    update_menu_repeat_action();
    update_tooltips();

    apply_subtitle_settings();
    if (accepted.contains(settings_keys::subtitle_placement))
        set_subtitle_place(nuvra::SubtitlePlacement::place_named(
            accepted.value(settings_keys::subtitle_placement).toString()));
    apply_seekbar_preview_setting();

    update_hand_over_server();
}
