// The recent-files list and the last media reopened at start.

#include "player/media_player.h"

#include "media/playlist_file.h"
#include "media/stream_url.h"
#include "storage/app_settings.h"
#include "storage/recent_files.h"
#include "storage/settings_keys.h"
#include "widgets/popup_menu_style.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

void MediaPlayer::save_last_media() {
    if (setting_on(settings_keys::remember_last_file)) {
        // Never a folder or a playlist file: the next start would try to play it.
        // A stream without its credentials: the settings file never holds a password.
        if (nuvra::is_rememberable_media(session_->current()))
            app_settings->save_setting(settings_keys::last_media_file,
                                       nuvra::without_credentials(session_->current()));
    } else {
        app_settings->save_setting(settings_keys::last_media_file, QString());
    }
}

void MediaPlayer::load_last_media() {
    if (!setting_on(settings_keys::remember_last_file))
        return;
    const QString path =
        app_settings->load_setting(settings_keys::last_media_file, QString()).toString();
    if (!nuvra::is_rememberable_media(path))
        return;
    QTimer::singleShot(500, this, [this, path] { session_->open(path); });
}

void MediaPlayer::add_to_recent_files(const QString &file_path) {
    if (!nuvra::is_rememberable_media(file_path))
        return;
    // Added to the list as the file holds it now: another window on the same data folder may
    // have added its own files since this one read it.
    app_settings->update_setting(settings_keys::recent_files, [&](const QVariant &stored) {
        return recent_files::with_added(recent_files::from_stored(stored), file_path);
    });
    update_recent_files_menu();
}

void MediaPlayer::update_recent_files_menu() {
    if (!recent_files_menu)
        return;
    recent_files_menu->clear();

    const recent_files::Pruned pruned =
        recent_files::prune(app_settings->load_setting(settings_keys::recent_files));
    // Pruned as the file holds the list now, so that a list another window has just written is
    // not replaced by this window's older copy.
    if (pruned.write_back)
        app_settings->update_setting(settings_keys::recent_files, [](const QVariant &stored) {
            return recent_files::prune(stored).kept;
        });

    if (pruned.kept.isEmpty()) {
        recent_files_menu->addAction(ui_text("no_recent_files"))->setEnabled(false);
        return;
    }

    for (const QString &path : pruned.kept.mid(0, recent_files::max_shown)) {
        QAction *entry = recent_files_menu->addAction(recent_files::menu_text(path));
        entry->setData(path);
        connect(entry, &QAction::triggered, this,
                [this, path] { session_->open(path, nuvra::PlaybackSession::Origin::Recent); });
    }
    recent_files_menu->addSeparator();
    QAction *clear = recent_files_menu->addAction(ui_text("clear_recent_files"));
    // Queued: clearing rebuilds this menu, which must not delete the entry while it is triggering.
    connect(clear, &QAction::triggered, this, &MediaPlayer::clear_recent_files,
            Qt::QueuedConnection);

    update_recent_files_menu_theme();
}

void MediaPlayer::clear_recent_files() {
    app_settings->save_setting(settings_keys::recent_files, QStringList());
    update_recent_files_menu();
}

void MediaPlayer::update_recent_files_menu_theme() {
    if (recent_files_menu)
        recent_files_menu->setStyleSheet(popup_menu_style_sheet(is_dark_theme, true));
}
