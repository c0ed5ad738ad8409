// Opening what the command line, a drop or a second start of the player gives: several files as
// one playlist, folders, playlist files; and the hand-over from a second start to this window.

#include "player/media_player.h"

#include "media/folder_playlist.h"
#include "media/media_utils.h"
#include "media/playlist_file.h"
#include "media/stream_url.h"
#include "platform/app_environment.h"
#include "platform/single_instance.h"
#include "storage/app_settings.h"
#include "storage/file_manager.h"
#include "storage/settings_keys.h"
#include "subtitles/subtitle_sources.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

// Subtitle files among the paths are shown with the media rather than handed to the engine.
bool is_subtitle_file(const QString &path) {
    return is_subtitle_file_name(path);
}

std::optional<nuvra::HandOverPlace> hand_over_place(QString *problem = nullptr) {
    return nuvra::hand_over_place(FileManager::get_app_data_path(), problem);
}

} // namespace

void MediaPlayer::open_paths(const QStringList &paths) {
    if (paths.isEmpty())
        return;
    if (paths.size() == 1) {
        const QString &path = paths.first();
        if (nuvra::is_stream_url(path))
            session_->open(path);
        else if (QFileInfo(path).isDir())
            open_folder_path(path);
        else if (nuvra::is_playlist_file_name(path))
            open_playlist_file(path);
        else if (is_subtitle_file(path))
            open_subtitle_file(path);
        else
            session_->open(path);
        return;
    }

    // Several paths: one playlist in the order given, folders and playlist files spread in place.
    QStringList media;
    QString subtitle;
    QStringList special;
    int skipped = 0;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (nuvra::is_stream_url(path)) {
            // Subtitles are read from local files only.
            if (!is_subtitle_file(QUrl(path).path()))
                media.append(path);
        } else if (MediaUtils::is_special_file(path)) {
            special.append(path);
        } else if (info.isDir()) {
            nuvra::FolderListing listing = nuvra::list_media_files(path);
            nuvra::sort_by_file_name(listing.paths);
            media += listing.paths;
        } else if (nuvra::is_playlist_file_name(path)) {
            const nuvra::PlaylistFileEntries entries = nuvra::read_playlist_file(path);
            media += entries.paths;
            skipped += entries.skipped;
        } else if (is_subtitle_file(path)) {
            if (subtitle.isEmpty())
                subtitle = path;
        } else if (info.exists()) {
            media.append(path);
        }
    }
    if (!special.isEmpty())
        warn_special_files(special);
    if (!media.isEmpty()) {
        hold_notices_for_first_file();
        play_list(media, subtitle);
    } else if (!subtitle.isEmpty())
        open_subtitle_file(subtitle);
    if (skipped > 0)
        show_notice(QMessageBox::Information, ui_text("info_title"),
                    ui_text("playlist_entries_skipped").arg(skipped));
}

// The command line's road: the files start shortly after the window is up.
void MediaPlayer::open_external_paths(const QStringList &paths) {
    QStringList existing;
    for (const QString &path : paths)
        if (QFileInfo::exists(path) || nuvra::is_stream_url(path))
            existing.append(path);
    if (existing.isEmpty())
        return;
    QTimer::singleShot(500, this, [this, existing] { open_paths(existing); });
    if (setting_on(settings_keys::auto_fullscreen))
        QTimer::singleShot(1500, this, &MediaPlayer::enter_fullscreen);
}

void MediaPlayer::open_playlist_file(const QString &path) {
    if (refuse_special_file(path))
        return;
    const nuvra::PlaylistFileEntries entries = nuvra::read_playlist_file(path);
    if (!entries.ok) {
        QMessageBox::critical(this, ui_text("error_title"),
                              ui_text("could_not_open_playlist") + " " + entries.error);
        return;
    }
    if (!entries.paths.isEmpty()) {
        hold_notices_for_first_file();
        play_list(entries.paths);
    }
    if (entries.skipped > 0)
        show_notice(QMessageBox::Information, ui_text("info_title"),
                    ui_text("playlist_entries_skipped").arg(entries.skipped));
    else if (entries.paths.isEmpty())
        QMessageBox::information(this, ui_text("info_title"), ui_text("no_playlist"));
}

// A subtitle file given alone plays with the media file of its name beside it. Without one it is
// shown with the media already loaded, and with none loaded the user is told.
void MediaPlayer::open_subtitle_file(const QString &path) {
    if (refuse_special_file(path))
        return;
    const QString media = find_media_for_subtitle(path);
    if (media.isEmpty() && session_->current().isEmpty()) {
        QMessageBox::information(this, ui_text("subtitles"),
                                 ui_text("no_media_for_subtitle").arg(QFileInfo(path).fileName()));
        return;
    }
    if (!media.isEmpty() && QFileInfo(media) != QFileInfo(session_->current()))
        session_->open(media);
    load_subtitle_file(path);
}

bool MediaPlayer::refuse_special_file(const QString &path) {
    if (!MediaUtils::is_special_file(path))
        return false;
    warn_special_files({path});
    return true;
}

void MediaPlayer::warn_special_files(const QStringList &paths) {
    QStringList names;
    for (const QString &path : paths)
        names.append(QDir::toNativeSeparators(path));
    QMessageBox::warning(this, ui_text("cannot_open_file"),
                         ui_text("not_a_regular_file").arg(names.join(QLatin1Char('\n'))));
}

void MediaPlayer::play_list(const QStringList &paths, const QString &subtitle_path) {
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    session_->playlist().set_entries(paths, 0, true);
    session_->open(first);
    update_playlist_display();
    if (!subtitle_path.isEmpty())
        load_subtitle_file(subtitle_path);
}

void MediaPlayer::receive_handed_over_paths(const QStringList &paths) {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // A path that is not there (a typo in the second start) is named, and what plays goes on.
    QStringList found;
    QStringList missing;
    for (const QString &path : paths)
        (QFileInfo::exists(path) || nuvra::is_stream_url(path) ? found : missing).append(path);
    // Told after the first file has started, or after its error should it fail.
    if (!found.isEmpty())
        hold_notices_for_first_file();
    open_paths(found);
    if (!missing.isEmpty())
        show_notice(QMessageBox::Warning, ui_text("app_title"),
                    ui_text("files_not_found") + "\n\n" + missing.join('\n'));
}

void MediaPlayer::update_hand_over_server() {
    const bool wanted = app_settings
                            ->load_setting(settings_keys::open_in_running_window,
                                           settings_keys::open_in_running_window_default)
                            .toBool();
    if (!wanted) {
        delete hand_over_server;
        hand_over_server = nullptr;
        return;
    }
    if (hand_over_server && hand_over_server->is_listening())
        return;
    QString problem;
    const std::optional<nuvra::HandOverPlace> place = hand_over_place(&problem);
    if (!place) {
        nuvra::print_line("Files from a second start cannot be taken: " + problem);
        return;
    }
    if (!hand_over_server) {
        hand_over_server = new nuvra::HandOverServer(this);
        // Queued: opening may show a box, which must not run inside the socket's own handler.
        connect(hand_over_server, &nuvra::HandOverServer::paths_received, this,
                &MediaPlayer::receive_handed_over_paths, Qt::QueuedConnection);
    }
    // Another window may serve already; this one then opens only what it is given itself.
    hand_over_server->listen(*place);
}

bool MediaPlayer::hand_over_to_running_window(const QStringList &paths) {
    const bool wanted = AppSettings()
                            .load_setting(settings_keys::open_in_running_window,
                                          settings_keys::open_in_running_window_default)
                            .toBool();
    if (!wanted)
        return false;
    const std::optional<nuvra::HandOverPlace> place = hand_over_place();
    if (!place)
        return false; // the window this start opens says why
    const nuvra::HandOverResult result = nuvra::hand_over_to_running_window(*place, paths);
    if (result == nuvra::HandOverResult::Refused)
        nuvra::print_line("The window taking files from second starts runs as another user: "
                          "opening a window of our own");
    return result == nuvra::HandOverResult::Delivered;
}
