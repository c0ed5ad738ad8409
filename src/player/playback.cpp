// The window's side of the playback session: what it shows when a media is opened, starts, plays,
// stops or fails, and opening a file or a drop.

#include "player/media_player.h"

#include "widgets/video_view.h"

#include "engine/media_engine.h"
#include "engine/playback_failure.h"
#include "media/media_utils.h"
#include "media/playback_session.h"
#include "media/stream_url.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "widgets/clickable_slider.h"
#include "widgets/styled_subtitles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

void MediaPlayer::setup_media_player() {
    nuvra::MediaEngine *engine = session_->engine();
    engine->set_video_sink(video_widget->videoSink());
    // The picture's shape goes to the video surface, which answers with the size it wants the
    // frames at (on the raster path).
    engine->set_video_output_size(video_widget->output_size());
    connect(engine, &nuvra::MediaEngine::video_shape_changed, video_widget,
            [this](const nuvra::EngineVideoShape &shape) {
                video_widget->set_source({shape.frame, shape.pixel_aspect, 0, false});
            });
    connect(video_widget, &VideoView::output_size_changed, engine,
            &nuvra::MediaEngine::set_video_output_size);

    using nuvra::MediaEngine;
    using nuvra::PlaybackSession;
    connect(engine, &MediaEngine::position_changed, this, &MediaPlayer::position_changed);
    connect(engine, &MediaEngine::duration_changed, this, &MediaPlayer::duration_changed);
    connect(session_.get(), &PlaybackSession::playing_changed, this, &MediaPlayer::follow_playing);
    connect(session_.get(), &PlaybackSession::media_opened, this, &MediaPlayer::media_opened);
    connect(session_.get(), &PlaybackSession::media_started, this, &MediaPlayer::media_started);
    connect(session_.get(), &PlaybackSession::media_failed, this, &MediaPlayer::show_failure_box);
    connect(session_.get(), &PlaybackSession::open_failed, this, &MediaPlayer::show_play_failure);
    connect(session_.get(), &PlaybackSession::refused, this,
            [this](const QString &path) { warn_special_files({path}); });
    connect(session_.get(), &PlaybackSession::playlist_changed, this,
            &MediaPlayer::update_playlist_display);
    connect(session_.get(), &PlaybackSession::volume_changed, this, &MediaPlayer::follow_volume);
    connect(session_.get(), &PlaybackSession::muted_changed, this, &MediaPlayer::follow_mute);
    connect(session_.get(), &PlaybackSession::repeat_changed, this, &MediaPlayer::follow_repeat);
    connect(session_.get(), &PlaybackSession::rate_changed, this, &MediaPlayer::follow_rate);
    connect(session_.get(), &PlaybackSession::stopped, this, [this] {
        progress_slider->setValue(0);
        time_label->setText("00:00");
    });

    // Runs only while the engine plays (follow_playing): otherwise the position moves only by
    // seeks and stops, which the engine reports itself.
    update_timer = new QTimer(this);
    update_timer->setInterval(100);
    connect(update_timer, &QTimer::timeout, this, &MediaPlayer::update_progress);

    setup_tracks();
    session_->set_choice_store(track_choices.get());
    setup_chapters();
}

// The engine has the new media: nothing of the media before stays, its chapters, its fonts, its
// audio delay and its picture choices go with it.
void MediaPlayer::media_opened(const QString &path) {
    chapters_changed();
    styled_subtitles->forget_fonts();
    reset_picture_choices();
    restore_audio_delay(path);
}

void MediaPlayer::media_started(const QString &path, nuvra::PlaybackSession::Origin origin) {
    update_play_button();
    follow_tags();

    stop_subtitle_worker();
    has_subtitles = false;
    subtitle_container->hide();
    if (!nuvra::is_stream_url(path))
        auto_detect_subtitles(path);

    // The recent files and the stored last media keep their state when one of them is played.
    if (origin == nuvra::PlaybackSession::Origin::User) {
        save_last_media();
        add_to_recent_files(path);
        update_subtitles_check_mark();
    }
}

void MediaPlayer::show_play_failure(const QString &description) {
    show_error_box(ui_text("error_title"), ui_text("could_not_play_file").arg(description));
}

void MediaPlayer::open_file() {
    const QMap<QString, QString> patterns = MediaUtils::get_file_filter_patterns();
    const auto filter = [&](const char *key, const QString &pattern) {
        return MediaUtils::file_filter(ui_text(QLatin1String(key)), pattern);
    };
    const QString filter_text =
        QStringList{filter("all_media_files_filter", patterns.value("all_media")),
                    filter("audio_files_filter", patterns.value("audio")),
                    filter("video_files_filter", patterns.value("video")),
                    filter("playlists_filter", "*.m3u *.m3u8 *.pls"),
                    filter("all_files_filter", patterns.value("all_files"))}
            .join(";;");
    const QString title = ui_text("choose_media_file");
    const QString path = QFileDialog::getOpenFileName(this, title, QString(), filter_text);
    if (path.isEmpty())
        return;
    open_paths({path});
    app_settings->save_setting(settings_keys::last_folder, QFileInfo(path).absolutePath());
}

void MediaPlayer::open_external_file(const QString &file_path) {
    if (!QFileInfo::exists(file_path) && !nuvra::is_stream_url(file_path))
        return;
    open_external_paths({file_path});
}

void MediaPlayer::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MediaPlayer::dropEvent(QDropEvent *event) {
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
        else if (nuvra::is_stream_url(url.toString())) // dragged from a browser
            paths.append(url.toString(QUrl::FullyEncoded));
    open_paths(paths);
}

void MediaPlayer::update_play_button() {
    play_btn->setIcon(session_->is_playing() ? pause_icon : play_icon);
}

void MediaPlayer::follow_playing(bool playing) {
    update_play_button();
    if (playing)
        update_timer->start();
    else
        update_timer->stop();
    // The pointer hides in fullscreen while a media plays, with the keep-awake option on.
    if (!session_->options().keep_awake)
        return;
    if (playing) {
        if (isFullScreen())
            start_mouse_hide_timer();
    } else {
        stop_mouse_hide_timer();
        show_mouse_cursor();
    }
}

void MediaPlayer::show_failure_box(nuvra::MediaEngine::Error error, const QString &engine_text) {
    // The reason in the user's language, the engine's own words in the details.
    const nuvra::PlaybackFailure failure = nuvra::classify_failure(error, engine_text);
    if (failure.reason == nuvra::FailureReason::Other) {
        show_error_box(ui_text("playback_error"), ui_text("could_not_play") + " " + engine_text);
        return;
    }
    QString reason = ui_text(nuvra::failure_text_key(failure.reason));
    if (failure.reason == nuvra::FailureReason::ServerError)
        reason = reason.arg(failure.http_status > 0 ? QString::number(failure.http_status)
                                                    : QStringLiteral("?"));
    // Losing the sound device is no fault of the file.
    const QString text = failure.reason == nuvra::FailureReason::SoundOutputLost
                             ? reason
                             : ui_text("could_not_play") + " " + reason;
    show_error_box(ui_text("playback_error"), text, engine_text);
}
