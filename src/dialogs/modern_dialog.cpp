/*
 * Builds the light and dark style sheets from one template and puts the right one on the dialog.
 * The constructor starts with the light look and then asks the parent, found through host(),
 * whether it is dark; refresh_theme() asks again later. Texts take the same way through host(), so
 * a dialog with no DialogHost as parent still works, with keys for texts. A derived dialog builds
 * its widgets first and calls fit_to_content() at the end.
 */
#include "dialogs/modern_dialog.h"

#include "dialogs/dialog_host.h"
#include "i18n/translation_manager.h"

#include <QLabel>
#include <QPair>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The dialog sheet, with @name@ standing for the colours that differ between the two looks.
const char *const dialog_sheet_template = R"(
QDialog {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @top@, stop:1 @bottom@);
    color: @text@;
    border: 1px solid @frame@;
    border-radius: 12px;
}
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3498db, stop:1 #2980b9);
    color: white;
    border: none;
    border-radius: 8px;
    padding: 8px 16px;
    font-size: 11px;
    font-weight: bold;
    min-width: 70px;
}
QPushButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2980b9, stop:1 #1f618d);
}
QPushButton:pressed {
    background: #1f618d;
}
QLabel {
    color: @text@;
    font-size: 11px;
    font-weight: bold;
}
QGroupBox {
    background: @base@;
    border: 1px solid @frame@;
    color: @text@;
    border-radius: 8px;
    margin-top: 10px;
    padding-top: 10px;
    font-size: 12px;
    font-weight: bold;
}
QGroupBox::title {
    subcontrol-origin: margin;
    left: 12px;
    padding: 0 8px 0 8px;
    background: @base@;
    color: @text@;
}
QComboBox {
    background: @base@;
    border: 1px solid @input@;
    color: @text@;
    border-radius: 6px;
    padding: 6px 10px;
    font-size: 11px;
    min-width: 100px;
}
QComboBox::drop-down {
    border: none;
    width: 20px;
}
QComboBox::down-arrow {
    image: url(@arrow@);
    width: 10px;
    height: 10px;
}
QComboBox QAbstractItemView {
    background: @base@;
    border: 1px solid @input@;
    color: @text@;
    border-radius: 6px;
    selection-background-color: #3498db;
}
QCheckBox {
    color: @text@;
    font-size: 11px;
    font-weight: bold;
    spacing: 6px;
}
QCheckBox::indicator {
    width: 16px;
    height: 16px;
    border-radius: 3px;
    border: 1px solid @check_frame@;
    background: @base@;
}
QCheckBox::indicator:checked {
    background: #3498db;
    border-color: #2980b9;
}
QSpinBox, QDoubleSpinBox {
    background: @base@;
    border: 1px solid @input@;
    color: @text@;
    border-radius: 6px;
    padding: 6px 10px;
    font-size: 11px;
}
QTextEdit {
    background: @base@;
    border: 1px solid @input@;
    color: @text@;
    border-radius: 6px;
    padding: 8px;
    font-size: 11px;
}
QListWidget {
    background: @base@;
    border: 1px solid @input@;
    color: @text@;
    border-radius: 6px;
}
QListWidget::item {
    padding: 8px;
    border-bottom: 1px solid @item_line@;
}
QListWidget::item:selected {
    background: #3498db;
    color: white;
}
QListWidget::item:hover {
    background: @item_hover@;
}
QTabWidget::pane {
    border: 1px solid @input@;
    background: @base@;
    border-radius: 8px;
}
QTabBar::tab {
    background: @tab@;
    color: @text@;
    padding: 8px 16px;
    margin-right: 2px;
    border-top-left-radius: 6px;
    border-top-right-radius: 6px;
    font-size: 11px;
    font-weight: bold;
}
QTabBar::tab:selected {
    background: #3498db;
    color: white;
}
QTabBar::tab:hover {
    background: #2980b9;
    color: white;
}
QSlider::groove:horizontal {
    border: 1px solid @groove_frame@;
    background: @groove@;
    height: 4px;
    margin: 2px 0;
    border-radius: 2px;
}
QSlider::handle:horizontal {
    background: #3498db;
    border: 2px solid #2980b9;
    width: 12px;
    height: 12px;
    margin: -5px 0;
    border-radius: 6px;
}
QSlider::handle:horizontal:hover {
    background: #2980b9;
}
QDialogButtonBox {
    dialogbuttonbox-buttons-have-icons: 0;
}
)";

// Fills the template by replacing each @name@ in turn: the pair "frame", "#dee2e6" turns "1px
// solid @frame@" into "1px solid #dee2e6". The closing and opening @ are part of the search, so
// "frame" does not touch @check_frame@ or @groove_frame@. A placeholder without a pair would stay
// in the sheet as it is, so a new name in the template needs an entry in both the light and the
// dark list.
QString dialog_sheet(const QList<QPair<const char *, const char *>> &colours) {
    QString sheet = QString::fromLatin1(dialog_sheet_template);
    for (const auto &[name, colour] : colours)
        sheet.replace(QLatin1Char('@') + QLatin1String(name) + QLatin1Char('@'),
                      QLatin1String(colour));
    return sheet;
}

} // namespace

// The light sheet goes on first because apply_theme_based_on_parent() does nothing without a host;
// such a dialog would otherwise have no sheet.
ModernDialog::ModernDialog(QWidget *parent) : QDialog(parent), parent_window(parent) {
    setup_dialog_style();
    apply_theme_based_on_parent();
}

void ModernDialog::apply_theme_based_on_parent() {
    // Only the main window carries a theme; any other parent leaves the look as it is.
    const DialogHost *window = host();
    // Covers a missing parent, a parent already destroyed and one that is not a DialogHost; host()
    // gives null for all three.
    if (!window)
        return;
    if (window->dialog_dark_theme())
        apply_dark_theme();
    else
        setup_dialog_style();
}

// Installs the layout on the dialog itself, so a derived dialog must add to the returned layout
// and not create a second top-level one.
QVBoxLayout *ModernDialog::setup_header(const QString &title) {
    setWindowTitle(title);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(10);

    auto *title_label = new QLabel(title, this);
    // The label's own sheet wins over the dialog's QLabel rule, so the title keeps its grey and
    // its 14 px in both looks.
    title_label->setStyleSheet("font-size: 14px; font-weight: bold; color: #7f8c8d;");
    title_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(title_label);
    return layout;
}

void ModernDialog::fit_to_content(const QSize &default_size) {
    // The sheet's fonts and paddings count: sizes are asked once it is on every widget.
    ensurePolished();
    // Children that have not been shown yet are not polished by the dialog's own call, and their
    // size hints would be those of the unstyled widgets.
    for (QWidget *child : findChildren<QWidget *>())
        child->ensurePolished();
    // Takes the larger of each dimension: a default of 300 by 150 with a hint of 340 by 130 gives
    // 340 by 150.
    QSize size = default_size.expandedTo(sizeHint());
    // The parent decides which screen counts, since the dialog opens over it; the dialog's own
    // screen serves when there is no parent.
    const QWidget *anchor = parent_window ? parent_window.data() : this;
    if (const QScreen *screen = anchor->screen()) {
        // Room for the window's frame and title bar.
        const QSize room = screen->availableGeometry().size() * 0.9;
        // The order decides who wins: the size is first cut to the room, then raised to the
        // content's minimum, so on a very small screen the minimum prevails. With 1920 by 1040
        // available the room is 1728 by 936.
        size = size.boundedTo(room).expandedTo(minimumSizeHint());
    }
    resize(size);
}

// DialogHost is no QWidget, so the cast goes across to the parent's other base class at run time.
// The QPointer turns null when the parent is destroyed, and the cast of null is null, so callers
// need only the one check.
const DialogHost *ModernDialog::host() const {
    return dynamic_cast<const DialogHost *>(parent_window.data());
}

// Asks for the language at each call and keeps nothing; a label made earlier keeps its old text
// until its dialog sets it again.
QString ModernDialog::text(const QString &key) const {
    const DialogHost *window = host();
    if (!window)
        return key;
    return window->dialog_translations().get_string(window->dialog_language(), key);
}

void ModernDialog::refresh_theme() {
    apply_theme_based_on_parent();
}

void ModernDialog::setup_dialog_style() {
    setStyleSheet(light_style_sheet());
}

void ModernDialog::apply_dark_theme() {
    setStyleSheet(dark_style_sheet());
}

// The sheet is built at the first call and shared by all dialogs afterwards. The arrow entry is
// the one value that is not a colour: it is the resource path that goes into url(), and the light
// look takes the dark chevron.
QString ModernDialog::light_style_sheet() {
    static const QString sheet = dialog_sheet({{"top", "#f8f9fa"},
                                               {"bottom", "#e9ecef"},
                                               {"text", "#2c3e50"},
                                               {"frame", "#dee2e6"},
                                               {"base", "#ffffff"},
                                               {"input", "#ced4da"},
                                               {"check_frame", "#bdc3c7"},
                                               {"item_line", "#e9ecef"},
                                               {"item_hover", "#ecf0f1"},
                                               {"tab", "#f8f9fa"},
                                               {"groove_frame", "#bdc3c7"},
                                               {"groove", "#ecf0f1"},
                                               {"arrow", ":/nuvra/chevron_down_dark.png"}});
    return sheet;
}

// Carries the same names as the light list with other values; the arrow is the light chevron here,
// to show on the dark field.
QString ModernDialog::dark_style_sheet() {
    static const QString sheet = dialog_sheet({{"top", "#2d3748"},
                                               {"bottom", "#1a202c"},
                                               {"text", "#e2e8f0"},
                                               {"frame", "#4a5568"},
                                               {"base", "#2d3748"},
                                               {"input", "#4a5568"},
                                               {"check_frame", "#4a5568"},
                                               {"item_line", "#4a5568"},
                                               {"item_hover", "#4a5568"},
                                               {"tab", "#4a5568"},
                                               {"groove_frame", "#4a5568"},
                                               {"groove", "#4a5568"},
                                               {"arrow", ":/nuvra/chevron_down_light.png"}});
    return sheet;
}
