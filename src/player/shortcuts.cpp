// Keyboard shortcuts of the window. They live on the window itself, not on the menu items, so each
// key sequence is bound exactly once; a modal dialog in front of the window blocks them all.

#include "player/media_player.h"

#include <QAction>
#include <QKeySequence>

namespace {

// A window action without text for `keys`, owned by and attached to `window`, that calls
// `operation` when triggered.
template <typename Operation>
QAction *bind(MediaPlayer *window, const char *keys, Operation operation) {
    auto *action = new QAction(window);
    action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    QObject::connect(action, &QAction::triggered, window, operation);
    window->addAction(action);
    return action;
}

} // namespace

void MediaPlayer::setup_shortcuts() {
    nuvra::PlaybackSession *session = session_.get();
    const auto toggle_play = [session] { session->toggle_play(); };
    play_action = bind(this, "Space", toggle_play);
    mute_action = bind(this, "M", [session] { session->set_muted(!session->is_muted()); });
    repeat_action = bind(this, "R", [session] { session->set_repeat(!session->repeat()); });
    volume_up_action = bind(this, "Up", &MediaPlayer::volume_up);
    volume_down_action = bind(this, "Down", &MediaPlayer::volume_down);
    seek_forward_action = bind(this, "Right", &MediaPlayer::seek_forward);
    seek_backward_action = bind(this, "Left", &MediaPlayer::seek_backward);
    next_action = bind(this, "Ctrl+Right", [session] { session->next(); });
    prev_action = bind(this, "Ctrl+Left", [session] { session->previous(); });
    setting_action = bind(this, "Ctrl+S", &MediaPlayer::open_settings);
    stop_shortcut_action = bind(this, "S", [session] { session->stop(); });
    open_action = bind(this, "Ctrl+O", &MediaPlayer::open_file);
    subtitle_action = bind(this, "Ctrl+Shift+T", &MediaPlayer::open_subtitle_dialog);
    esc_action = bind(this, "Esc", &MediaPlayer::exit_fullscreen);
    bind(this, "C", &MediaPlayer::toggle_controls);
    fullscreen_toggle_action = bind(this, "F11", &MediaPlayer::toggle_fullscreen);
    // Both close the window through its ordinary close step.
    quit_action = bind(this, "Ctrl+Q", &QWidget::close);
    close_action = bind(this, "Ctrl+W", &QWidget::close);
    play_pause_action = bind(this, "Ctrl+P", toggle_play);
    volume_up_ctrl_action = bind(this, "Ctrl+Up", &MediaPlayer::volume_up);
    volume_down_ctrl_action = bind(this, "Ctrl+Down", &MediaPlayer::volume_down);
    playlist_shortcut_action = bind(this, "Ctrl+Shift+P", &MediaPlayer::show_playlist_dialog);
    media_info_action = bind(this, "Ctrl+I", &MediaPlayer::show_media_info);
    jump_to_time_action = bind(this, "Ctrl+J", &MediaPlayer::jump_to_specific_time);
    toggle_subtitles_action = bind(this, "Ctrl+H", &MediaPlayer::toggle_subtitles_visibility);
    subtitles_shortcut_action = toggle_subtitles_action;
    subtitles_earlier_action = bind(this, "Z", &MediaPlayer::subtitles_earlier);
    subtitles_later_action = bind(this, "X", &MediaPlayer::subtitles_later);
    subtitle_delay_reset_action = bind(this, "Shift+Z", &MediaPlayer::reset_subtitle_delay);
    open_url_action = bind(this, "Ctrl+U", &MediaPlayer::open_url);
    ab_loop_action = bind(this, "L", &MediaPlayer::press_ab_loop);
    screenshot_action = bind(this, "Ctrl+Shift+S", &MediaPlayer::take_screenshot);
    audio_later_action = bind(this, "Ctrl++", &MediaPlayer::audio_later);
    // Where + needs Shift, Ctrl with the same key without it.
    audio_later_action->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))});
    audio_earlier_action = bind(this, "Ctrl+-", &MediaPlayer::audio_earlier);
    next_chapter_action = bind(this, "PgDown", &MediaPlayer::next_chapter);
    previous_chapter_action = bind(this, "PgUp", &MediaPlayer::previous_chapter);
    next_frame_action = bind(this, ".", &MediaPlayer::next_frame);
    previous_frame_action = bind(this, ",", &MediaPlayer::previous_frame);
    equalizer_action = bind(this, "Ctrl+E", &MediaPlayer::open_equalizer_dialog);
    picture_action = bind(this, "Ctrl+Shift+E", &MediaPlayer::open_picture_dialog);
    // mpv's keys for the aspect ratio and the zoom.
    aspect_action = bind(this, "A", &MediaPlayer::next_aspect_ratio);
    crop_action = bind(this, "Shift+A", &MediaPlayer::toggle_crop);
    zoom_in_action = bind(this, "Alt++", &MediaPlayer::zoom_in);
    zoom_in_action->setShortcuts(
        {QKeySequence(QStringLiteral("Alt++")), QKeySequence(QStringLiteral("Alt+="))});
    zoom_out_action = bind(this, "Alt+-", &MediaPlayer::zoom_out);
    zoom_reset_action = bind(this, "Alt+Backspace", &MediaPlayer::reset_zoom);
    // Text subtitles up, down, larger and smaller: mpv's keys where ours leave them free (R, G,
    // F); its r is our repeat key.
    subtitles_up_action = bind(this, "Ctrl+R", &MediaPlayer::move_subtitles_up);
    subtitles_down_action = bind(this, "Shift+R", &MediaPlayer::move_subtitles_down);
    subtitles_larger_action = bind(this, "G", &MediaPlayer::larger_subtitles);
    subtitles_smaller_action = bind(this, "F", &MediaPlayer::smaller_subtitles);
    subtitle_placement_reset_action =
        bind(this, "Ctrl+Shift+R", &MediaPlayer::reset_subtitle_placement);
}

QAction *MediaPlayer::shortcut(const QKeySequence &keys) const {
    for (QAction *action : actions())
        if (action->shortcut() == keys)
            return action;
    return nullptr;
}
