// The About box.

#include "player/media_player.h"

#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include <exception>

namespace {

// The box's picture fits within this square, keeping its proportions.
constexpr int icon_box = 256;

// The @name@ marks are filled in by about_sheet(). The buttons carry fixed colours, so they look
// the same in both themes.
const char *const about_sheet_template = R"(
QMessageBox {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @top@, stop:1 @bottom@);
    color: @text@;
    border: 2px solid @frame@;
    border-radius: 15px;
    padding: 20px;
}
QMessageBox QLabel {
    background: transparent;
    color: @text@;
    font-size: 14px;
}
QMessageBox QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3498db, stop:1 #2980b9);
    color: white;
    border: none;
    border-radius: 8px;
    padding: 10px 25px;
    font-size: 12px;
    font-weight: bold;
    min-width: 80px;
    margin-top: 10px;
}
QMessageBox QPushButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2980b9, stop:1 #1f618d);
}
QMessageBox QPushButton:pressed {
    background: #1f618d;
}
)";

// Each replace() changes every occurrence of its mark, so @text@ colours both the box and its
// labels. A mark added to the template needs its own line here, or it stays in the sheet as
// invalid style text.
QString about_sheet(bool dark) {
    QString sheet = QString::fromLatin1(about_sheet_template);
    sheet.replace("@top@", dark ? "#2d3748" : "#ffffff");
    sheet.replace("@bottom@", dark ? "#1a202c" : "#f8f9fa");
    sheet.replace("@text@", dark ? "#e2e8f0" : "#2c3e50");
    sheet.replace("@frame@", dark ? "#4a5568" : "#e9ecef");
    return sheet;
}

// The box's text; `version`, `developed_by` and `rights` are in the user's language. The name of
// the program and of its makers stay as they are.
QString about_text(bool dark, const QString &version, const QString &developed_by,
                   const QString &rights) {
    return QStringLiteral(
               "<div style=\"text-align: center;\">"
               "<h2 style=\"color: #3498db; font-size: 24px; margin-bottom: 15px;\">"
               "Nuvra Media Player</h2>"
               "<div style=\"margin-top: 20px; margin-bottom: 20px;\">"
               "<p style=\"font-size: 16px; font-weight: bold; color: %1;\">%2</p>"
               "<p style=\"font-size: 14px; margin-top: 10px; margin-bottom: 10px;\">%3</p>"
               "<p style=\"font-size: 16px; font-weight: bold; color: #3498db;\">Nuvra Team</p>"
               "</div>"
               "<p style=\"font-size: 12px; color: #7f8c8d;\">%4</p>"
               "</div>")
        .arg(dark ? "#e2e8f0" : "#2c3e50", version.toHtmlEscaped(), developed_by.toHtmlEscaped(),
             rights.toHtmlEscaped());
}

// Gives the box `image` scaled to fit the icon square; false when the file gave no image.
bool set_picture(QMessageBox &box, const QString &image_path) {
    // A missing file and one that cannot be decoded both give a null pixmap.
    const QPixmap image(image_path);
    if (image.isNull())
        return false;
    // A 512 by 256 image becomes 256 by 128, and a smaller one is enlarged: 64 by 64 becomes 256
    // by 256.
    box.setIconPixmap(
        image.scaled(icon_box, icon_box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return true;
}

} // namespace

std::unique_ptr<QMessageBox> MediaPlayer::create_about_box() {
    auto box = std::make_unique<QMessageBox>(this);
    box->setWindowTitle(ui_text("about_title"));

    try {
        // Beside the executable first, then in the working folder; without either, no icon at
        // all rather than a stock one.
        if (!set_picture(*box, QDir(base_path).filePath("icon.png"))) {
            box->setIcon(QMessageBox::NoIcon);
            set_picture(*box, "icon.png");
        }
    } catch (const std::exception &) {
        box->setIcon(QMessageBox::NoIcon);
    }

    box->setStyleSheet(about_sheet(is_dark_theme));
    box->setTextFormat(Qt::RichText);
    box->setText(about_text(is_dark_theme,
                            ui_text("about_version").arg(QStringLiteral(NUVRA_VERSION)),
                            ui_text("about_developed_by"), ui_text("about_rights")));

    // The standard button, named by Qt's translation of the user's language.
    QPushButton *ok = box->addButton(QMessageBox::Ok);
    box->setDefaultButton(ok);
    ok->setFocus();

    box->resize(500, 400);
    return box;
}

void MediaPlayer::show_about() {
    const std::unique_ptr<QMessageBox> box = create_about_box();
    // exec() runs its own event loop until the user closes the box, so events for the rest of the
    // player are still handled meanwhile; the box is destroyed on return.
    box->exec();
}
