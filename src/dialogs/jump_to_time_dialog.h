#pragma once

#include "dialogs/modern_dialog.h"

class QLabel;
class QLineEdit;

// The small dialog in which the user types a time to jump to: a prompt, one line of text and
// OK / Cancel.
class JumpToTimeDialog : public ModernDialog {
    Q_OBJECT

public:
    // `title` and `prompt` are the window title and the label text, already translated.
    JumpToTimeDialog(QWidget *parent, const QString &title, const QString &prompt);

    // The typed text without the white space around it.
    QString time_text() const;

    QLabel *prompt_label = nullptr;
    QLineEdit *time_edit = nullptr;
};
