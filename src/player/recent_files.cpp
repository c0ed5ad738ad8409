// The recent-files list and the last media reopened at start.

#include "player/media_player.h"

#include "media/playlist_file.h"
#include "storage/app_settings.h"
#include "storage/recent_files.h"
#include "storage/settings_keys.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

namespace {

const char *const dark_recent_menu_style = R"(
QMenu {
    background-color: #2d3748;
    color: #e2e8f0;
    border: 1px solid #4a5568;
    border-radius: 6px;
    padding: 4px;
}
QMenu::item {
    padding: 6px 16px;
    border-radius: 4px;
    font-weight: bold;
    font-size: 11px;
    color: #e2e8f0;
}
QMenu::item:selected {
    background-color: #3498db;
    color: white;
}
QMenu::item:disabled {
    color: #718096;
}
QMenu::separator {
    height: 1px;
    background-color: #4a5568;
    margin: 4px 8px;
})";

const char *const light_recent_menu_style = R"(
QMenu {
    background-color: #ffffff;
    color: #2c3e50;
    border: 1px solid #dee2e6;
    border-radius: 6px;
    padding: 4px;
}
QMenu::item {
    padding: 6px 16px;
    border-radius: 4px;
    font-weight: bold;
    font-size: 11px;
    color: #2c3e50;
}
QMenu::item:selected {
    background-color: #3498db;
    color: white;
}
QMenu::item:disabled {
    color: #adb5bd;
}
QMenu::separator {
    height: 1px;
    background-color: #dee2e6;
    margin: 4px 8px;
})";

} // namespace

void MediaPlayer::save_last_media() {
    if (remember_last_file) {
        // Never a folder or a playlist file: the next start would try to play it.
        if (nuvra::is_rememberable_media(current_media))
            app_settings->save_setting(settings_keys::last_media_file, current_media);
    } else {
        app_settings->save_setting(settings_keys::last_media_file, QString());
    }
}

void MediaPlayer::load_last_media() {
    if (!remember_last_file)
        return;
    const QString path =
        app_settings->load_setting(settings_keys::last_media_file, QString()).toString();
    if (!nuvra::is_rememberable_media(path))
        return;
    QTimer::singleShot(500, this, [this, path] { play_media(path); });
}

void MediaPlayer::add_to_recent_files(const QString &file_path) {
    if (!nuvra::is_rememberable_media(file_path))
        return;
    AppSettings settings;
    const QStringList stored =
        recent_files::from_stored(settings.load_setting(settings_keys::recent_files));
    settings.save_setting(settings_keys::recent_files, recent_files::with_added(stored, file_path));
    update_recent_files_menu();
}

void MediaPlayer::update_recent_files_menu() {
    if (!recent_files_menu)
        return;
    recent_files_menu->clear();

    AppSettings settings;
    const recent_files::Pruned pruned =
        recent_files::prune(settings.load_setting(settings_keys::recent_files));
    if (pruned.write_back)
        settings.save_setting(settings_keys::recent_files, pruned.kept);

    if (pruned.kept.isEmpty()) {
        recent_files_menu->addAction(ui_text("no_recent_files"))->setEnabled(false);
        return;
    }

    for (const QString &path : pruned.kept.mid(0, recent_files::max_shown)) {
        QAction *entry = recent_files_menu->addAction(recent_files::menu_text(path));
        entry->setData(path);
        connect(entry, &QAction::triggered, this,
                [this, path] { play_media_without_adding_to_recent(path); });
    }
    recent_files_menu->addSeparator();
    QAction *clear = recent_files_menu->addAction(ui_text("clear_recent_files"));
    // Queued: clearing rebuilds this menu, which must not delete the entry while it is triggering.
    connect(clear, &QAction::triggered, this, &MediaPlayer::clear_recent_files,
            Qt::QueuedConnection);

    update_recent_files_menu_theme();
}

void MediaPlayer::clear_recent_files() {
    AppSettings settings;
    settings.save_setting(settings_keys::recent_files, QStringList());
    update_recent_files_menu();
}

void MediaPlayer::update_recent_files_menu_theme() {
    if (recent_files_menu)
        recent_files_menu->setStyleSheet(is_dark_theme ? dark_recent_menu_style
                                                       : light_recent_menu_style);
}
