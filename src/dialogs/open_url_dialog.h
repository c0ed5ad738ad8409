#pragma once

#include "dialogs/modern_dialog.h"

#include <QUrl>

class QLabel;
class QLineEdit;
class QPushButton;

// File > Open URL: one line for the address of an http, https or HLS stream, with OK enabled
// only while the text is such an address. A text on the clipboard that is one is offered.
class OpenUrlDialog : public ModernDialog {
    Q_OBJECT

public:
    explicit OpenUrlDialog(QWidget *parent);

    // The stream typed, an invalid URL while the text names none.
    QUrl url() const;
    // The address as typed, without the white space around it.
    QString address() const;

    QLabel *prompt_label = nullptr;
    QLineEdit *address_edit = nullptr;
    QPushButton *ok_button = nullptr;

private:
    void update_ok_button();
};
