/*
 * Asks for a stream address and lets OK be pressed only while url() is valid. Each edit of the
 * text runs update_ok_button(), which parses the text anew, so no parsed copy is kept that could
 * differ from the field.
 */
#include "dialogs/open_url_dialog.h"

#include "media/stream_url.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OpenUrlDialog::OpenUrlDialog(QWidget *parent) : ModernDialog(parent) {
    setWindowTitle(text("open_url_title"));

    auto *layout = new QVBoxLayout(this);
    prompt_label = new QLabel(text("open_url_prompt"), this);
    prompt_label->setWordWrap(true);
    layout->addWidget(prompt_label);

    address_edit = new QLineEdit(this);
    address_edit->setPlaceholderText("https://example.com/stream.m3u8");
    address_edit->setClearButtonEnabled(true);
    // Left to right whatever the language: an address is read that way.
    address_edit->setLayoutDirection(Qt::LeftToRight);
    if (const QClipboard *clipboard = QGuiApplication::clipboard()) {
        const QString offered = clipboard->text().trimmed();
        // Only a clipboard text that passes as a stream address is offered, and it is selected so
        // that typing replaces it at once.
        if (nuvra::is_stream_url(offered)) {
            address_edit->setText(offered);
            address_edit->selectAll();
        }
    }
    layout->addWidget(address_edit);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_button = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(address_edit, &QLineEdit::textChanged, this, &OpenUrlDialog::update_ok_button);
    layout->addWidget(buttons);
    // The clipboard text was set before textChanged was connected, so the button's first state has
    // to be worked out here, for an empty field too.
    update_ok_button();
    // A height of 0 leaves the height to the content's size hint.
    fit_to_content(QSize(460, 0));
}

QUrl OpenUrlDialog::url() const {
    return nuvra::stream_url(address_edit->text());
}

QString OpenUrlDialog::address() const {
    return address_edit->text().trimmed();
}

void OpenUrlDialog::update_ok_button() {
    ok_button->setEnabled(url().isValid());
}
