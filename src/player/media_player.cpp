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
#include "subtitles/subtitle_choice.h"
#include "subtitles/subtitle_worker.h"
#include "widgets/image_subtitles.h"
#include "widgets/styled_subtitles.h"
#include "widgets/text_over_picture.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

const char deferred_startup_name[] = "deferred_startup";

// What the window's first picture does not need, started once the window has drawn it: the
// desktop media controls (MPRIS) and the hand-over server for second starts. It runs once: soon
// after the first expose of the window has been handled, at once (from the event loop) for a
// window that is never shown, and at the latest when a start-up action needs it or after
// `latest_ms` (a window that is mapped but not exposed, on another workspace). Closing the
// window before that cancels it.
class DeferredStartup : public QObject {
public:
    static constexpr int latest_ms = 1000;

    explicit DeferredStartup(MediaPlayer &window) : QObject(&window), window_(window) {
        setObjectName(deferred_startup_name);
        window.installEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            if (!window_.isVisible())
                run();
        });
        QTimer::singleShot(latest_ms, this, &DeferredStartup::run);
    }

    void run() {
        if (done_)
            return;
        done_ = true;
        window_.removeEventFilter(this);
        if (QWindow *handle = window_.windowHandle())
            handle->removeEventFilter(this);
        window_.mpris_service = new MprisService(&window_);
        window_.update_hand_over_server();
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (done_)
            return false;
        if (watched == &window_ && event->type() == QEvent::Show) {
            // The native window exists from the first show on.
            if (QWindow *handle = window_.windowHandle())
                handle->installEventFilter(this);
        } else if (event->type() == QEvent::Expose && watched == window_.windowHandle() &&
                   window_.windowHandle()->isExposed()) {
            // Queued: the expose is painted when its handling goes on after this filter.
            QTimer::singleShot(0, this, &DeferredStartup::run);
        }
        return false;
    }

private:
    MediaPlayer &window_;
    bool done_ = false;
};

// Runs the deferred start-up step now if it has not run yet.
void finish_deferred_startup(MediaPlayer &window) {
    if (QObject *pending =
            window.findChild<QObject *>(deferred_startup_name, Qt::FindDirectChildrenOnly))
        static_cast<DeferredStartup *>(pending)->run();
}

} // namespace

MediaPlayer::MediaPlayer(const QString &file_to_open_arg, const QString &base_path_arg)
    : MediaPlayer(file_to_open_arg.isEmpty() ? QStringList() : QStringList{file_to_open_arg},
                  base_path_arg) {}

MediaPlayer::MediaPlayer(const QStringList &files_to_open_arg, const QString &base_path_arg)
    : MediaPlayer(nuvra::create_media_engine(), files_to_open_arg, base_path_arg) {}

MediaPlayer::MediaPlayer(std::unique_ptr<nuvra::MediaEngine> engine,
                         const QStringList &files_to_open_arg, const QString &base_path_arg)
    : QMainWindow(nullptr) {
    base_path = base_path_arg.isEmpty() ? get_app_base_path() : base_path_arg;

    app_settings = std::make_unique<AppSettings>();
    position_manager = std::make_unique<PlaybackPositionManager>();
    translation_manager = std::make_unique<TranslationManager>(base_path);
    session_ = std::make_unique<nuvra::PlaybackSession>(std::move(engine), position_manager.get(),
                                                        std::make_unique<SystemPowerManager>(),
                                                        app_settings.get());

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
    setup_notices();
    setup_cover();
    setup_effects();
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
    schedule_startup_actions();
    new DeferredStartup(*this);
}

MediaPlayer::~MediaPlayer() {
    // The child widgets are hidden and deleted after the members have gone: nothing that follows
    // them may reach the members then.
    delete band_watcher;
}

QString MediaPlayer::get_app_base_path() {
    return nuvra::app_base_path();
}

void MediaPlayer::schedule_startup_actions() {
    const bool any_exists =
        std::any_of(files_to_open.cbegin(), files_to_open.cend(), [](const QString &path) {
            return QFileInfo::exists(path) || nuvra::is_stream_url(path);
        });
    // A second start may hand over paths while the first file loads: the server listens before.
    if (files_to_open.size() == 1 && any_exists) {
        QTimer::singleShot(100, this, [this] {
            finish_deferred_startup(*this);
            open_external_file(file_to_open);
        });
    } else if (any_exists) {
        QTimer::singleShot(100, this, [this] {
            finish_deferred_startup(*this);
            open_external_paths(files_to_open);
        });
    } else if (setting_on(settings_keys::remember_last_file)) {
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
    if (setting_on(settings_keys::auto_fullscreen) && !isFullScreen())
        enter_fullscreen();
}

void MediaPlayer::closeEvent(QCloseEvent *event) {
    // A window closed before it was drawn starts nothing more.
    delete findChild<QObject *>(deferred_startup_name, Qt::FindDirectChildrenOnly);
    mouse_timer->stop();
    mouse_move_timer->stop();
    update_timer->stop();
    stop_mouse_hide_timer();

    session_->power().allow_sleep();

    // After a reset nothing is written back: the restarted program starts from the defaults.
    if (!skip_saving_on_close) {
        if (setting_on(settings_keys::remember_last_file))
            save_last_media();

        app_settings->save_setting(settings_keys::volume, session_->volume());
        app_settings->save_setting(settings_keys::playback_speed, session_->rate());
        app_settings->save_setting(settings_keys::auto_repeat, session_->repeat());

        session_->store_position();
        app_settings->save_window_state(saveGeometry(), saveState());
    }

    stop_subtitle_worker();
    close_playlist_dialog();

    event->accept();
}

QString MediaPlayer::ui_text(const QString &key) const {
    return translation_manager->get_string(language, key);
}
