#pragma once

#include "dialogs/modern_dialog.h"

class QPushButton;
class QShowEvent;
class QTextEdit;

// The modal dialog for choosing a subtitle file by hand for the playing media. It shows the name
// of the subtitle file in use, which the main window gives it; the chosen file goes to the main
// window, which loads it at once, and OK only closes the dialog.
class SubtitleDialog : public ModernDialog {
    Q_OBJECT

public:
    explicit SubtitleDialog(QWidget *parent = nullptr);

    void setup_ui();
    // The subtitle file in use (empty for none), shown by its file name.
    void show_subtitle_file(const QString &file_path);
    void update_display();
    // Asks for a file and hands it on through subtitle_file_chosen.
    void open_subtitle_file();

    QPushButton *open_subtitle_btn = nullptr;
    QTextEdit *subtitle_display = nullptr;

signals:
    void subtitle_file_chosen(const QString &file_path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString subtitle_file;
};
