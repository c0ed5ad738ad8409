#pragma once

#include "dialogs/modern_dialog.h"

#include <QStringList>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QShowEvent;

// The small non-modal window that lists the main window's playlist, marks the playing entry,
// plays an entry on double-click and empties the playlist. It keeps no playlist of its own: the
// main window fills it, and every action goes back to the main window as a request signal.
// Closing it only hides it.
class PlaylistDialog : public ModernDialog {
    Q_OBJECT

public:
    explicit PlaylistDialog(QWidget *parent = nullptr);

    void setup_ui();
    // Refills the list from `playlist`, marking the entry at `current_index` (-1 for none).
    void update_playlist(const QStringList &playlist, int current_index);
    // Each asks the main window through the matching signal below.
    void play_selected_item(QListWidgetItem *item);
    void clear_playlist();
    void sort_playlist(const QString &sort_type);
    void shuffle_playlist();
    // Applies the main window's theme again and re-polishes every child widget.
    void reapply_styles();

    QPushButton *clear_btn = nullptr;
    QListWidget *playlist_widget = nullptr;
    QLabel *info_label = nullptr;

signals:
    void play_requested(const QString &file_path);
    void clear_requested();
    void sort_requested(const QString &sort_type);
    void shuffle_requested();

protected:
    void showEvent(QShowEvent *event) override;
};
