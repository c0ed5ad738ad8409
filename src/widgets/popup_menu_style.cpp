/*
 * Builds the Qt style sheet of a popup menu from one of two colour sets. The caller picks the dark
 * or light set and whether entries can be disabled; the latter adds two optional pieces to a fixed
 * template. The selection colours are the same in both sets.
 */
#include "widgets/popup_menu_style.h"

namespace {

struct MenuColours {
    const char *background;
    const char *text;
    const char *frame;
    const char *disabled;
};

constexpr MenuColours dark_colours = {"#2d3748", "#e2e8f0", "#4a5568", "#718096"};
constexpr MenuColours light_colours = {"#ffffff", "#2c3e50", "#dee2e6", "#adb5bd"};

} // namespace

QString popup_menu_style_sheet(bool dark, bool with_disabled_entries) {
    const MenuColours &colours = dark ? dark_colours : light_colours;
    // Starts with a line feed and sits right after the font size in the template, so leaving it
    // out leaves no blank line.
    const QString item_colour =
        with_disabled_entries ? QStringLiteral("\n    color: %1;").arg(colours.text) : QString();
    // A rule of its own after the selected one, again led by its line feed. As both rules are
    // equally specific, the later one wins for an entry that is selected and disabled.
    const QString disabled_rule = with_disabled_entries
                                      ? QStringLiteral("\nQMenu::item:disabled {\n"
                                                       "    color: %1;\n"
                                                       "}")
                                            .arg(colours.disabled)
                                      : QString();
    // %1 to %3 are the background, text and frame colours, %4 the item colour and %5 the disabled
    // rule. %3 is used twice, for the border and the separator. One arg call fills all of them in
    // a single pass, so the order of its arguments must match these numbers.
    return QStringLiteral("\nQMenu {\n"
                          "    background-color: %1;\n"
                          "    color: %2;\n"
                          "    border: 1px solid %3;\n"
                          "    border-radius: 6px;\n"
                          "    padding: 4px;\n"
                          "}\n"
                          "QMenu::item {\n"
                          "    padding: 6px 16px;\n"
                          "    border-radius: 4px;\n"
                          "    font-weight: bold;\n"
                          "    font-size: 11px;%4\n"
                          "}\n"
                          "QMenu::item:selected {\n"
                          "    background-color: #3498db;\n"
                          "    color: white;\n"
                          "}%5\n"
                          "QMenu::separator {\n"
                          "    height: 1px;\n"
                          "    background-color: %3;\n"
                          "    margin: 4px 8px;\n"
                          "}")
        .arg(QLatin1String(colours.background), QLatin1String(colours.text),
             QLatin1String(colours.frame), item_colour, disabled_rule);
}
