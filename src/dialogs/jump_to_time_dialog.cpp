/*
 * Builds a one-line input dialog and hands back the trimmed text as typed; reading it as a time is
 * left to the caller, who asks for time_text() after the dialog is accepted.
 */
#include "dialogs/jump_to_time_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

JumpToTimeDialog::JumpToTimeDialog(QWidget *parent, const QString &title, const QString &prompt)
    : ModernDialog(parent) {
    setWindowTitle(title);

    auto *layout = new QVBoxLayout(this);
    prompt_label = new QLabel(prompt, this);
    layout->addWidget(prompt_label);

    time_edit = new QLineEdit(this);
    time_edit->setPlaceholderText(text("time_placeholder"));
    layout->addWidget(time_edit);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Comes last because it measures the finished layout: 300 by 150 is the least it opens at,
    // unless the screen is smaller.
    fit_to_content(QSize(300, 150));
}

QString JumpToTimeDialog::time_text() const {
    return time_edit->text().trimmed();
}
