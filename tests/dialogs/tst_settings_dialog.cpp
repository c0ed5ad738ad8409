// The settings dialog: what it shows from the store, what OK writes, the preview, the theme that
// acts at once, and the language change and reset with their restart.

#include "test_support.h"

#include "dialogs/playlist_dialog.h"
#include "dialogs/settings_dialog.h"
#include "i18n/translation_manager.h"
#include "player/media_player.h"
#include "storage/app_settings.h"
#include "storage/file_manager.h"
#include "storage/settings_keys.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// Moves values through the settings dialog in each direction: from the store into the controls,
// from the controls to the store and the window, and from a language change or reset to a restart.
// Cases that need stored values write them after building the window and before creating the
// dialog, because the controls are filled while the dialog is built. Message boxes block the code
// that opens them, so helpers driven by timers answer them from inside the box's own event loop.
// Restarts go to a recorder that stands in for the real actions, which lets the cases count them
// and check what would be started.
void store(std::initializer_list<QPair<const char *, QVariant>> values) {
    AppSettings settings;
    for (const auto &[key, value] : values)
        settings.save_setting(key, value);
}

// Falls back to the defaults for keys that are not in the file: after a reset the volume reads 50
// although no file exists. A check that something was or was not written therefore has to look at
// the file itself.
QVariant stored(const char *key) {
    return AppSettings().get_all_settings().value(key);
}

// Answers the message boxes that open while it lives with the given buttons in turn (then with
// OK), recording each box's title and text.
class BoxAnswers : public QObject {
public:
    // The click that opens a modal box does not return until the box closes. The timer keeps
    // firing in the box's event loop, and that is how an answer arrives while the test's own code
    // is blocked.
    explicit BoxAnswers(QList<QMessageBox::StandardButton> answers) : answers_(answers) {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    // Entry i of both lists belongs to the same box, in the order in which the boxes were
    // answered.
    QStringList titles, texts;

private:
    void poll() {
        // The settings dialog can itself be the active modal widget; the cast then gives null and
        // the poll waits for a real message box.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Read before the answer is given, because the box may be gone once its button has been
        // clicked.
        titles << box->windowTitle();
        texts << box->text();
        // Each box uses up one answer: with {Yes, Ok} the first box gets Yes, the second Ok, and a
        // third would get Ok from the fallback.
        const auto answer = answers_.isEmpty() ? QMessageBox::Ok : answers_.takeFirst();
        // A box without the wanted button is closed instead, so that its event loop ends and the
        // test does not hang.
        if (QAbstractButton *button = box->button(answer))
            button->click();
        else
            box->close();
    }
    QList<QMessageBox::StandardButton> answers_;
    QTimer timer_;
};

// Records restarts in place of starting a process and quitting.
struct RestartRecorder {
    // restart_actions() gives access to state shared by all dialogs, so both actions are replaced
    // for as long as the recorder lives. The lambdas hold `this`; the tests therefore declare the
    // recorder first, so that it is destroyed after the window whose restart may call them.
    RestartRecorder() {
        SettingsDialog::restart_actions() = {
            [this](const QString &program, const QStringList &arguments) {
                programs << program;
                argument_lists << arguments;
                // Reports success, as a process that did start would, so the steps that follow a
                // start run too.
                return true;
            },
            [this] { ++quits; }};
    }
    ~RestartRecorder() {
        // Puts the real actions back, so that no later call reaches a recorder that is gone.
        SettingsDialog::restart_actions() = SettingsDialog::default_restart_actions();
    }
    QStringList programs;
    QList<QStringList> argument_lists;
    int quits = 0;
};

// Looks a text up in the window's current language. A test that expects another language asks the
// translation manager directly.
QString text_of(const MediaPlayer &window, const char *key) {
    return window.translation_manager->get_string(window.language, key);
}

} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    // Each case, and each data row, starts with nothing stored: English, the dark theme and no
    // settings file. Several cases rely on that when they check that the file does not exist.
    void init() { nuvra::test::home().wipe(); }

    void builds_four_tabs_sized_to_their_content();
    void controls_show_the_stored_values();
    void unlisted_choices_show_a_default_but_keep_the_stored_value_data();
    void unlisted_choices_show_a_default_but_keep_the_stored_value();
    void ok_writes_the_dialog_values_and_applies_them();
    void preview_follows_the_working_values_data();
    void preview_follows_the_working_values();
    void colour_chooser_sets_the_working_colour_data();
    void colour_chooser_sets_the_working_colour();
    void theme_choice_acts_at_once_and_survives_cancel();
    void stored_light_theme_is_applied_while_building();
    void language_change_answered_no_leaves_everything();
    void language_change_answered_yes_stores_and_restarts();
    void failed_reset_shows_the_error_and_does_not_restart();
    void reset_restarts_from_the_defaults();
    void ok_after_a_reset_stores_nothing();
    void reopening_the_settings_keeps_the_restart();
};

void TestSettingsDialog::builds_four_tabs_sized_to_their_content() {
    MediaPlayer window;
    SettingsDialog &dialog = *window.create_settings_dialog();
    QCOMPARE(dialog.windowTitle(), text_of(window, "settings_title"));
    // At least 520 by 540, more where the tabs' content needs it; the user can make it larger,
    // and smaller down to the point where the tabs would have to scroll their rows.
    QVERIFY2(dialog.width() >= 520 && dialog.height() >= 540,
             qPrintable(QString::number(dialog.height())));
    QVERIFY(dialog.maximumWidth() > 520 && dialog.maximumHeight() > 540);
    QVERIFY(dialog.minimumHeight() < 540);

    // The tab widget is looked up by type, as the dialog's only QTabWidget.
    auto *tabs = dialog.findChild<QTabWidget *>();
    QVERIFY(tabs);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    QCOMPARE(titles,
             QStringList({text_of(window, "appearance_tab"), text_of(window, "playback_tab"),
                          text_of(window, "subtitles_tab"), text_of(window, "reset_tab")}));

    // The choices offered.
    QCOMPARE(dialog.language_combo->count(), int(TranslationManager::supported_languages().size()));
    // The list shows a language under its own name, while the item's data holds the English name
    // that is stored and used for lookups.
    QCOMPARE(dialog.language_combo->itemText(1), QString("العربية"));
    QCOMPARE(dialog.language_combo->itemData(1).toString(), QString("Arabic"));
    QCOMPARE(dialog.theme_combo->count(), 2);
    // The ten families, and the system's sans where the machine has no Segoe UI.
    QCOMPARE(dialog.subtitle_font_family_combo->count(),
             QFontDatabase::hasFamily("Segoe UI") ? 10 : 11);
    // Index 9 holds on every machine: the ten fixed families fill 0 to 9, and the system's family,
    // where it is added, comes after them at 10.
    QCOMPARE(dialog.subtitle_font_family_combo->itemText(9), QString("Segoe UI"));
    QCOMPARE(dialog.subtitle_font_weight_combo->count(), 3);
    QCOMPARE(dialog.subtitle_font_size->minimum(), 12);
    QCOMPARE(dialog.subtitle_font_size->maximum(), 40);
    QCOMPARE(dialog.subtitle_font_size->suffix(), QString(" px"));
    QCOMPARE(dialog.subtitle_bg_opacity->minimum(), 10);
    QCOMPARE(dialog.subtitle_bg_opacity->maximum(), 100);
    QCOMPARE(dialog.subtitle_text_color_preview->size(), QSize(50, 25));
    QCOMPARE(dialog.subtitle_preview_label->text(), text_of(window, "subtitle_preview_text"));
    QVERIFY(dialog.subtitle_preview_label->minimumHeight() >= 60);
    QCOMPARE(dialog.reset_btn->text(), text_of(window, "reset_button"));
}

void TestSettingsDialog::controls_show_the_stored_values() {
    MediaPlayer window;
    // The size 55 and the opacity 5 lie outside the controls' ranges of 12 to 40 and 10 to 100, so
    // they have to show as 40 and 10.
    store({{settings_keys::language, "English"},
           {settings_keys::auto_fullscreen, true},
           {settings_keys::prevent_sleep, false},
           {settings_keys::auto_subtitles, false},
           {settings_keys::remember_last_file, true},
           {settings_keys::auto_repeat, true},
           {settings_keys::remember_positions, false},
           {settings_keys::auto_playlist, false},
           {settings_keys::auto_play_next, false},
           {settings_keys::subtitle_font_family, "Verdana"},
           {settings_keys::subtitle_font_weight, "Light"},
           {settings_keys::subtitle_font_size, 55},
           {settings_keys::subtitle_text_color, "#ffcc00"},
           {settings_keys::subtitle_bg_color, "#203040"},
           {settings_keys::subtitle_bg_opacity, 5}});
    SettingsDialog &dialog = *window.create_settings_dialog();

    QCOMPARE(dialog.language_combo->currentData().toString(), QString("English"));
    QCOMPARE(dialog.theme_combo->currentText(), QString("Dark"));
    QVERIFY(dialog.fullscreen_check->isChecked());
    QVERIFY(!dialog.prevent_sleep_check->isChecked());
    QVERIFY(!dialog.auto_subtitle_check->isChecked());
    QVERIFY(dialog.remember_last_file_check->isChecked());
    QVERIFY(dialog.auto_repeat_check->isChecked());
    QVERIFY(!dialog.remember_positions_check->isChecked());
    QVERIFY(!dialog.auto_playlist_check->isChecked());
    QVERIFY(!dialog.auto_play_next_check->isChecked());
    QCOMPARE(dialog.subtitle_font_family_combo->currentText(), QString("Verdana"));
    QCOMPARE(dialog.subtitle_font_weight_combo->currentText(), QString("Light"));
    // Held inside the ranges of the controls.
    QCOMPARE(dialog.subtitle_font_size->value(), 40);
    // The label below follows the control's held value, not the stored 5.
    QCOMPARE(dialog.subtitle_bg_opacity->value(), 10);
    QCOMPARE(dialog.subtitle_opacity_label->text(), QString("10%"));
    QVERIFY(dialog.subtitle_text_color_preview->styleSheet().contains("background-color: #ffcc00"));
    QVERIFY(dialog.subtitle_bg_color_preview->styleSheet().contains("background-color: #203040"));
    QVERIFY(dialog.subtitle_bg_color_preview->styleSheet().contains("border: 1px solid #ccc"));

    // With nothing stored, the store's defaults show.
    nuvra::test::home().wipe();
    // A new dialog is built because the controls take their values during building. The sleep and
    // playlist boxes were stored as false above, so finding them ticked shows that the defaults
    // are back.
    SettingsDialog &defaults = *window.create_settings_dialog();
    // Segoe UI where the machine has it, the system's sans otherwise, and offered in the list.
    const QString family =
        QFontDatabase::hasFamily("Segoe UI")
            ? QString("Segoe UI")
            : QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    // QFontInfo gives the family that the system's font really resolves to, so the name compared
    // below is one that the font database can list.
    QVERIFY(QFontDatabase::hasFamily(family));
    QCOMPARE(defaults.subtitle_font_family_combo->currentText(), family);
    QCOMPARE(defaults.subtitle_font_weight_combo->currentText(), QString("Bold"));
    QCOMPARE(defaults.subtitle_font_size->value(), 20);
    QCOMPARE(defaults.subtitle_opacity_label->text(), QString("100%"));
    QVERIFY(defaults.prevent_sleep_check->isChecked());
    QVERIFY(defaults.auto_playlist_check->isChecked());
}

void TestSettingsDialog::unlisted_choices_show_a_default_but_keep_the_stored_value_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored_value");
    QTest::addColumn<QString>("shown");
    // What shows for an unlisted value is not the store's default: an unknown weight shows
    // "Normal", while a store without any weight shows "Bold".
    QTest::newRow("font family") << settings_keys::subtitle_font_family << "Fira Sans"
                                 << "Arial";
    QTest::newRow("font weight") << settings_keys::subtitle_font_weight << "Heavy"
                                 << "Normal";
    QTest::newRow("language without a file") << settings_keys::language << "Klingon"
                                             << "English";
    // The match is case-sensitive: "light" is not the list's "Light", so the dark theme shows.
    QTest::newRow("lower-case theme") << settings_keys::theme << "light"
                                      << "Dark";
}

void TestSettingsDialog::unlisted_choices_show_a_default_but_keep_the_stored_value() {
    QFETCH(QString, key);
    QFETCH(QString, stored_value);
    QFETCH(QString, shown);
    MediaPlayer window;
    // qPrintable() points into a temporary that lives until the end of the statement, which is
    // long enough because store() is done with the key when it returns.
    store({{qPrintable(key), stored_value}});
    SettingsDialog &dialog = *window.create_settings_dialog();

    const QMap<QString, QComboBox *> combos = {
        {settings_keys::subtitle_font_family, dialog.subtitle_font_family_combo},
        {settings_keys::subtitle_font_weight, dialog.subtitle_font_weight_combo},
        {settings_keys::language, dialog.language_combo},
        {settings_keys::theme, dialog.theme_combo}};
    QCOMPARE(combos.value(key)->currentText(), shown);

    // Saved without touching a control, so whatever changes in the store comes from loading and
    // saving alone.
    dialog.save_settings();
    // The font choices have working values that keep the stored text; the lists of language and
    // theme store what they show.
    const bool kept = key.startsWith("subtitle_");
    // "Heavy" is stored again as "Heavy" although the list showed "Normal", while "Klingon" is
    // replaced by the "English" on show.
    QCOMPARE(stored(qPrintable(key)).toString(), kept ? stored_value : shown);
}

void TestSettingsDialog::ok_writes_the_dialog_values_and_applies_them() {
    MediaPlayer window;
    SettingsDialog &dialog = *window.create_settings_dialog();
    dialog.fullscreen_check->setChecked(true);
    dialog.auto_subtitle_check->setChecked(false);
    dialog.auto_repeat_check->setChecked(true);
    dialog.remember_positions_check->setChecked(false);
    dialog.auto_play_next_check->setChecked(false);
    dialog.remember_last_file_check->setChecked(true);
    dialog.subtitle_font_family_combo->setCurrentText("Impact");
    dialog.subtitle_font_weight_combo->setCurrentText("Normal");
    dialog.subtitle_font_size->setValue(33);
    dialog.subtitle_bg_opacity->setValue(60);
    // "Subtitles: below the picture" first, as the window has it.
    QCOMPARE(dialog.subtitle_place_combo->currentData().toString(), QString("below"));
    // Chosen by its visible English text; what reaches the store is the item's data, "over".
    dialog.subtitle_place_combo->setCurrentIndex(
        dialog.subtitle_place_combo->findText("over the picture"));
    dialog.save_settings();

    // Read through a new AppSettings, so the values come from what was saved and not from the
    // dialog.
    const SettingsMap values = AppSettings().get_all_settings();
    QCOMPARE(values.value(settings_keys::auto_fullscreen).toBool(), true);
    QCOMPARE(values.value(settings_keys::auto_subtitles).toBool(), false);
    QCOMPARE(values.value(settings_keys::auto_repeat).toBool(), true);
    QCOMPARE(values.value(settings_keys::remember_positions).toBool(), false);
    QCOMPARE(values.value(settings_keys::auto_play_next).toBool(), false);
    QCOMPARE(values.value(settings_keys::remember_last_file).toBool(), true);
    QCOMPARE(values.value(settings_keys::subtitle_font_family).toString(), QString("Impact"));
    QCOMPARE(values.value(settings_keys::subtitle_font_weight).toString(), QString("Normal"));
    QCOMPARE(values.value(settings_keys::subtitle_font_style).toString(), QString("Normal"));
    QCOMPARE(values.value(settings_keys::subtitle_font_size).toInt(), 33);
    QCOMPARE(values.value(settings_keys::subtitle_bg_opacity).toInt(), 60);
    QCOMPARE(values.value(settings_keys::language).toString(), QString("English"));
    QCOMPARE(values.value(settings_keys::theme).toString(), QString("Dark"));

    // Exactly the dialog's 17 keys: nothing of the window's own state is written.
    QSettings file(FileManager::get_settings_path(), QSettings::IniFormat);
    QVERIFY(!file.contains(settings_keys::volume));
    QVERIFY(!file.contains(settings_keys::window_geometry));

    // From here on the running window is checked: saving also has to apply the values, without a
    // restart.
    QVERIFY(window.session().repeat());
    QVERIFY(!window.session().options().remember_positions);
    QVERIFY(!window.session().options().play_next);
    QCOMPARE(window.subtitle_style().font_family, QString("Impact"));
    QCOMPARE(window.subtitle_style().font_size, 33);
    QVERIFY(window.subtitle_label->styleSheet().contains("font-family: \"Impact\""));
    // QIcon has no comparison operator; equal cache keys show that the button uses the same icon
    // data.
    QCOMPARE(window.repeat_btn->icon().cacheKey(), window.repeat_active_icon.cacheKey());
    QVERIFY(window.repeat_btn->toolTip().endsWith("Enabled"));
    QCOMPARE(AppSettings().load_setting(settings_keys::subtitle_placement).toString(),
             QString("over"));
    QVERIFY(window.subtitle_placement().over_picture());
    // The next opening shows it.
    QCOMPARE(window.create_settings_dialog()->subtitle_place_combo->currentData().toString(),
             QString("over"));
}

void TestSettingsDialog::preview_follows_the_working_values_data() {
    QTest::addColumn<int>("opacity");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("expected_background");
    QTest::addColumn<QString>("expected_weight");
    // The expected alpha fits opacity times 2.54 with the fraction dropped: 100 gives 254, 50
    // gives 127, and 10 gives 25 from 25.4. Full opacity therefore ends at 254, not 255.
    QTest::newRow("full opacity") << 100 << "#000000"
                                  << "Bold"
                                  << "rgba(0, 0, 0, 254)"
                                  << "bold";
    // The colour is read as three hexadecimal pairs: FF, 80 and 00 give 255, 128 and 0.
    QTest::newRow("half") << 50 << "#FF8000"
                          << "Normal"
                          << "rgba(255, 128, 0, 127)"
                          << "normal";
    // Digits of either case count: 0a, 0B and 0c give 10, 11 and 12. The weight "Light" has no
    // style of its own in the preview and comes out as "normal"; of the three choices only "Bold"
    // gives "bold".
    QTest::newRow("lowest") << 10 << "#0a0B0c"
                            << "Light"
                            << "rgba(10, 11, 12, 25)"
                            << "normal";
    // All leading # signs are dropped before the pairs are read: 12, 34 and 56 give 18, 52 and 86.
    QTest::newRow("several leading #") << 100 << "##123456"
                                       << "Bold"
                                       << "rgba(18, 52, 86, 254)"
                                       << "bold";
    // One bad digit makes the whole colour black; the valid pairs before it are not kept.
    QTest::newRow("not hexadecimal") << 100 << "#12345G"
                                     << "Bold"
                                     << "rgba(0, 0, 0, 254)"
                                     << "bold";
    // Names that QColor would understand are not accepted here and give black.
    QTest::newRow("colour name") << 100 << "blue"
                                 << "Bold"
                                 << "rgba(0, 0, 0, 254)"
                                 << "bold";
    // Six digits are required: the three-digit short form is not widened to white but gives black.
    QTest::newRow("too short") << 100 << "#fff"
                               << "Bold"
                               << "rgba(0, 0, 0, 254)"
                               << "bold";
}

void TestSettingsDialog::preview_follows_the_working_values() {
    QFETCH(int, opacity);
    QFETCH(QString, background);
    QFETCH(QString, weight);
    QFETCH(QString, expected_background);
    QFETCH(QString, expected_weight);
    MediaPlayer window;
    // Stored before the dialog is built. The text colour and the italic style have no control set
    // below, so the preview can have them only from the store.
    store({{settings_keys::subtitle_bg_color, background},
           {settings_keys::subtitle_text_color, "#FFEE00"},
           {settings_keys::subtitle_font_style, "Italic"}});
    SettingsDialog &dialog = *window.create_settings_dialog();
    dialog.subtitle_font_family_combo->setCurrentText("Comic Sans MS");
    // Setting a control to the value it already has emits no change. For "Bold" and opacity 100,
    // which are the defaults, the preview has to be right without a signal from that control.
    dialog.subtitle_font_weight_combo->setCurrentText(weight);
    dialog.subtitle_font_size->setValue(26);
    dialog.subtitle_bg_opacity->setValue(opacity);

    const QString style = dialog.subtitle_preview_label->styleSheet();
    // Each part is searched for separately, so the order of the properties in the style sheet is
    // free to change; a failure prints the whole sheet.
    for (const char *part : {"color: #FFEE00", "font-family: \"Comic Sans MS\"", "font-size: 26px",
                             "font-style: italic", "padding: 8px", "border-radius: 5px"})
        QVERIFY2(style.contains(part), qPrintable(style));
    // The closing semicolon makes the value match to its end, so a longer value that merely starts
    // the same way would not pass.
    QVERIFY2(style.contains("font-weight: " + expected_weight + ";"), qPrintable(style));
    QVERIFY2(style.contains("background-color: " + expected_background + ";"), qPrintable(style));
    QCOMPARE(dialog.subtitle_opacity_label->text(), QString::number(opacity) + "%");
}

void TestSettingsDialog::colour_chooser_sets_the_working_colour_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("pick");
    QTest::newRow("text colour picked") << false << true;
    QTest::newRow("text colour cancelled") << false << false;
    QTest::newRow("background picked") << true << true;
    QTest::newRow("background cancelled") << true << false;
}

// Runs the real colour chooser for both colours, once accepted and once cancelled, and checks the
// working value, the swatch and the preview.
void TestSettingsDialog::colour_chooser_sets_the_working_colour() {
    QFETCH(bool, background);
    QFETCH(bool, pick);
    MediaPlayer window;
    SettingsDialog &dialog = *window.create_settings_dialog();
    // A reference into the dialog: it shows the value after the choice, while `before` below is a
    // copy of the value ahead of it.
    QString &working = background ? dialog.subtitle_bg_color : dialog.subtitle_text_color;
    QLabel *swatch =
        background ? dialog.subtitle_bg_color_preview : dialog.subtitle_text_color_preview;
    const QString before = working;
    const QString preview_before = dialog.subtitle_preview_label->styleSheet();

    QString start_colour;
    // Queued before the button is clicked, because the click blocks in the chooser's event loop
    // and this runs from there. The wait covers the moment before the chooser has become the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QColorDialog *>(QApplication::activeModalWidget()));
        auto *chooser = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        start_colour = chooser->currentColor().name();
        if (pick) {
            chooser->setCurrentColor(QColor(0x12, 0xAB, 0xEF));
            chooser->accept();
        } else {
            chooser->reject();
        }
    });
    (background ? dialog.subtitle_bg_color_btn : dialog.subtitle_text_color_btn)->click();

    // QColor::name() writes lower-case digits, so the old value is lowered before the comparison;
    // it shows that the chooser opens on the current colour.
    QCOMPARE(start_colour, before.toLower());
    if (pick) {
        QCOMPARE(working, QString("#12abef"));
        QVERIFY(swatch->styleSheet().contains("background-color: #12abef"));
        // 0x12, 0xAB and 0xEF are 18, 171 and 239. The match stops before the alpha, which depends
        // on the opacity and not on the chosen colour.
        const QString expected = background ? "rgba(18, 171, 239" : "color: #12abef";
        QVERIFY(dialog.subtitle_preview_label->styleSheet().contains(expected));
    } else {
        QCOMPARE(working, before);
        // Cancelling has to leave the preview exactly as it was, not merely with the same colour.
        QCOMPARE(dialog.subtitle_preview_label->styleSheet(), preview_before);
    }
}

void TestSettingsDialog::theme_choice_acts_at_once_and_survives_cancel() {
    MediaPlayer window;
    QVERIFY(window.is_dark_theme);
    // Shown before the theme changes, because a hidden playlist dialog takes a new theme only when
    // it is shown again. It is declared after its parent window and so destroyed before it.
    PlaylistDialog playlist(&window);
    playlist.show();
    SettingsDialog &dialog = *window.create_settings_dialog();
    dialog.show();
    QCOMPARE(dialog.styleSheet(), ModernDialog::dark_style_sheet());

    // Nothing is saved by hand here: the choice itself has to switch the window, restyle both open
    // dialogs and write the store.
    dialog.theme_combo->setCurrentText("Light");
    QVERIFY(!window.is_dark_theme);
    QCOMPARE(stored(settings_keys::theme).toString(), QString("Light"));
    QCOMPARE(dialog.styleSheet(), ModernDialog::light_style_sheet());
    QCOMPARE(playlist.styleSheet(), ModernDialog::light_style_sheet());
    QVERIFY(window.styleSheet().contains("#f8f9fa"));

    // Cancelling rolls nothing back, because the theme was stored and applied when it was chosen.
    dialog.reject();
    QVERIFY(!window.is_dark_theme);
    QCOMPARE(stored(settings_keys::theme).toString(), QString("Light"));
}

void TestSettingsDialog::stored_light_theme_is_applied_while_building() {
    MediaPlayer window;
    QVERIFY(window.is_dark_theme);
    // Written after the window was built dark, so the window does not know of it yet; building the
    // dialog is what has to carry the stored theme over.
    store({{settings_keys::theme, "Light"}});
    SettingsDialog &dialog = *window.create_settings_dialog();
    QCOMPARE(dialog.theme_combo->currentText(), QString("Light"));
    QVERIFY(!window.is_dark_theme);
    QCOMPARE(dialog.styleSheet(), ModernDialog::light_style_sheet());
}

void TestSettingsDialog::language_change_answered_no_leaves_everything() {
    RestartRecorder restarts;
    MediaPlayer window;
    SettingsDialog &dialog = *window.create_settings_dialog();
    dialog.show();
    {
        nuvra::test::ModalWatcher box; // answers with the default button, No
        dialog.language_combo->setCurrentText("Deutsch");
        // The box is already answered when setCurrentText() returns, so no wait is needed. A count
        // of one also shows that putting the list back to English does not ask a second time.
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.title(), text_of(window, "confirm_language_change"));
        QCOMPARE(box.text(), text_of(window, "language_change_message"));
    }
    QCOMPARE(dialog.language_combo->currentData().toString(), QString("English"));
    // Not even a file with defaults may appear: answering No writes nothing at all.
    QVERIFY(!QFile::exists(FileManager::get_settings_path()));
    QCOMPARE(window.language, QString("English"));

    // The language in use, or a name that is no loaded language, asks nothing.
    {
        nuvra::test::ModalWatcher box(300);
        // Called directly, since the list cannot produce these: English is already its current
        // entry, and setCurrentText() ignores a text that is not in the list.
        dialog.on_language_changed("English");
        dialog.on_language_changed("Klingon");
        QTest::qWait(100);
        QCOMPARE(box.count(), 0);
    }
    // A restart follows its request after about a second, so 1200 ms is long enough for an
    // unwanted one to be recorded.
    QTest::qWait(1200);
    QVERIFY(restarts.programs.isEmpty());
    QVERIFY(dialog.isVisible());
}

void TestSettingsDialog::language_change_answered_yes_stores_and_restarts() {
    RestartRecorder restarts;
    MediaPlayer window;
    window.show();
    SettingsDialog &dialog = *window.create_settings_dialog();
    dialog.show();
    // Changed in the dialog but never confirmed with OK: not among the stored values.
    dialog.auto_repeat_check->setChecked(true);
    {
        BoxAnswers boxes({QMessageBox::Yes, QMessageBox::Ok});
        dialog.language_combo->setCurrentText("Deutsch");
        // Both boxes, the question and the confirmation, have been answered by the time
        // setCurrentText() returns.
        QCOMPARE(boxes.titles.size(), 2);
        // The confirmation comes in the new language.
        const TranslationManager &texts = *window.translation_manager;
        QCOMPARE(boxes.titles.at(1), texts.get_string("German", "confirm_language_change"));
        QCOMPARE(boxes.texts.at(1), texts.get_string("German", "language_change_success"));
    }
    // The whole full set is written at once, with the new language.
    QSettings file(FileManager::get_settings_path(), QSettings::IniFormat);
    QCOMPARE(file.value(settings_keys::language).toString(), QString("German"));
    QVERIFY(file.contains(settings_keys::last_folder));
    QCOMPARE(file.value(settings_keys::auto_repeat).toString(), QString("false"));
    // The new language is stored first and the restart comes later, on a timer; at this point it
    // is still pending.
    QVERIFY(restarts.programs.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(restarts.programs.size(), 1, 3000);
    QCOMPARE(restarts.programs.first(), QCoreApplication::applicationFilePath());
    // An absolute path lets the new process start whatever the working directory is.
    QVERIFY(QFileInfo(restarts.programs.first()).isAbsolute());
    QCOMPARE(restarts.argument_lists.first(), QStringList());
    QCOMPARE(restarts.quits, 1);
    QVERIFY(!dialog.isVisible());
    // The dialog is closed by rejecting it, so the ticked but unconfirmed repeat box is not
    // written on the way out.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!window.isVisible());
    // The window's own close step ran and left the new language alone.
    QCOMPARE(stored(settings_keys::language).toString(), QString("German"));
    // The geometry belongs to the window and not to the dialog, so a value that is not empty shows
    // that the window's close step really saved.
    QVERIFY(!stored(settings_keys::window_geometry).toByteArray().isEmpty());
}

void TestSettingsDialog::failed_reset_shows_the_error_and_does_not_restart() {
    RestartRecorder restarts;
    MediaPlayer window;
    // 80 differs from the default of 50, so a later read can tell a kept value from a fallback.
    store({{settings_keys::volume, 80}});
    // A folder where the positions file belongs cannot be deleted as a file.
    QVERIFY(QDir().mkpath(FileManager::get_positions_path() + "/blocked"));
    SettingsDialog &dialog = *window.create_settings_dialog();
    dialog.show();
    {
        BoxAnswers boxes({QMessageBox::Yes, QMessageBox::Ok});
        dialog.reset_btn->click();
        // The question's title is translated, while the result's title is the fixed word "Error".
        QCOMPARE(boxes.titles, QStringList({text_of(window, "confirm_reset"), "Error"}));
        QCOMPARE(boxes.texts.at(1), text_of(window, "reset_error"));
    }
    // Longer than the delay of about a second before a restart, so one started by mistake would be
    // seen here.
    QTest::qWait(1200);
    QVERIFY(restarts.programs.isEmpty());
    QCOMPARE(restarts.quits, 0);
    QVERIFY(dialog.isVisible());
    // The flag has to stay off after a failure: the window goes on running and must still save its
    // state when it closes.
    QVERIFY(!window.skip_saving_on_close);

    // Answered No: nothing is deleted.
    QVERIFY(QDir().rmpath(FileManager::get_positions_path() + "/blocked"));
    // Stored again, so that the check below does not depend on what the failed reset did to the
    // settings file.
    store({{settings_keys::volume, 80}});
    {
        BoxAnswers boxes({QMessageBox::No});
        dialog.reset_btn->click();
        QCOMPARE(boxes.titles.size(), 1);
    }
    // Still 80 and not the default 50, so the file was left alone.
    QCOMPARE(stored(settings_keys::volume).toInt(), 80);
    QVERIFY(restarts.programs.isEmpty());
}

void TestSettingsDialog::reset_restarts_from_the_defaults() {
    RestartRecorder restarts;
    MediaPlayer window;
    window.show();
    store({{settings_keys::volume, 80}, {settings_keys::theme, "Light"}});
    QFile positions(FileManager::get_positions_path());
    QVERIFY(positions.open(QIODevice::WriteOnly));
    positions.write("{}");
    // Closed here so that the content is written out and the reset does not meet a file that is
    // still open, which Windows refuses to delete.
    positions.close();

    SettingsDialog &dialog = *window.create_settings_dialog();
    dialog.show();
    {
        BoxAnswers boxes({QMessageBox::Yes, QMessageBox::Ok});
        dialog.reset_btn->click();
        QCOMPARE(boxes.titles, QStringList({text_of(window, "confirm_reset"), "Success"}));
        QCOMPARE(boxes.texts.at(1), text_of(window, "reset_success"));
    }
    // Both files are gone before the restart is due. They are checked again after it, because the
    // window closes in between and could write them back.
    QVERIFY(!QFile::exists(FileManager::get_settings_path()));
    QVERIFY(!QFile::exists(FileManager::get_positions_path()));

    QTRY_COMPARE_WITH_TIMEOUT(restarts.programs.size(), 1, 3000);
    QCOMPARE(restarts.argument_lists.first(), QStringList());
    QVERIFY(!window.isVisible());
    // The close step stored nothing back.
    QVERIFY(!QFile::exists(FileManager::get_settings_path()));
    QVERIFY(!QFile::exists(FileManager::get_positions_path()));
    // With the file gone, the stored 80 no longer counts and the default answers.
    QCOMPARE(AppSettings().get_all_settings().value(settings_keys::volume).toInt(), 50);
}

// The reset closes the dialog at once: no OK in the second before the restart can write the
// dialog's old values into the fresh settings file.
void TestSettingsDialog::ok_after_a_reset_stores_nothing() {
    RestartRecorder restarts;
    MediaPlayer window;
    window.show();
    store({{settings_keys::volume, 80}, {settings_keys::auto_repeat, true}});

    // Starts as true, so the test fails if the steps below never get as far as the reset.
    bool dialog_open_after_reset = true;
    // open_settings() does not return while the dialog is open, so the steps are queued first and
    // run inside its event loop.
    QTimer::singleShot(0, &window, [&] {
        // A QPointer turns null when the dialog is deleted, so it can be tested, unlike a plain
        // pointer.
        QPointer<SettingsDialog> dialog = window.settings_dialog;
        QVERIFY(dialog && dialog->isVisible());
        {
            BoxAnswers boxes({QMessageBox::Yes, QMessageBox::Ok});
            dialog->reset_btn->click();
            QCOMPARE(boxes.titles.size(), 2);
        }
        dialog_open_after_reset = dialog->isVisible();
        // What a user pressing OK at once would do.
        if (dialog_open_after_reset)
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // Returns once the dialog has closed, which here is the work of the reset.
    window.open_settings();

    QVERIFY(!dialog_open_after_reset);
    QVERIFY(!QFile::exists(FileManager::get_settings_path()));
    QVERIFY(!window.session().options().remember_positions);
    QTRY_COMPARE_WITH_TIMEOUT(restarts.programs.size(), 1, 3000);
    // Checked again after the restart: neither the dialog nor the closing window has brought the
    // file back.
    QVERIFY(!QFile::exists(FileManager::get_settings_path()));
}

// The restart belongs to the window: the settings opened again at once (which replaces the
// dialog that asked for it) neither cancel it nor keep it from closing that new dialog.
void TestSettingsDialog::reopening_the_settings_keeps_the_restart() {
    RestartRecorder restarts;
    MediaPlayer window;
    window.show();
    store({{settings_keys::volume, 80}});

    // Queued before open_settings() blocks, as the reset has to be clicked while the first dialog
    // is open.
    QTimer::singleShot(0, &window, [&] {
        BoxAnswers boxes({QMessageBox::Yes, QMessageBox::Ok});
        window.settings_dialog->reset_btn->click();
    });
    window.open_settings();
    QVERIFY(!QFile::exists(FileManager::get_settings_path()));
    // The first dialog has closed, but its restart is still to come; the second opening below
    // falls into that gap.
    QVERIFY(restarts.programs.isEmpty());

    QPointer<SettingsDialog> second;
    // Runs inside the second dialog's event loop and notes which dialog is open then. If the
    // dialog is deleted, the pointer turns null.
    QTimer::singleShot(0, &window, [&] { second = window.settings_dialog; });
    // Without a restart nothing would ever close the second dialog.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, &window, [&] {
        if (second)
            second->reject();
    });
    // Well beyond the restart's delay of about a second. If the watchdog has to close the dialog,
    // no restart has been recorded and the checks below fail instead of the test hanging.
    watchdog.start(5000);
    window.open_settings();
    QVERIFY(second);
    // No polling is needed: open_settings() returned because the restart closed the second dialog.
    // Exactly one is expected, so opening the settings again neither drops nor doubles it.
    QCOMPARE(restarts.programs.size(), 1);
    QCOMPARE(restarts.argument_lists.first(), QStringList());
    QCOMPARE(restarts.quits, 1);
    QCOMPARE(second->result(), int(QDialog::Rejected));
    QVERIFY(!window.isVisible());
    // The window's close step stored nothing back.
    QVERIFY(!QFile::exists(FileManager::get_settings_path()));
}

// As the test class is defined in this .cpp, the moc output included below supplies its
// meta-object code; without it the test does not link.
NUVRA_TEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
