// The window's dark and light looks: which name selects which, the palette, the sheets of the
// single widgets, the recent-files submenu and the open dialogs, and what the user sees.

#include "test_support.h"

#include "dialogs/modern_dialog.h"
#include "player/media_player.h"
#include "widgets/clickable_slider.h"
#include "widgets/volume_slider.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>

#include <cstdlib>

namespace {

// HSL lightness, the mean of the largest and smallest channel on a scale of 0 to 255: #2d3748
// gives about 58 and #ffffff gives 255. The looks test uses it to tell light from dark without
// naming an exact colour.
int lightness(QRgb colour) {
    return QColor(colour).lightness();
}

} // namespace

// Each test drives apply_theme() on a window of its own and reads the result back from public
// members. The functions ending in _data supply the rows for the test of the same name, which
// QtTest runs once per row.
class TestThemes : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and again before every data row, so a setting
    // saved by one row cannot decide the theme the next window starts with.
    void init() { nuvra::test::home().wipe(); }

    void theme_name_data();
    void theme_name();
    void palette_data();
    void palette();
    void single_widgets_carry_their_own_sheets();
    void recent_files_submenu_follows_the_theme();
    void visible_dialogs_follow_hidden_ones_wait();
    void looks_data();
    void looks();
};

// Only the exact spelling "Light" selects the light look. Another case, a leading space, a typo or
// an empty name all have to end in the dark one, which makes dark the fallback for a damaged
// setting.
void TestThemes::theme_name_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    QTest::newRow("Light") << "Light" << false;
    QTest::newRow("Dark") << "Dark" << true;
    QTest::newRow("lower-case light") << "light" << true;
    QTest::newRow("upper-case LIGHT") << "LIGHT" << true;
    QTest::newRow("padded") << " Light" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("misspelt") << "Lihgt" << true;
}

void TestThemes::theme_name() {
    QFETCH(QString, theme);
    QFETCH(bool, dark);
    MediaPlayer window;
    // From the other look, so that a missing switch shows.
    window.apply_theme(dark ? "Light" : "Dark");
    // For the row "light" the window has just been made light, so the unknown name must actively
    // bring the dark look back. A name that was merely ignored would leave is_dark_theme false and
    // fail here.
    window.apply_theme(theme);
    QCOMPARE(window.is_dark_theme, dark);
    // The flag and the palette are checked together, since a switch could update one and forget
    // the other. Base serves well because its two colours lie far apart.
    QCOMPARE(window.palette().color(QPalette::Base), QColor(dark ? "#2d3748" : "#ffffff"));
}

// Thirteen roles in two themes give 26 rows, and the two untouched roles add four more. A row
// holds one colour, which palette() then expects in every colour group.
void TestThemes::palette_data() {
    QTest::addColumn<QString>("theme");
    // The role travels as a plain int and palette() casts it back to QPalette::ColorRole.
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("colour");

    struct Row {
        QPalette::ColorRole role;
        const char *name;
        const char *dark;
        const char *light;
    };
    const Row rows[] = {
        {QPalette::Window, "Window", "#2a4365", "#f8f9fa"},
        {QPalette::WindowText, "WindowText", "#ffffff", "#2c3e50"},
        {QPalette::Base, "Base", "#2d3748", "#ffffff"},
        {QPalette::AlternateBase, "AlternateBase", "#353f50", "#f8f9fa"},
        {QPalette::ToolTipBase, "ToolTipBase", "#ffffff", "#ffffff"},
        {QPalette::ToolTipText, "ToolTipText", "#ffffff", "#2c3e50"},
        {QPalette::Text, "Text", "#ffffff", "#2c3e50"},
        {QPalette::Button, "Button", "#2d3748", "#ffffff"},
        {QPalette::ButtonText, "ButtonText", "#ffffff", "#2c3e50"},
        {QPalette::BrightText, "BrightText", "#ff0000", "#ffffff"},
        {QPalette::Link, "Link", "#2a82da", "#3498db"},
        {QPalette::Highlight, "Highlight", "#2a82da", "#3498db"},
        {QPalette::HighlightedText, "HighlightedText", "#000000", "#ffffff"},
    };
    // One table entry becomes two rows, such as "dark Base" and "light Base", so a failure names
    // both the theme and the role.
    for (const Row &row : rows) {
        QTest::addRow("dark %s", row.name) << "Dark" << int(row.role) << QColor(row.dark);
        QTest::addRow("light %s", row.name) << "Light" << int(row.role) << QColor(row.light);
    }
    // Roles outside the table keep the application's defaults.
    const QPalette defaults;
    // These rows guard against a theme that sets more than the table lists. The expected colour
    // comes from a default-constructed palette, not from a literal, because it depends on the
    // platform and style.
    for (const char *theme : {"Dark", "Light"}) {
        QTest::addRow("%s Mid keeps the default", theme)
            << theme << int(QPalette::Mid) << defaults.color(QPalette::Mid);
        QTest::addRow("%s PlaceholderText keeps the default", theme)
            << theme << int(QPalette::PlaceholderText) << defaults.color(QPalette::PlaceholderText);
    }
}

void TestThemes::palette() {
    QFETCH(QString, theme);
    QFETCH(int, role);
    QFETCH(QColor, colour);
    MediaPlayer window;
    window.apply_theme(theme);
    // Qt keeps separate colours for the three groups. A theme that set only the active one would
    // look right until the window lost focus or a widget was disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(window.palette().color(group, QPalette::ColorRole(role)), colour);
}

void TestThemes::single_widgets_carry_their_own_sheets() {
    MediaPlayer window;
    window.apply_theme("Dark");
    QCOMPARE(window.controls_container->objectName(), QString("controls_container"));
    // The order of this array is fixed for the whole test: dark[i] below is the sheet of own[i],
    // so a widget added here is covered by both loops without further changes.
    QWidget *const own[] = {window.controls_container, window.progress_slider, window.volume_slider,
                            window.time_label,         window.duration_label,  window.volume_label};
    QStringList dark;
    for (QWidget *widget : own)
        dark << widget->styleSheet();
    QVERIFY(window.controls_container->styleSheet().contains("border-radius: 0px"));
    QVERIFY(window.time_label->styleSheet().contains("min-width: 40px"));
    QVERIFY(window.volume_label->styleSheet().contains("min-width: 30px"));

    window.apply_theme("Light");
    // A light sheet must exist and differ from the dark one. The first check catches a sheet that
    // was cleared, the second a widget that the switch passed over. The class name in the message
    // tells which kind of widget failed.
    for (int i = 0; i < dark.size(); ++i) {
        QVERIFY2(!own[i]->styleSheet().isEmpty(), qPrintable(own[i]->metaObject()->className()));
        QVERIFY2(own[i]->styleSheet() != dark[i], qPrintable(own[i]->metaObject()->className()));
    }
    // Back again: the last theme applied wins.
    window.apply_theme("Dark");
    for (int i = 0; i < dark.size(); ++i)
        QCOMPARE(own[i]->styleSheet(), dark[i]);
}

// Looks for one colour that marks each theme's sheet and leaves the rest of the sheet free to
// change.
void TestThemes::recent_files_submenu_follows_the_theme() {
    MediaPlayer window;
    window.apply_theme("Light");
    QVERIFY(window.recent_files_menu->styleSheet().contains("#adb5bd"));
    window.apply_theme("Dark");
    QVERIFY(window.recent_files_menu->styleSheet().contains("#718096"));
}

void TestThemes::visible_dialogs_follow_hidden_ones_wait() {
    MediaPlayer window;
    window.apply_theme("Dark");
    // Both dialogs are children of the window, which deletes them when it goes out of scope at the
    // end of the test.
    auto *shown = new ModernDialog(&window);
    auto *hidden = new ModernDialog(&window);
    shown->show();
    QCOMPARE(shown->styleSheet(), ModernDialog::dark_style_sheet());

    window.apply_theme("Light");
    QCOMPARE(shown->styleSheet(), ModernDialog::light_style_sheet());
    // The hidden dialog keeps its dark sheet through the switch. It catches up only when it asks
    // its parent for the theme, so code that shows a dialog again depends on that call.
    QCOMPARE(hidden->styleSheet(), ModernDialog::dark_style_sheet());
    hidden->apply_theme_based_on_parent(); // what a dialog does when it is shown again
    QCOMPARE(hidden->styleSheet(), ModernDialog::light_style_sheet());
    shown->close();
}

void TestThemes::looks_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "Dark";
    QTest::newRow("light") << "Light";
}

// What the user sees: the sheets parse, the menu bar and its menus take the theme's colours, and
// the control-bar buttons stay dark in both looks, turning blue under the pointer in the light one.
void TestThemes::looks() {
    QFETCH(QString, theme);
    const bool dark = theme != "Light";
    // Qt reports a broken style sheet only as a warning and then ignores the sheet. This turns the
    // warning into a failure, and it has to stand before the window is built so that sheets set in
    // the constructor count too.
    QTest::failOnWarning(QRegularExpression("Could not parse"));

    MediaPlayer window;
    window.apply_theme(theme);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage bar = window.menuBar()->grab().toImage();
    // Sampled near the right edge, clear of the menu titles, which start from the left.
    const QRgb bar_colour = bar.pixel(bar.width() - 4, bar.height() / 2);
    QVERIFY2(dark ? lightness(bar_colour) < 80 : lightness(bar_colour) > 200,
             qPrintable(QColor(bar_colour).name()));

    // popup() returns at once, whereas exec() would block the test until the menu closed.
    window.playback_menu->popup(window.mapToGlobal(QPoint(40, 30)));
    QVERIFY(QTest::qWaitForWindowExposed(window.playback_menu));
    const QImage menu = window.playback_menu->grab().toImage();
    const QRgb menu_colour = menu.pixel(menu.width() - 4, menu.height() / 2);
    QCOMPARE(QColor(menu_colour), QColor(dark ? "#2d3748" : "#ffffff"));
    window.playback_menu->close();

    // A chapter mark stands out from the seek bar's groove, played or not.
    ClickableSlider *seek = window.progress_slider;
    // With the value halfway, the mark at 25000 lies on the played part of the groove and the one
    // at 75000 on the unplayed part, so both backgrounds are tested.
    seek->setRange(0, 100000);
    seek->setValue(50000);
    seek->set_marks({25000, 75000});
    const QImage bar_image = seek->grab().toImage();
    const int middle = bar_image.height() / 2;
    for (const int x : {seek->x_of(25000), seek->x_of(75000)}) {
        const int mark = lightness(bar_image.pixel(x, middle));
        const int groove = lightness(bar_image.pixel(x - 6, middle));
        // The absolute difference lets a mark be either lighter or darker than its groove.
        QVERIFY2(std::abs(mark - groove) > 60,
                 qPrintable(QString("mark %1, groove %2 at %3").arg(mark).arg(groove).arg(x)));
    }

    // Grabs the button afresh on every call, so the retrying checks below see each repaint.
    const auto middle_left = [](QPushButton *button) {
        return button->grab().toImage().pixel(3, button->height() / 2);
    };
    const QRgb resting = middle_left(window.stop_btn);
    // A small gap between blue and red means a greyish colour: #2d3748 would pass with 72 - 45 =
    // 27.
    QVERIFY2(lightness(resting) < 110 && qBlue(resting) - qRed(resting) < 50,
             qPrintable(QColor(resting).name()));

    // From elsewhere first, so that the button sees the pointer enter.
    QTest::mouseMove(&window, QPoint(window.width() / 2, 100));
    QTest::mouseMove(window.stop_btn);
    QTRY_VERIFY(window.stop_btn->underMouse());
    if (dark) {
        QTRY_VERIFY(middle_left(window.stop_btn) != resting); // the lighter grey gradient
        const QRgb hovered = middle_left(window.stop_btn);
        QVERIFY2(lightness(hovered) < 140 && qBlue(hovered) - qRed(hovered) < 50,
                 qPrintable(QColor(hovered).name()));
    } else {
        // A real blue is required here: #3498db, for instance, has 219 - 52 = 167. The check
        // retries because the repaint follows the pointer's arrival by way of the event loop.
        QTRY_VERIFY2(qBlue(middle_left(window.stop_btn)) > qRed(middle_left(window.stop_btn)) + 100,
                     qPrintable(QColor(middle_left(window.stop_btn)).name()));
    }
}

NUVRA_TEST_MAIN(TestThemes)
#include "tst_themes.moc"
