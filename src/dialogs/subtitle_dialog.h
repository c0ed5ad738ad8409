#pragma once

#include "dialogs/modern_dialog.h"

class MediaPlayer;
class QPushButton;
class QShowEvent;
class QTextEdit;

// The modal dialog for choosing a subtitle file by hand for the playing media. It shows the name
// of the subtitle file in use, which it reads from the main window; the chosen file is loaded at
// once by the main window, and OK only closes the dialog.
class SubtitleDialog : public ModernDialog {
    Q_OBJECT

public:
    explicit SubtitleDialog(QWidget *parent = nullptr);

    // The file-dialog filter, the same in every language.
    static const char *const subtitle_filter;

    void setup_ui();
    // Shows the file name of the main window's current subtitle file, or nothing.
    void update_display();
    void open_subtitle_file();

    QPushButton *open_subtitle_btn = nullptr;
    QTextEdit *subtitle_display = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    MediaPlayer *main_window() const;
    QString text(const QString &key) const;
};
