// The dark and light looks of the window and its dialogs.

#include "player/media_player.h"

#include "dialogs/modern_dialog.h"
#include "widgets/clickable_slider.h"
#include "widgets/volume_slider.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

namespace {

// The colours in which the two looks differ. Everything else is shared and written out in the
// sheets below.
struct Look {
    const char *top;                // window, menu bar and control bar gradient, top
    const char *bottom;             // the same gradients, bottom
    const char *text;               // text on the window
    const char *line;               // menu bar bottom line and menu frame
    const char *surface;            // combo box and menu background
    const char *input_frame;        // combo box frame
    const char *groove_frame;       // slider groove frame
    const char *groove;             // slider groove
    const char *button_hover;       // declarations for a push button under the pointer
    const char *button_press;       // declarations for a pressed push button
    const char *bar_top;            // control bar gradient, top
    const char *bar_bottom;         // control bar gradient, bottom
    const char *seek_groove;        // unplayed part of the seek bar
    const char *volume_from;        // unfilled part of the volume bar, left
    const char *volume_to;          // unfilled part of the volume bar, right
    const char *menu_item_text;     // declarations for menu bar entries (light only)
    const char *list_selected_text; // declarations for an open combo box (light only)
    const char *combo_arrow;        // the combo box's drop-down arrow picture
    const char *field;              // lists and text fields of Qt's file dialog
};

const Look dark_look = {
    "#2d3748",
    "#1a202c",
    "#e2e8f0",
    "#4a5568",
    "#2d3748",
    "#4a5568",
    "#4a5568",
    "#4a5568",
    "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #718096, stop:1 #4a5568);"
    " border-color: #718096;",
    "background: #2d3748;",
    "#2d3748",
    "#1a202c",
    "#2c3e50",
    "#4a5568",
    "#718096",
    "",
    "",
    ":/nuvra/chevron_down_light.png",
    "#1a202c"};

const Look light_look = {
    "#f8f9fa",
    "#e9ecef",
    "#2c3e50",
    "#dee2e6",
    "#ffffff",
    "#ced4da",
    "#bdc3c7",
    "#ecf0f1",
    "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3498db, stop:1 #2980b9);"
    " color: white; border-color: #2980b9;",
    "background: #2980b9; color: white;",
    "rgba(52, 152, 219, 0.05)",
    "rgba(52, 152, 219, 0.02)",
    "#bdc3c7",
    "#e9ecef",
    "#ced4da",
    "color: #2c3e50;",
    "selection-color: white;",
    ":/nuvra/chevron_down_dark.png",
    "#ffffff"};

QString vertical_gradient(const char *top, const char *bottom) {
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(QLatin1String(top), QLatin1String(bottom));
}

QString controls_rule(const Look &look, bool with_radius) {
    return QStringLiteral(
               "#controls_container { border-top: 2px solid #3498db; background: %1;%2 }\n")
        .arg(vertical_gradient(look.bar_top, look.bar_bottom),
             with_radius ? QStringLiteral(" border-radius: 0px;") : QString());
}

// Qt's own file dialog is a window of its own, which the window's palette does not reach: it gets
// the look's background, text, lists and blue dialog buttons here, so that its labels read on
// both looks.
QString file_dialog_rules(const Look &look) {
    QString rules;
    rules +=
        QStringLiteral("QFileDialog { background: %1; color: %2; }\n").arg(look.top, look.text);
    rules += QStringLiteral("QFileDialog QLabel { color: %1; }\n").arg(look.text);
    rules += QStringLiteral("QFileDialog QListView, QFileDialog QTreeView, QFileDialog QLineEdit {"
                            " background: %1; color: %2; border: 1px solid %3;"
                            " selection-background-color: #3498db; selection-color: white; }\n")
                 .arg(look.field, look.text, look.input_frame);
    rules += QStringLiteral("QFileDialog QHeaderView::section { background: %1; color: %2;"
                            " border: none; border-right: 1px solid %3; padding: 4px 6px; }\n")
                 .arg(look.surface, look.text, look.line);
    rules += QStringLiteral("QFileDialog QToolButton { background: transparent; border: none;"
                            " padding: 2px; }\n");
    rules += QStringLiteral("QFileDialog QToolButton:hover { background: #3498db;"
                            " border-radius: 4px; }\n");
    rules += QStringLiteral(
        "QFileDialog QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #3498db, stop:1 #2980b9); color: white; border: none; border-radius: 6px;"
        " padding: 6px 16px; font-size: 11px; font-weight: bold; min-width: 80px; }\n");
    rules += QStringLiteral(
        "QFileDialog QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #2980b9, stop:1 #1f618d); }\n");
    rules += QStringLiteral("QFileDialog QPushButton:disabled { background: %1; color: %2; }\n")
                 .arg(look.input_frame, look.text);
    return rules;
}

QString window_sheet(const Look &look) {
    const QString gradient = vertical_gradient(look.top, look.bottom);
    QString sheet;
    sheet += QStringLiteral("QMainWindow { background: %1; color: %2; border: none; }\n")
                 .arg(gradient, look.text);
    sheet += QStringLiteral(
        "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a5568,"
        " stop:1 #2d3748); color: #e2e8f0; border: 1px solid #4a5568; border-radius: 6px;"
        " padding: 6px; font-size: 11px; font-weight: bold; }\n");
    sheet += QStringLiteral("QPushButton:hover { %1 }\n").arg(look.button_hover);
    sheet += QStringLiteral("QPushButton:pressed { %1 }\n").arg(look.button_press);
    sheet += QStringLiteral("QSlider::groove:horizontal { border: 1px solid %1; background: %2;"
                            " height: 4px; margin: 2px 0; border-radius: 2px; }\n")
                 .arg(look.groove_frame, look.groove);
    sheet += QStringLiteral(
        "QSlider::handle:horizontal { background: #3498db; border: 2px solid #2980b9;"
        " width: 12px; height: 12px; margin: -5px 0; border-radius: 6px; }\n");
    sheet += QStringLiteral("QSlider::handle:horizontal:hover { background: #2980b9; }\n");
    sheet += QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                            " border-radius: 6px; padding: 5px 8px; font-size: 10px;"
                            " min-width: 60px; }\n")
                 .arg(look.surface, look.text, look.input_frame);
    sheet += QStringLiteral("QComboBox::drop-down { border: none; width: 18px; }\n");
    sheet +=
        QStringLiteral("QComboBox::down-arrow { image: url(%1); width: 10px; height: 10px; }\n")
            .arg(look.combo_arrow);
    sheet += QStringLiteral("QComboBox QAbstractItemView { background: %1; color: %2;"
                            " border: 1px solid %3; selection-background-color: #3498db;"
                            " border-radius: 6px; %4 }\n")
                 .arg(look.surface, look.text, look.input_frame, look.list_selected_text);
    sheet += QStringLiteral("QMenuBar { background: %1; color: %2; border-bottom: 1px solid %3;"
                            " font-weight: bold; }\n")
                 .arg(gradient, look.text, look.line);
    sheet += QStringLiteral("QMenuBar::item { background: transparent; padding: 5px 10px;"
                            " border-radius: 4px; %1 }\n")
                 .arg(look.menu_item_text);
    sheet += QStringLiteral("QMenuBar::item:selected { background: #3498db; color: white; }\n");
    sheet += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3;"
                            " border-radius: 6px; }\n")
                 .arg(look.surface, look.text, look.line);
    sheet += QStringLiteral("QMenu::item { padding: 5px 20px; border-radius: 4px; }\n");
    sheet += QStringLiteral("QMenu::item:selected { background: #3498db; color: white; }\n");
    sheet += QStringLiteral("QLabel { color: %1; font-weight: bold; }\n").arg(look.text);
    sheet += controls_rule(look, false);
    sheet +=
        QStringLiteral("QMessageBox { background: %1; color: %2; }\n").arg(look.surface, look.text);
    sheet += QStringLiteral("QMessageBox QLabel { color: %1; font-size: 12px;"
                            " font-weight: bold; }\n")
                 .arg(look.text);
    sheet += QStringLiteral(
        "QMessageBox QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #3498db, stop:1 #2980b9); color: white; border: none; border-radius: 6px;"
        " padding: 8px 16px; font-size: 11px; font-weight: bold; min-width: 80px; }\n");
    sheet += QStringLiteral(
        "QMessageBox QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #2980b9, stop:1 #1f618d); }\n");
    sheet += file_dialog_rules(look);
    // The style's stock icons (a green tick, a red cross) on OK, Cancel and the like clash with
    // both looks: dialog and message-box buttons show their words only.
    sheet += QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }\n");
    return sheet;
}

QString seek_slider_sheet(const Look &look) {
    return QStringLiteral(
               "QSlider::groove:horizontal { border: none; height: 10px; border-radius: 2px;"
               " margin: 0px; background: %1; }\n"
               "QSlider::sub-page:horizontal { background: qlineargradient(x1:0, y1:0, x2:1,"
               " y2:0, stop:0 #3498db, stop:1 #2ecc71); border-radius: 2px; }\n"
               "QSlider::add-page:horizontal { background: %1; border-radius: 2px; }\n"
               "QSlider::handle:horizontal { background: transparent; width: 0px; height: 0px;"
               " margin: 0px; border: none; }\n")
        .arg(look.seek_groove);
}

QString volume_slider_sheet(const Look &look) {
    const QString unfilled =
        QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
            .arg(look.volume_from, look.volume_to);
    return QStringLiteral(
               "QSlider::groove:horizontal { border: none; height: 6px; border-radius: 3px;"
               " margin: 2px 0; background: %1; }\n"
               "QSlider::sub-page:horizontal { background: qlineargradient(x1:0, y1:0, x2:1,"
               " y2:0, stop:0 #3498db, stop:0.5 #2ecc71, stop:1 #27ae60); border-radius: 3px; }\n"
               "QSlider::add-page:horizontal { background: %1; border-radius: 3px; }\n"
               "QSlider::handle:horizontal { background: transparent; width: 0px; height: 0px;"
               " margin: 0px; border: none; }\n")
        .arg(unfilled);
}

QString label_sheet(const Look &look, int minimum_width) {
    return QStringLiteral("color: %1; font-size: 10px; font-weight: bold; min-width: %2px;")
        .arg(QLatin1String(look.text))
        .arg(minimum_width);
}

struct Role {
    QPalette::ColorRole role;
    QColor dark;
    QColor light;
};

// Set in this order; every other role keeps the application's default.
const Role palette_roles[] = {
    {QPalette::Window, QColor("#2a4365"), QColor("#f8f9fa")},
    {QPalette::WindowText, Qt::white, QColor("#2c3e50")},
    {QPalette::Base, QColor("#2d3748"), QColor("#ffffff")},
    {QPalette::AlternateBase, QColor("#353f50"), QColor("#f8f9fa")},
    {QPalette::ToolTipBase, Qt::white, QColor("#ffffff")},
    {QPalette::ToolTipText, Qt::white, QColor("#2c3e50")},
    {QPalette::Text, Qt::white, QColor("#2c3e50")},
    {QPalette::Button, QColor("#2d3748"), QColor("#ffffff")},
    {QPalette::ButtonText, Qt::white, QColor("#2c3e50")},
    {QPalette::BrightText, Qt::red, QColor("#ffffff")},
    {QPalette::Link, QColor("#2a82da"), QColor("#3498db")},
    {QPalette::Highlight, QColor("#2a82da"), QColor("#3498db")},
    {QPalette::HighlightedText, Qt::black, QColor("#ffffff")},
};

void dress_window(MediaPlayer &window, const Look &look, bool dark) {
    window.setStyleSheet(window_sheet(look));

    window.controls_container->setObjectName(QStringLiteral("controls_container"));
    window.controls_container->setStyleSheet(controls_rule(look, true));

    window.progress_slider->setStyleSheet(seek_slider_sheet(look));
    // Chapter marks stand out from both the played (blue to green) and the unplayed part: near
    // white on the dark bar, near black on the light one.
    window.progress_slider->set_mark_colour(QColor(dark ? "#f7fafc" : "#1a202c"));
    window.volume_slider->setStyleSheet(volume_slider_sheet(look));

    window.time_label->setStyleSheet(label_sheet(look, 40));
    window.duration_label->setStyleSheet(label_sheet(look, 40));
    if (window.volume_label)
        window.volume_label->setStyleSheet(label_sheet(look, 30));

    QPalette palette;
    for (const Role &entry : palette_roles)
        palette.setColor(entry.role, dark ? entry.dark : entry.light);
    window.setPalette(palette);
}

} // namespace

void MediaPlayer::apply_theme(const QString &theme) {
    // Only this exact name gives the light look; anything else, misspelt or empty, the dark one.
    if (theme == QLatin1String("Light")) {
        apply_light_theme();
        is_dark_theme = false;
    } else {
        apply_dark_theme();
        is_dark_theme = true;
    }
    update_dialogs_theme();
    update_recent_files_menu_theme();
    update_seekbar_preview_theme();
    update_cover_theme();
    update();
    repaint();
}

void MediaPlayer::apply_dark_theme() {
    dress_window(*this, dark_look, true);
}

void MediaPlayer::apply_light_theme() {
    dress_window(*this, light_look, false);
}

// The dialogs that stay open beside the window (settings, playlist) follow a theme change while
// they show; the others are modal and take the theme when they are built. A hidden dialog takes
// the theme when it is next shown.
void MediaPlayer::update_dialogs_theme() {
    const QList<ModernDialog *> dialogs =
        findChildren<ModernDialog *>(QString(), Qt::FindDirectChildrenOnly);
    for (ModernDialog *dialog : dialogs) {
        if (dialog->isVisible())
            dialog->refresh_theme();
    }
}
