// Opening what the command line, a drop or a second start of the player gives: several files as
// one playlist, folders, playlist files; and the hand-over from a second start to this window.

#include "player/media_player.h"

#include "media/folder_playlist.h"
#include "media/playlist_file.h"
#include "media/stream_url.h"
#include "platform/single_instance.h"
#include "storage/app_settings.h"
#include "storage/file_manager.h"
#include "storage/settings_keys.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

// Subtitle files among the paths are shown with the media rather than handed to the engine.
bool is_subtitle_file(const QString &path) {
    static const QStringList subtitle_suffixes = {".srt", ".vtt", ".ass", ".ssa",
                                                  ".sub", ".smi", ".ttml"};
    for (const QString &suffix : subtitle_suffixes)
        if (path.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    return false;
}

QString hand_over_name() {
    return nuvra::hand_over_server_name(FileManager::get_app_data_path());
}

} // namespace

void MediaPlayer::open_paths(const QStringList &paths) {
    if (paths.isEmpty())
        return;
    if (paths.size() == 1) {
        const QString &path = paths.first();
        if (nuvra::is_stream_url(path))
            play_media(path);
        else if (QFileInfo(path).isDir())
            open_folder_path(path);
        else if (nuvra::is_playlist_file_name(path))
            open_playlist_file(path);
        else if (is_subtitle_file(path))
            load_subtitle_file(path);
        else
            play_media(path);
        return;
    }

    // Several paths: one playlist in the order given, folders and playlist files spread in place.
    QStringList media;
    QString subtitle;
    int skipped = 0;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (nuvra::is_stream_url(path)) {
            media.append(path);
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
    if (!media.isEmpty())
        play_list(media, subtitle);
    else if (!subtitle.isEmpty())
        load_subtitle_file(subtitle);
    if (skipped > 0)
        QMessageBox::information(this, "Info", ui_text("playlist_entries_skipped").arg(skipped));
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
    if (auto_fullscreen)
        QTimer::singleShot(1500, this, &MediaPlayer::enter_fullscreen);
}

void MediaPlayer::open_playlist_file(const QString &path) {
    const nuvra::PlaylistFileEntries entries = nuvra::read_playlist_file(path);
    if (!entries.ok) {
        QMessageBox::critical(this, "Error",
                              ui_text("could_not_open_playlist") + " " + entries.error);
        return;
    }
    if (!entries.paths.isEmpty())
        play_list(entries.paths);
    if (entries.skipped > 0)
        QMessageBox::information(this, "Info",
                                 ui_text("playlist_entries_skipped").arg(entries.skipped));
    else if (entries.paths.isEmpty())
        QMessageBox::information(this, "Info", ui_text("no_playlist"));
}

void MediaPlayer::play_list(const QStringList &paths, const QString &subtitle_path) {
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    playlist = paths;
    current_playlist_index = 0;
    keep_playlist = true;
    play_media(first);
    update_playlist_display();
    if (!subtitle_path.isEmpty())
        load_subtitle_file(subtitle_path);
}

void MediaPlayer::receive_handed_over_paths(const QStringList &paths) {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    open_paths(paths);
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
    if (!hand_over_server) {
        hand_over_server = new nuvra::HandOverServer(this);
        // Queued: opening may show a box, which must not run inside the socket's own handler.
        connect(hand_over_server, &nuvra::HandOverServer::paths_received, this,
                &MediaPlayer::receive_handed_over_paths, Qt::QueuedConnection);
    }
    hand_over_server->listen(hand_over_name());
}

bool MediaPlayer::hand_over_to_running_window(const QStringList &paths) {
    const bool wanted = AppSettings()
                            .load_setting(settings_keys::open_in_running_window,
                                          settings_keys::open_in_running_window_default)
                            .toBool();
    return wanted && nuvra::hand_over_to_running_window(hand_over_name(), paths) ==
                         nuvra::HandOverResult::Delivered;
}
