#pragma once

#include "dialogs/modern_dialog.h"
#include "storage/app_settings.h"

#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

// The modal settings dialog: language, theme, start-up, power and playback options and the look
// of subtitles with a live preview, plus the reset of everything the player stored. The values are
// read from the settings store when the dialog is built; OK stores them and hands them to the
// main window (settings_accepted), Cancel drops them. A theme choice, a confirmed language change
// and a confirmed reset act at once; the last two ask the window to restart the program.
class SettingsDialog : public ModernDialog {
    Q_OBJECT

public:
    // `connect_requests` runs once the controls exist and before the stored values are loaded,
    // so that the window hears the requests that loading sets off (a stored theme).
    explicit SettingsDialog(QWidget *parent = nullptr,
                            const std::function<void(SettingsDialog &)> &connect_requests = {});

    void setup_ui();
    QWidget *create_subtitles_tab();
    // Fills the controls and the working values from the store.
    void load_settings();
    // On OK: stores the dialog's values and hands them on through settings_accepted.
    void save_settings();

    void on_language_changed(const QString &native_name);
    void on_theme_changed(const QString &theme);
    void reapply_styles_to_widgets();
    void choose_text_color();
    void choose_bg_color();
    void on_font_family_changed(const QString &font_family);
    void on_font_weight_changed(const QString &font_weight);
    void update_opacity_label(int value);
    void update_preview();
    // "#rrggbb" as "r, g, b" in decimal; anything else as "0, 0, 0".
    static QString hex_to_rgb(const QString &hex_color);
    void reset_settings();

    // The two platform actions of the restart that follows a confirmed language change or reset
    // (run by the main window). Tests replace them to watch a restart without starting a process
    // or ending the test run.
    struct RestartActions {
        // Starts `program` with `arguments` as a process that outlives this one; false when it
        // could not be started.
        std::function<bool(const QString &program, const QStringList &arguments)> start_detached;
        std::function<void()> quit;
    };
    static RestartActions &restart_actions();
    // The actions used by the real program.
    static RestartActions default_restart_actions();

    // The fonts offered for subtitles.
    static const QStringList &font_families();

    // Working values: what OK stores for the settings that have no plain control.
    QString subtitle_font_family = QStringLiteral("Arial");
    QString subtitle_font_style = QStringLiteral("Normal"); // carried through unchanged
    QString subtitle_font_weight = QStringLiteral("Normal");
    QString subtitle_text_color = QStringLiteral("#FFFFFF");
    QString subtitle_bg_color = QStringLiteral("#000000");

    // Controls, owned by the dialog.
    QComboBox *language_combo = nullptr;
    QComboBox *theme_combo = nullptr;
    QCheckBox *fullscreen_check = nullptr;
    QCheckBox *prevent_sleep_check = nullptr;
    QCheckBox *auto_subtitle_check = nullptr;
    QCheckBox *remember_last_file_check = nullptr;
    QCheckBox *auto_repeat_check = nullptr;
    QCheckBox *remember_positions_check = nullptr;
    QCheckBox *auto_playlist_check = nullptr;
    QCheckBox *auto_play_next_check = nullptr;
    QCheckBox *open_in_running_window_check = nullptr;
    QCheckBox *seekbar_preview_check = nullptr;
    QComboBox *subtitle_font_family_combo = nullptr;
    QComboBox *subtitle_font_weight_combo = nullptr;
    QComboBox *subtitle_place_combo = nullptr; // "below" or "over" the picture
    QSpinBox *subtitle_font_size = nullptr;
    QPushButton *subtitle_text_color_btn = nullptr;
    QLabel *subtitle_text_color_preview = nullptr;
    QPushButton *subtitle_bg_color_btn = nullptr;
    QLabel *subtitle_bg_color_preview = nullptr;
    QSlider *subtitle_bg_opacity = nullptr;
    QLabel *subtitle_opacity_label = nullptr;
    QLabel *subtitle_preview_label = nullptr;
    QPushButton *reset_btn = nullptr;

signals:
    // A theme was chosen and stored: the window puts it on.
    void theme_chosen(const QString &theme);
    // OK stored these values: the window applies them.
    void settings_accepted(const SettingsMap &values);
    // The stored files were deleted: the window must store nothing more before the restart.
    void reset_succeeded();
    // A confirmed language change or reset: the window restarts the program shortly, whether
    // this dialog still exists by then or not.
    void restart_requested();

private:
    // Opens the colour chooser at `colour`; true and the new name in `colour` when one was picked.
    bool pick_colour(QString &colour);
    static void style_swatch(QLabel *swatch, const QString &colour);
};
