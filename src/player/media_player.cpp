#include "player/media_player.h"

#include "i18n/translation_manager.h"
#include "media/stream_url.h"
#include "media/system_power_manager.h"
#include "platform/app_environment.h"
#include "player/mpris.h"
#include "storage/app_settings.h"
#include "storage/playback_position_manager.h"
#include "storage/settings_keys.h"
#include "storage/track_choice_store.h"
#include "subtitles/subtitle_worker.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

MediaPlayer::MediaPlayer(const QString &file_to_open_arg, const QString &base_path_arg)
    : MediaPlayer(file_to_open_arg.isEmpty() ? QStringList() : QStringList{file_to_open_arg},
                  base_path_arg) {}

MediaPlayer::MediaPlayer(const QStringList &files_to_open_arg, const QString &base_path_arg)
    : QMainWindow(nullptr) {
    base_path = base_path_arg.isEmpty() ? get_app_base_path() : base_path_arg;

    power_manager = std::make_unique<SystemPowerManager>();
    prevent_sleep_during_playback = true;

    app_settings = std::make_unique<AppSettings>();
    position_manager = std::make_unique<PlaybackPositionManager>();
    translation_manager = std::make_unique<TranslationManager>(base_path);

    files_to_open = files_to_open_arg;
    file_to_open = files_to_open.value(0);

    app_settings->cleanup_old_settings();

    setMouseTracking(true);
    volume_label = nullptr;

    mouse_timer = new QTimer(this);
    mouse_timer->setSingleShot(true);
    connect(mouse_timer, &QTimer::timeout, this, &MediaPlayer::hide_controls);
    mouse_hide_timer = new QTimer(this);
    mouse_hide_timer->setSingleShot(true);
    connect(mouse_hide_timer, &QTimer::timeout, this, &MediaPlayer::hide_mouse_cursor);
    mouse_move_timer = new QTimer(this);
    // Runs only while the controls are hidden in fullscreen (fullscreen.cpp).
    mouse_move_timer->setInterval(200);
    connect(mouse_move_timer, &QTimer::timeout, this, &MediaPlayer::check_mouse_position);
    single_click_timer = new QTimer(this);
    single_click_timer->setSingleShot(true);
    connect(single_click_timer, &QTimer::timeout, this, &MediaPlayer::execute_single_click);

    load_button_images();
    setup_ui();
    setup_media_player();
    setup_streams();
    setup_ab_loop();
    setup_seekbar_preview();
    setup_screenshot();
    setup_shortcuts();
    setup_menu_bar();
    load_settings();

    setMouseTracking(true);
    centralWidget()->setMouseTracking(true);

    setup_context_menu();
    mpris_service = new MprisService(this);
    update_hand_over_server();
    schedule_startup_actions();
}

MediaPlayer::~MediaPlayer() = default;

QString MediaPlayer::get_app_base_path() {
    return nuvra::app_base_path();
}

void MediaPlayer::schedule_startup_actions() {
    const bool any_exists =
        std::any_of(files_to_open.cbegin(), files_to_open.cend(), [](const QString &path) {
            return QFileInfo::exists(path) || nuvra::is_stream_url(path);
        });
    if (files_to_open.size() == 1 && any_exists) {
        QTimer::singleShot(100, this, [this] { open_external_file(file_to_open); });
    } else if (any_exists) {
        QTimer::singleShot(100, this, [this] { open_external_paths(files_to_open); });
    } else if (remember_last_file) {
        QTimer::singleShot(2000, this, &MediaPlayer::load_last_media);
    }
    QTimer::singleShot(500, this, &MediaPlayer::auto_enter_fullscreen);
}

const TranslationManager &MediaPlayer::dialog_translations() const {
    return *translation_manager;
}

QString MediaPlayer::dialog_language() const {
    return language;
}

bool MediaPlayer::dialog_dark_theme() const {
    return is_dark_theme;
}

void MediaPlayer::auto_enter_fullscreen() {
    if (auto_fullscreen && !isFullScreen())
        enter_fullscreen();
}

void MediaPlayer::closeEvent(QCloseEvent *event) {
    mouse_timer->stop();
    mouse_move_timer->stop();
    update_timer->stop();
    stop_mouse_hide_timer();

    power_manager->allow_sleep();

    // After a reset nothing is written back: the restarted program starts from the defaults.
    if (!skip_saving_on_close) {
        if (remember_last_file)
            save_last_media();

        app_settings->save_setting(settings_keys::volume, volume);
        app_settings->save_setting(settings_keys::playback_speed, playback_rate);
        app_settings->save_setting(settings_keys::auto_repeat, auto_repeat);

        store_outgoing_position();
        app_settings->save_window_state(saveGeometry(), saveState());
    }

    stop_subtitle_worker();
    close_playlist_dialog();

    event->accept();
}

QString MediaPlayer::ui_text(const QString &key) const {
    return translation_manager->get_string(language, key);
}
