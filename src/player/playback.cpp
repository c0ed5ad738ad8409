// The media engine and everything that starts, pauses, stops or replaces what plays.

#include "player/media_player.h"

#include "engine/media_engine.h"
#include "engine/playback_failure.h"
#include "media/media_utils.h"
#include "media/playlist_file.h"
#include "media/stream_url.h"
#include "media/system_power_manager.h"
#include "player/mpris.h"
#include "storage/app_settings.h"
#include "storage/playback_position_manager.h"
#include "storage/settings_keys.h"
#include "storage/track_choice_store.h"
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
#include <QVideoWidget>

#include <exception>

void MediaPlayer::setup_media_player() {
    engine = nuvra::create_media_engine();
    engine->set_video_sink(video_widget->videoSink());

    using nuvra::MediaEngine;
    connect(engine.get(), &MediaEngine::position_changed, this, &MediaPlayer::position_changed);
    connect(engine.get(), &MediaEngine::duration_changed, this, &MediaPlayer::duration_changed);
    connect(engine.get(), &MediaEngine::state_changed, this, &MediaPlayer::playback_state_changed);
    connect(engine.get(), &MediaEngine::status_changed, this, &MediaPlayer::media_status_changed);
    connect(engine.get(), &MediaEngine::error_occurred, this, &MediaPlayer::handle_media_error);

    // Runs only while the engine plays (playback_state_changed): otherwise the position moves
    // only by seeks and stops, which the engine reports itself.
    update_timer = new QTimer(this);
    update_timer->setInterval(100);
    connect(update_timer, &QTimer::timeout, this, &MediaPlayer::update_progress);
    connect(update_timer, &QTimer::timeout, this, &MediaPlayer::auto_save_position);

    setup_tracks();
    setup_chapters();
}

void MediaPlayer::start_resume_seek(const QString &file_path) {
    if (!remember_positions)
        return;
    const qint64 saved = position_manager->get_position(file_path);
    if (saved <= 0)
        return;
    QTimer::singleShot(500, this, [this, file_path, saved] {
        // Another file may have started meanwhile; its own resume is its own business.
        if (file_path == current_media)
            engine->seek(saved);
    });
}

void MediaPlayer::store_outgoing_position() {
    if (!current_media.isEmpty() && remember_positions && engine->duration() > 0)
        position_manager->set_position(current_media, engine->position());
    // The outgoing file's track choices and delays, written with its position.
    if (track_choices)
        track_choices->flush();
}

void MediaPlayer::load_into_engine(const QString &file_path) {
    current_media = file_path;
    engine_loaded_current = false;
    engine->open(nuvra::is_stream_url(file_path) ? nuvra::stream_url(file_path)
                                                 : QUrl::fromLocalFile(file_path));
    // Nothing of the file before: its chapters, its fonts, its audio delay and its picture
    // choices go with it.
    chapters_changed();
    styled_subtitles->forget_fonts();
    reset_picture_choices();
    restore_audio_delay(file_path);
}

void MediaPlayer::start_loaded_media(const QString &file_path) {
    engine->play();
    is_playing = true;
    update_play_button();
    follow_tags();

    stop_subtitle_worker();
    has_subtitles = false;
    subtitle_container->hide();
    if (!nuvra::is_stream_url(file_path))
        auto_detect_subtitles(file_path);
}

void MediaPlayer::make_playlist_for(const QString &file_path) {
    playlist_.follow(file_path, auto_playlist);
}

void MediaPlayer::play_media(QString file_path) {
    if (refuse_special_file(file_path))
        return;
    media_error_reported = false;
    try {
        store_outgoing_position();
        if (remember_last_file)
            save_last_media(); // the outgoing media
        load_into_engine(file_path);
        save_last_media(); // the new one, or cleared when the option is off
        start_resume_seek(file_path);
        start_loaded_media(file_path);
        make_playlist_for(file_path);
        update_playlist_display();
    } catch (const std::exception &error) {
        show_play_failure(QString::fromLocal8Bit(error.what()));
    }

    add_to_recent_files(file_path);
    update_subtitles_check_mark();
}

// The recent-files menu's road: the recent files and the stored last media keep their state,
// and the playlist is made before the resume is read.
void MediaPlayer::play_media_without_adding_to_recent(QString file_path) {
    if (refuse_special_file(file_path))
        return;
    media_error_reported = false;
    try {
        store_outgoing_position();
        load_into_engine(file_path);
        make_playlist_for(file_path);
        start_resume_seek(file_path);
        start_loaded_media(file_path);
        update_playlist_display();
    } catch (const std::exception &error) {
        show_play_failure(QString::fromLocal8Bit(error.what()));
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

void MediaPlayer::toggle_play() {
    media_error_reported = false;
    if (engine->state() == nuvra::MediaEngine::State::Playing) {
        engine->pause();
        is_playing = false;
        if (prevent_sleep_during_playback)
            power_manager->allow_sleep();
    } else {
        reload_stream();
        engine->play();
        is_playing = true;
        if (prevent_sleep_during_playback)
            power_manager->prevent_sleep();
    }
    update_play_button();
}

void MediaPlayer::stop_playback() {
    if (current_media.isEmpty())
        return;
    // Paused rather than stopped, so the media stays loaded and the next play starts at once; a
    // stream is let go instead, and opened again by the next play.
    if (is_stream_playing())
        unload_stream();
    else
        engine->pause();
    is_playing = false;
    update_play_button();
    engine->seek(0);
    progress_slider->setValue(0);
    time_label->setText("00:00");
    if (prevent_sleep_during_playback)
        power_manager->allow_sleep();
}

void MediaPlayer::update_play_button() {
    play_btn->setIcon(is_playing ? pause_icon : play_icon);
}

void MediaPlayer::playback_state_changed(nuvra::MediaEngine::State state) {
    const bool playing = state == nuvra::MediaEngine::State::Playing && !media_error_box_open;
    is_playing = playing;
    update_play_button();
    if (playing)
        update_timer->start();
    else
        update_timer->stop();
    if (!prevent_sleep_during_playback)
        return;
    if (playing) {
        power_manager->prevent_sleep();
        if (isFullScreen())
            start_mouse_hide_timer();
    } else {
        power_manager->allow_sleep();
        stop_mouse_hide_timer();
        show_mouse_cursor();
    }
}

void MediaPlayer::media_status_changed(nuvra::MediaEngine::Status status) {
    using Status = nuvra::MediaEngine::Status;
    if (status == Status::Loaded || status == Status::Buffering || status == Status::Buffered)
        engine_loaded_current = true;
    if (status != Status::EndOfMedia)
        return;
    // The end of the file before can reach us after the next one was handed over, on a busy
    // machine, and the engine then stops the new file too. Every road that hands a file over
    // starts it, so it goes on playing.
    if (!engine_loaded_current) {
        engine->play();
        return;
    }
    if (auto_repeat) {
        engine->seek(0);
        engine->play();
    } else if (auto_play_next && playlist_.index_after_end() >= 0) {
        // The next entry, the first after the last.
        play_from_playlist(playlist_.at(playlist_.index_after_end()));
    } else {
        is_playing = false;
        update_play_button();
    }
}

void MediaPlayer::handle_media_error(nuvra::MediaEngine::Error error, const QString &error_string) {
    // The engine can report one failure several times, also after its box was closed: one box
    // for each time the user starts the file is enough.
    if (media_error_box_open || media_error_reported)
        return;
    media_error_reported = true;
    media_error_box_open = true;
    // Nothing plays from now on: the play button, the desktop's controls and the keep-awake
    // request say so while the box is open, whatever state the engine still reports.
    is_playing = false;
    update_play_button();
    power_manager->allow_sleep();
    if (mpris_service)
        mpris_service->schedule_refresh();
    show_failure_box(error, error_string);
    media_error_box_open = false;
    // The engine may stay in the playing state with a file it gave up on, whatever media status
    // it reports by then. Stopped once it has finished its own handling of the error (stopping
    // it from inside the report, or as soon as the report is done, breaks the next file); the
    // play button and the keep-awake request follow, also when the engine had stopped without a
    // state report.
    QTimer::singleShot(0, this, [this, source = engine->source()] {
        if (engine->source() != source)
            return;
        if (is_stream_playing())
            unload_stream();
        else if (engine->state() != nuvra::MediaEngine::State::Stopped)
            engine->stop();
        is_playing = false;
        update_play_button();
        power_manager->allow_sleep();
    });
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
