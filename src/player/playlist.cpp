// The playlist made from the folder of the playing file, its navigation and reorderings, saving
// it as a text file, and opening a whole folder.

#include "player/media_player.h"

#include "dialogs/playlist_dialog.h"
#include "media/folder_playlist.h"
#include "media/media_utils.h"

#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>

// Refills a visible playlist dialog; a hidden one is refilled when it is shown next.
void MediaPlayer::update_playlist_display() {
    if (!playlist_dialog || !playlist_dialog->isVisible())
        return;
    // update_playlist also makes the playing row current when it is in range.
    const nuvra::Playlist &playlist = session_->playlist();
    playlist_dialog->update_playlist(playlist.entries(), playlist.index());
}

// The dialog is made once and kept; closing it only hides it.
void MediaPlayer::show_playlist_dialog() {
    if (!playlist_dialog)
        playlist_dialog = create_playlist_dialog();
    const nuvra::Playlist &playlist = session_->playlist();
    playlist_dialog->update_playlist(playlist.entries(), playlist.index());
    playlist_dialog->show();
    playlist_dialog->raise();
    playlist_dialog->activateWindow();
}

PlaylistDialog *MediaPlayer::create_playlist_dialog() {
    auto *dialog = new PlaylistDialog(this);
    connect(dialog, &PlaylistDialog::play_requested, session_.get(),
            &nuvra::PlaybackSession::play_entry);
    connect(dialog, &PlaylistDialog::clear_requested, this, &MediaPlayer::clear_playlist);
    connect(dialog, &PlaylistDialog::sort_requested, this, &MediaPlayer::sort_playlist);
    connect(dialog, &PlaylistDialog::shuffle_requested, this, &MediaPlayer::shuffle_playlist);
    return dialog;
}

void MediaPlayer::close_playlist_dialog() {
    if (playlist_dialog)
        playlist_dialog->close();
}

void MediaPlayer::sort_playlist(const QString &sort_type) {
    // A file that has gone while sorting by date abandons the sort.
    if (session_->playlist().sort(nuvra::playlist_order_from_text(sort_type), session_->current()))
        update_playlist_display();
}

void MediaPlayer::shuffle_playlist() {
    if (session_->playlist().shuffle())
        update_playlist_display();
}

void MediaPlayer::clear_playlist() {
    session_->playlist().clear();
    update_playlist_display();
}

void MediaPlayer::save_playlist_to_file() {
    if (session_->playlist().is_empty()) {
        QMessageBox::information(this, ui_text("info_title"), ui_text("no_playlist"));
        return;
    }
    const QString path = QFileDialog::getSaveFileName(
        this, ui_text("save_playlist_title"), QString(),
        MediaUtils::file_filter(ui_text("playlist_files_filter"), "*.m3u") + ";;" +
            MediaUtils::file_filter(ui_text("text_files_filter"), "*.txt") + ";;" +
            MediaUtils::file_filter(ui_text("all_files_filter"), "*"));
    if (path.isEmpty())
        return;
    QString error;
    if (nuvra::save_playlist_file(path, session_->playlist().entries(), &error))
        QMessageBox::information(this, ui_text("success_title"), ui_text("playlist_saved"));
    else
        QMessageBox::critical(this, ui_text("error_title"),
                              ui_text("could_not_save_playlist").arg(error));
}

void MediaPlayer::open_folder() {
    const QString folder = QFileDialog::getExistingDirectory(this, ui_text("select_folder_title"));
    if (!folder.isEmpty())
        open_folder_path(folder);
}

// "Open Folder" without the dialog: also a folder on the command line or dropped.
void MediaPlayer::open_folder_path(const QString &folder) {
    nuvra::FolderListing listing = nuvra::list_media_files(folder);
    if (!listing.ok) {
        QMessageBox::critical(this, ui_text("error_title"),
                              ui_text("folder_open_error").arg(listing.error));
        return;
    }
    QStringList &paths = listing.paths;
    nuvra::sort_by_file_name(paths);

    if (paths.isEmpty()) {
        QMessageBox::information(this, ui_text("info_title"), ui_text("no_media_in_folder"));
        return;
    }

    // Whether the list counts as the user's stays as it was.
    session_->playlist().set_entries(
        session_->options().folder_playlist ? paths : QStringList{paths.first()}, 0,
        session_->playlist().is_user_list());
    hold_notices_for_first_file();
    session_->open(paths.first());
    update_playlist_display();

    const QString text =
        ui_text(session_->options().folder_playlist ? QStringLiteral("folder_files_added")
                                                    : QStringLiteral("folder_first_file_only"));
    // Not over the first file's error box, should it fail: after it.
    show_notice(QMessageBox::Information, ui_text("success_title"), text.arg(paths.size()));
}
