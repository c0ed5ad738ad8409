/*
 * Shows the playlist it is given and turns the user's actions into request signals. The flow is a
 * circle: a double-click or the clear button emits a request, the receiver changes its own
 * playlist, and update_playlist() has to be called for the list here to follow. Each show takes up
 * the window's theme again.
 */
#include "dialogs/playlist_dialog.h"

#include "dialogs/dialog_host.h"
#include "platform/app_environment.h"

#include <QBrush>
#include <QColor>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

PlaylistDialog::PlaylistDialog(QWidget *parent) : ModernDialog(parent) {
    setup_ui();
}

void PlaylistDialog::setup_ui() {
    QVBoxLayout *layout = setup_header(text("playlist_title"));

    auto *controls = new QHBoxLayout;
    clear_btn = new QPushButton(text("clear"), this);
    connect(clear_btn, &QPushButton::clicked, this, &PlaylistDialog::clear_playlist);
    controls->addWidget(clear_btn);
    layout->addLayout(controls);

    playlist_widget = new QListWidget(this);
    connect(playlist_widget, &QListWidget::itemDoubleClicked, this,
            &PlaylistDialog::play_selected_item);
    layout->addWidget(playlist_widget);

    info_label = new QLabel(QStringLiteral("0 ") + text("files_in_playlist"), this);
    info_label->setStyleSheet("font-weight: bold; color: #7f8c8d; font-size: 10px;");
    layout->addWidget(info_label);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    if (const DialogHost *window = host(); window && window->dialog_dark_theme())
        apply_dark_theme();
    fit_to_content(QSize(450, 400));
}

// Rebuilds all rows each time instead of comparing with the old ones, so any selection made by the
// user is lost. An index of -1 or one past the end marks no row.
void PlaylistDialog::update_playlist(const QStringList &playlist, int current_index) {
    playlist_widget->clear();
    for (qsizetype i = 0; i < playlist.size(); ++i) {
        const QString &path = playlist.at(i);
        const QString name = QFileInfo(path).fileName();
        auto *item = new QListWidgetItem(playlist_widget);
        // The full path travels with the row, since the visible text is only the file name, with a
        // play mark in front for the current entry. play_selected_item() reads this role, not the
        // text.
        item->setData(Qt::UserRole, path);
        QFont font = item->font();
        if (i == current_index) {
            item->setText(QStringLiteral("\u25B6 ") + name);
            item->setBackground(QColor(52, 152, 219));
            item->setForeground(QColor(255, 255, 255));
            font.setBold(true);
        } else {
            // The text keeps the list's colour of the theme in force, readable on both looks.
            item->setText(name);
            // Alpha 0 makes the background transparent, so the list's own colour shows through.
            item->setBackground(QColor(0, 0, 0, 0));
            font.setBold(false);
        }
        item->setFont(font);
    }
    if (current_index >= 0 && current_index < playlist_widget->count()) {
        playlist_widget->setCurrentRow(current_index);
        playlist_widget->scrollToItem(playlist_widget->item(current_index));
    }
    // Puts the count, the caption and the current position, counted from 1, in a row: five files
    // with index 2 give "5 ... 3". An index of -1 gives position 0.
    info_label->setText(QString::number(playlist.size()) + QLatin1Char(' ') +
                        text("files_in_playlist") + QLatin1Char(' ') +
                        QString::number(current_index + 1));
}

void PlaylistDialog::play_selected_item(QListWidgetItem *item) {
    if (item)
        emit play_requested(item->data(Qt::UserRole).toString());
}

// Does not empty the list widget itself; the rows stay until update_playlist() brings the new
// state.
void PlaylistDialog::clear_playlist() {
    emit clear_requested();
}

// The sort type is passed on unread, so its values are a matter for the receiver.
void PlaylistDialog::sort_playlist(const QString &sort_type) {
    emit sort_requested(sort_type);
}

void PlaylistDialog::shuffle_playlist() {
    emit shuffle_requested();
}

void PlaylistDialog::showEvent(QShowEvent *event) {
    ModernDialog::showEvent(event);
    // The dialog may have been hidden while the window changed its theme; asking at each show
    // brings the look up to date.
    apply_theme_based_on_parent();
    reapply_styles();
}

void PlaylistDialog::reapply_styles() {
    try {
        if (const DialogHost *window = host()) {
            if (window->dialog_dark_theme())
                apply_dark_theme();
            else
                setup_dialog_style();
        }
        const QList<QWidget *> widgets = findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            try {
                // Unpolish and polish make the style work out its rules for the widget again, as a
                // child may still hold results from the former sheet.
                widget->style()->unpolish(widget);
                widget->style()->polish(widget);
            } catch (const std::exception &) {
                // One widget that cannot be re-polished keeps its look; the others go on.
            }
        }
    } catch (const std::exception &error) {
        nuvra::print_line(QStringLiteral("Error reapplying styles: ") +
                          QString::fromLocal8Bit(error.what()));
    }
}
