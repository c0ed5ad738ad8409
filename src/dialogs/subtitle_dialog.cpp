/*
 * Shows the name of the current subtitle file and lets the user pick another. A picked path is
 * only announced through subtitle_file_chosen; the dialog's own record, subtitle_file, is set in
 * show_subtitle_file. The display is redrawn from that record after construction, after a pick and
 * on each show event.
 */
#include "dialogs/subtitle_dialog.h"

#include "dialogs/dialog_host.h"
#include "media/media_utils.h"
#include "subtitles/subtitle_sources.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

SubtitleDialog::SubtitleDialog(QWidget *parent) : ModernDialog(parent) {
    // Must come first: update_display writes to subtitle_display, which is created here.
    setup_ui();
    update_display();
}

void SubtitleDialog::setup_ui() {
    QVBoxLayout *layout = setup_header(text("subtitle_management"));

    open_subtitle_btn = new QPushButton(text("open_subtitle_file"), this);
    open_subtitle_btn->setFixedHeight(35);
    connect(open_subtitle_btn, &QPushButton::clicked, this, &SubtitleDialog::open_subtitle_file);
    layout->addWidget(open_subtitle_btn);

    layout->addWidget(new QLabel(text("current_subtitle"), this));

    subtitle_display = new QTextEdit(this);
    subtitle_display->setReadOnly(true);
    subtitle_display->setMaximumHeight(80);
    layout->addWidget(subtitle_display);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // Without a host the dark theme is not applied.
    if (const DialogHost *window = host(); window && window->dialog_dark_theme())
        apply_dark_theme();
    fit_to_content(QSize(380, 320));
}

void SubtitleDialog::show_subtitle_file(const QString &file_path) {
    subtitle_file = file_path;
    update_display();
}

void SubtitleDialog::update_display() {
    // Shows the name without its folder, so "/films/a.srt" appears as "a.srt"; an empty path
    // clears the box.
    if (!subtitle_file.isEmpty())
        subtitle_display->setPlainText(QFileInfo(subtitle_file).fileName());
    else
        subtitle_display->clear();
}

void SubtitleDialog::open_subtitle_file() {
    // Qt separates name filters with ";;" and preselects the first, here the subtitle patterns.
    const QString filter =
        MediaUtils::file_filter(text("subtitle_files_filter"), subtitle_file_patterns()) + ";;" +
        MediaUtils::file_filter(text("subtitle_all_files_filter"), "*");
    const QString path =
        QFileDialog::getOpenFileName(this, text("choose_subtitle_file"), QString(), filter);
    // The path is empty when the user cancels; nothing is emitted then.
    if (path.isEmpty())
        return;
    // The path is not stored here, so the redraw below shows the new name only if
    // show_subtitle_file has run by then.
    emit subtitle_file_chosen(path);
    update_display();
}

void SubtitleDialog::showEvent(QShowEvent *event) {
    ModernDialog::showEvent(event);
    update_display();
}
