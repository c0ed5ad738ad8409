// The dialog base: which look it takes from its parent, and what the two looks show.

#include "test_support.h"

#include "dialogs/modern_dialog.h"
#include "player/media_player.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

class TestModernDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function and before each data row, so no run sees what
    // an earlier one left behind.
    void init() { nuvra::test::home().wipe(); }

    void without_a_main_window_keeps_the_light_look();
    void follows_the_main_window();
    void looks_data();
    void looks();
};

// Two cases without a theme to follow: no parent at all, and a parent that is a plain widget. The
// plain widget is still remembered in parent_window, but it leaves the dialog in the light look.
void TestModernDialog::without_a_main_window_keeps_the_light_look() {
    ModernDialog orphan;
    QVERIFY(!orphan.parent_window);
    QCOMPARE(orphan.styleSheet(), ModernDialog::light_style_sheet());
    orphan.refresh_theme();
    QCOMPARE(orphan.styleSheet(), ModernDialog::light_style_sheet());

    QWidget other;
    ModernDialog child(&other);
    QCOMPARE(child.parent_window.data(), &other);
    QCOMPARE(child.styleSheet(), ModernDialog::light_style_sheet());
    // Once dressed dark by hand it stays so: no theme to follow.
    child.apply_dark_theme();
    child.refresh_theme();
    QCOMPARE(child.styleSheet(), ModernDialog::dark_style_sheet());
}

void TestModernDialog::follows_the_main_window() {
    MediaPlayer window;
    window.apply_theme("Dark");
    // The window owns this dialog as its parent and deletes it at the end of the test.
    auto *dialog = new ModernDialog(&window);
    QCOMPARE(dialog->parent_window.data(), &window);
    QCOMPARE(dialog->styleSheet(), ModernDialog::dark_style_sheet());

    // The flag is set directly, not through apply_theme(), so the new look can come from nothing
    // but the refresh_theme() call that follows.
    window.is_dark_theme = false;
    dialog->refresh_theme();
    QCOMPARE(dialog->styleSheet(), ModernDialog::light_style_sheet());
    window.is_dark_theme = true;
    dialog->apply_theme_based_on_parent();
    QCOMPARE(dialog->styleSheet(), ModernDialog::dark_style_sheet());

    window.apply_theme("Light");
    // The temporary dialog is gone at the end of this statement, before its parent window.
    QCOMPARE(ModernDialog(&window).styleSheet(), ModernDialog::light_style_sheet());
}

void TestModernDialog::looks_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Every kind of widget the dialogs use, in both looks: the sheet parses, the background and the
// text take the look's colours, the buttons are the blue dialog buttons.
void TestModernDialog::looks() {
    QFETCH(bool, dark);
    // Qt reports a broken style sheet as a mere warning. This turns it into a failure, and it has
    // to stand before the dialog is built and gets its first sheet.
    QTest::failOnWarning(QRegularExpression("Could not parse"));

    ModernDialog dialog;
    if (dark)
        dialog.apply_dark_theme();
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel("Label");
    auto *button = new QPushButton("OK");
    auto *group = new QGroupBox("Group");
    auto *group_layout = new QVBoxLayout(group);
    group_layout->addWidget(new QCheckBox("Check"));
    auto *combo = new QComboBox;
    combo->addItems({"One", "Two"});
    group_layout->addWidget(combo);
    group_layout->addWidget(new QSpinBox);
    group_layout->addWidget(new QDoubleSpinBox);
    auto *tabs = new QTabWidget;
    auto *list = new QListWidget;
    list->addItems({"first", "second"});
    // A current row makes the list paint its selected-item look as well.
    list->setCurrentRow(0);
    tabs->addTab(list, "List");
    tabs->addTab(new QTextEdit("text"), "Text");
    auto *slider = new QSlider(Qt::Horizontal);
    // Adding a widget to the layout makes it a child of the dialog, which then deletes it. The
    // list type is spelled out because the pointers have different types.
    for (QWidget *widget : std::initializer_list<QWidget *>{label, group, tabs, slider, button})
        layout->addWidget(widget);
    dialog.resize(360, 520);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QImage image = dialog.grab().toImage();
    // Sampled close to the top and bottom edges, where the two ends of the background gradient
    // show.
    const QColor top = image.pixelColor(image.width() / 2, 2);
    const QColor bottom = image.pixelColor(image.width() / 2, image.height() - 3);
    if (dark) {
        // QColor lightness is the mean of the largest and smallest channel: #2d3748 gives (72 +
        // 45) / 2 = 58 and #1a202c gives (44 + 26) / 2 = 35, both below 80.
        QVERIFY2(top.lightness() < 80 && bottom.lightness() < 80, qPrintable(top.name()));
        QVERIFY(bottom.lightness() < top.lightness()); // gradient #2d3748 → #1a202c
    } else {
        // Here #f8f9fa gives 249 and #e9ecef gives 236, both above 220.
        QVERIFY2(top.lightness() > 220 && bottom.lightness() > 220, qPrintable(top.name()));
        QVERIFY(bottom.lightness() < top.lightness()); // gradient #f8f9fa → #e9ecef
    }

    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(dark ? "#e2e8f0" : "#2c3e50"));
    QCOMPARE(label->font().pixelSize(), 11);
    QVERIFY(label->font().bold());

    const QImage face = button->grab().toImage();
    // Four pixels in at mid-height lies inside the border and left of the centred text, so the
    // button's fill is read.
    const QColor blue = face.pixelColor(4, face.height() / 2);
    QVERIFY2(blue.blue() > blue.red() + 100, qPrintable(blue.name()));
    QVERIFY(button->minimumWidth() >= 70);
}

NUVRA_TEST_MAIN(TestModernDialog)
#include "tst_modern_dialog.moc"
