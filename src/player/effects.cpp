// The sound and picture effects: the equaliser, "Level volume", the volume boost above 100 %
// and the picture adjustments, kept in the settings and handed to the engine.

#include "player/media_player.h"

#include "dialogs/equalizer_dialog.h"
#include "dialogs/picture_dialog.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "widgets/volume_slider.h"

#include <QAction>
#include <QSlider>

#include <cmath>

// Restores the equaliser, volume levelling and picture adjustments from the settings into the
// window's members and hands them to the engine. From then on those members are the working copy:
// each dialog is filled from them on opening, and its changed signal leads back to a setter that
// updates the member, the engine and the settings. The setters tell the user when the engine
// refuses an effect, whereas the restore here stays quiet. The volume slider must exist before
// this runs, because its maximum is set from the engine's limit.
void MediaPlayer::setup_effects() {
    namespace keys = settings_keys;
    // Above 100 % where the engine amplifies.
    volume_slider->setMaximum(int(std::lround(session_->engine()->max_volume() * 100.0f)));

    equalizer_settings.enabled =
        app_settings->load_setting(keys::equalizer_on, keys::equalizer_on_default).toBool();
    equalizer_settings.gains_db = nuvra::Equalizer::gains_from_text(
        app_settings->load_setting(keys::equalizer_gains, QString()).toString());
    const double preamp =
        app_settings->load_setting(keys::equalizer_preamp, keys::equalizer_preamp_default)
            .toDouble();
    // Text such as "nan" converts to a double that std::clamp would let through, so finiteness is
    // tested first. A stored 20 becomes 12, -30 becomes -12, and infinity becomes 0.
    equalizer_settings.preamp_db = std::isfinite(preamp) ? std::clamp(preamp, -12.0, 12.0) : 0.0;
    session_->engine()->set_equalizer(equalizer_settings);

    level_volume_on =
        app_settings->load_setting(keys::level_volume, keys::level_volume_default).toBool();
    session_->engine()->set_volume_levelling(level_volume_on);

    const auto stored = [this](const char *key) {
        return app_settings->load_setting(key, keys::picture_adjustment_default).toInt();
    };
    // The four numbers fill the struct by position, so their order matters; clamping here keeps an
    // out-of-range setting away from the engine.
    picture_adjustments =
        nuvra::PictureAdjustments{stored(keys::picture_brightness), stored(keys::picture_contrast),
                                  stored(keys::picture_saturation), stored(keys::picture_hue)}
            .clamped();
    session_->engine()->set_picture_adjustments(picture_adjustments);
}

void MediaPlayer::open_equalizer_dialog() {
    // Built on first use and kept, so the signal is connected once however often the dialog is
    // opened.
    if (!equalizer_dialog) {
        equalizer_dialog = new EqualizerDialog(this, equalizer_settings);
        connect(equalizer_dialog, &EqualizerDialog::changed, this, &MediaPlayer::set_equalizer);
    }
    equalizer_dialog->set_equalizer(equalizer_settings);
    equalizer_dialog->apply_theme_based_on_parent();
    equalizer_dialog->show();
    // show() alone does not bring forward a dialog that is already open behind the window.
    equalizer_dialog->raise();
    equalizer_dialog->activateWindow();
}

void MediaPlayer::set_equalizer(const nuvra::Equalizer &equalizer) {
    namespace keys = settings_keys;
    equalizer_settings = equalizer;
    if (!session_->engine()->set_equalizer(equalizer))
        show_temporary_message(ui_text("effect_unavailable"));
    // Saved even when the engine refused it, so the choice is restored at the next start.
    app_settings->save_setting(keys::equalizer_on, equalizer.enabled);
    app_settings->save_setting(keys::equalizer_gains, equalizer.gains_text());
    app_settings->save_setting(keys::equalizer_preamp, equalizer.preamp_db);
}

void MediaPlayer::toggle_level_volume() {
    level_volume_on = !level_volume_on;
    app_settings->save_setting(settings_keys::level_volume, level_volume_on);
    if (level_volume_action)
        level_volume_action->setChecked(level_volume_on);
    if (!session_->engine()->set_volume_levelling(level_volume_on))
        show_temporary_message(ui_text("effect_unavailable"));
    else
        show_temporary_message(ui_text(level_volume_on ? "level_volume_on" : "level_volume_off"));
}

void MediaPlayer::open_picture_dialog() {
    if (!picture_dialog) {
        picture_dialog = new PictureDialog(this, picture_adjustments);
        connect(picture_dialog, &PictureDialog::changed, this,
                &MediaPlayer::set_picture_adjustments);
    }
    picture_dialog->set_adjustments(picture_adjustments);
    picture_dialog->apply_theme_based_on_parent();
    picture_dialog->show();
    picture_dialog->raise();
    picture_dialog->activateWindow();
}

void MediaPlayer::set_picture_adjustments(const nuvra::PictureAdjustments &adjustments) {
    namespace keys = settings_keys;
    // Clamped once, so the member, the engine and the settings all get the same values.
    picture_adjustments = adjustments.clamped();
    if (!session_->engine()->set_picture_adjustments(picture_adjustments))
        show_temporary_message(ui_text("effect_unavailable"));
    app_settings->save_setting(keys::picture_brightness, picture_adjustments.brightness);
    app_settings->save_setting(keys::picture_contrast, picture_adjustments.contrast);
    app_settings->save_setting(keys::picture_saturation, picture_adjustments.saturation);
    app_settings->save_setting(keys::picture_hue, picture_adjustments.hue);
}

// The value is in percent: 100 shows nothing, 120 shows the message with 120 in it, and a muted
// player shows nothing at any value.
void MediaPlayer::show_volume_boost(int value) {
    if (value > 100 && !session_->is_muted())
        show_temporary_message(ui_text("volume_boost_message").arg(value));
}
