// The stored settings reaching the window: at start, and through the settings dialog's OK and
// Cancel.

#include "test_support.h"

#include "fake_engine.h"

#include "dialogs/settings_dialog.h"
#include "i18n/translation_manager.h"
#include "media/system_power_manager.h"
#include "player/media_player.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "widgets/volume_slider.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Checks that settings written to the store take effect in a MediaPlayer window. The first group
// of tests writes values, builds a window and compares its session, widgets and style with them,
// so storing has to come before construction. The second group drives the modal settings dialog
// through with_open_settings, ends it with OK or Cancel, and then looks at the session, the window
// and the store again. Tests that need a controlled playing state or paths without real files pass
// in a fake engine. The store is the state they share, and it is wiped before a test runs.
void store(std::initializer_list<QPair<const char *, QVariant>> values) {
    AppSettings settings;
    for (const auto &[key, value] : values)
        settings.save_setting(key, value);
}

// Reads through a new AppSettings, so the result comes from the store and not from what the window
// holds.
QVariant stored(const char *key) {
    return AppSettings().get_all_settings().value(key);
}

// Stands in for the keep-awake request, which not every platform has.
class FakeKeepAwake : public nuvra::DisplayKeepAwake {
public:
    // Both calls do nothing: the tests read the manager's preventing_sleep flag, not what reaches
    // the platform.
    void request() override {}
    void release() override {}
};

// Runs open_settings and, once its dialog is up, hands the dialog to `action`, which ends it.
void with_open_settings(MediaPlayer &window, const std::function<void(SettingsDialog &)> &action) {
    // The timer lives on this stack frame, so the action runs only because open_settings stays in
    // the dialog's event loop, where the timer can tick.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null while there is no modal widget or it is of another type; that tick
        // does nothing and the next one, 20 ms later, looks again.
        if (auto *dialog = qobject_cast<SettingsDialog *>(QApplication::activeModalWidget())) {
            // Stopped before the action, so that an event loop run inside it cannot bring a second
            // call for the same dialog.
            poll.stop();
            action(*dialog);
        }
    });
    // Has to start before open_settings, which returns only when the dialog has ended.
    poll.start();
    window.open_settings();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestLoadSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row, so what one row
    // stored cannot reach the next.
    void init() { nuvra::test::home().wipe(); }

    void volume_is_held_by_the_slider_data();
    void volume_is_held_by_the_slider();
    void only_light_gives_the_light_theme_data();
    void only_light_gives_the_light_theme();
    void options_language_and_subtitle_style_reach_the_window();
    void window_geometry_is_restored();

    void ok_with_auto_playlist_off_keeps_only_the_current_file();
    void ok_sets_the_keep_awake_request_data();
    void ok_sets_the_keep_awake_request();
    void cancel_changes_nothing();
    void each_opening_builds_a_new_dialog();
};

void TestLoadSettings::volume_is_held_by_the_slider_data() {
    QTest::addColumn<int>("stored_volume");
    QTest::addColumn<int>("expected");
    QTest::newRow("above the range") << 400 << -1; // the slider's top: 150, or 100 without boost
    QTest::newRow("below the range") << -20 << 0;
    QTest::newRow("inside") << 30 << 30;
    // Setting a slider to the value it already has emits no change signal, so this row catches a
    // label or engine volume that is filled in only by that signal.
    QTest::newRow("the slider's own start") << 50 << 50;
}

void TestLoadSettings::volume_is_held_by_the_slider() {
    QFETCH(int, stored_volume);
    QFETCH(int, expected);
    store({{settings_keys::volume, stored_volume}});
    MediaPlayer window;
    // -1 in the table marks the slider's maximum, which can be read only once the window exists.
    if (expected < 0)
        expected = window.volume_slider->maximum();
    QCOMPARE(window.session().volume(), expected);
    QCOMPARE(window.volume_slider->value(), expected);
    QCOMPARE(window.volume_label->text(), QString::number(expected) + "%");
    // The engine takes a fraction of the percentage: 30 becomes 0.3, and a maximum of 150 would
    // become 1.5.
    QCOMPARE(window.session().engine()->volume(), float(expected) / 100.0f);
    // The limited value is also written back: after a stored -20 the store holds 0.
    QCOMPARE(stored(settings_keys::volume).toInt(), expected);
}

void TestLoadSettings::only_light_gives_the_light_theme_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    QTest::newRow("Light") << "Light" << false;
    // The match is exact and case-sensitive; whatever is not "Light" falls to the dark theme.
    QTest::newRow("lower-case light") << "light" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("misspelt") << "Lihgt" << true;
    QTest::newRow("Dark") << "Dark" << true;
}

void TestLoadSettings::only_light_gives_the_light_theme() {
    QFETCH(QString, theme);
    QFETCH(bool, dark);
    store({{settings_keys::theme, theme}});
    MediaPlayer window;
    QCOMPARE(window.is_dark_theme, dark);
    QVERIFY(window.styleSheet().contains(dark ? "#1a202c" : "#e9ecef"));
}

void TestLoadSettings::options_language_and_subtitle_style_reach_the_window() {
    // Repeat, remembered positions, auto playlist, sleep prevention and the font size differ here
    // from the values an empty store gives, as cancel_changes_nothing shows them, so a setting
    // that is not read fails its check.
    store({{settings_keys::auto_repeat, true},
           {settings_keys::remember_positions, false},
           {settings_keys::language, "German"},
           {settings_keys::auto_playlist, false},
           {settings_keys::auto_play_next, false},
           {settings_keys::auto_fullscreen, true},
           {settings_keys::prevent_sleep, false},
           {settings_keys::remember_last_file, true},
           {settings_keys::subtitle_font_family, "Georgia"},
           {settings_keys::subtitle_font_style, "Italic"},
           {settings_keys::subtitle_font_weight, "Light"},
           {settings_keys::subtitle_font_size, 31},
           {settings_keys::subtitle_text_color, "#ffee00"},
           {settings_keys::subtitle_bg_color, "#102030"},
           {settings_keys::subtitle_bg_opacity, 50}});
    MediaPlayer window;

    QVERIFY(window.session().repeat());
    QVERIFY(!window.session().options().remember_positions);
    QCOMPARE(window.language, QString("German"));
    QVERIFY(!window.session().options().folder_playlist);
    QVERIFY(!window.session().options().play_next);
    QVERIFY(!window.session().options().keep_awake);
    // QIcon has no equality operator; equal cache keys show that the button carries the active
    // icon.
    QCOMPARE(window.repeat_btn->icon().cacheKey(), window.repeat_active_icon.cacheKey());

    // The menu bar is rebuilt in the stored language.
    const QString file_menu = window.translation_manager->get_string("German", "file_menu");
    // Without this the menu check would prove nothing if the German lookup gave the English text.
    QVERIFY(file_menu != window.translation_manager->get_string("English", "file_menu"));
    QCOMPARE(window.menuBar()->actions().value(0)->text(), file_menu);

    const nuvra::BandStyle style = window.subtitle_style();
    QCOMPARE(style.font_family, QString("Georgia"));
    QCOMPARE(style.font_style, QString("Italic"));
    QCOMPARE(style.font_weight, QString("Light"));
    QCOMPARE(style.font_size, 31);
    QCOMPARE(style.text_color, QString("#ffee00"));
    QCOMPARE(style.background_color, QString("#102030"));
    QCOMPARE(style.background_opacity, 50);
    const QString band = window.subtitle_label->styleSheet();
    // The background #102030 is 16, 32, 48 in decimal, and 50 percent of 255 is 127.5, cut to 127
    // for the alpha.
    QVERIFY2(band.contains("color: #ffee00") && band.contains("rgba(16, 32, 48, 127)") &&
                 band.contains("font-size: 31px") && band.contains("font-style: italic"),
             qPrintable(band));
}

void TestLoadSettings::window_geometry_is_restored() {
    {
        // The inner block destroys the first window before the second is built, so the size can
        // come only from what was saved.
        MediaPlayer window;
        QCOMPARE(window.size(), QSize(716, 500)); // as built: nothing stored yet
        window.setGeometry(120, 140, 900, 650);
        AppSettings().save_window_state(window.saveGeometry(), window.saveState());
    }
    MediaPlayer window;
    QCOMPARE(window.size(), QSize(900, 650));
}

void TestLoadSettings::ok_with_auto_playlist_off_keeps_only_the_current_file() {
    MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
    window.session().open("/media/b.mp4");
    window.session().playlist().set_entries(
        QStringList{"/media/a.mp4", "/media/b.mp4", "/media/c.mp4"}, 1);

    // Already off before the dialog opens: every OK with the option off reduces the playlist.
    store({{settings_keys::auto_playlist, false}});
    // The window was built before the option was stored, so the running session has to be told
    // separately.
    window.session().set_folder_playlist(false);
    with_open_settings(window, [](SettingsDialog &dialog) { dialog.accept(); });

    QCOMPARE(window.session().playlist().entries(), QStringList{"/media/b.mp4"});
    // The current file was at index 1 of three; as the only entry left it moves to 0.
    QCOMPARE(window.session().playlist().index(), 0);

    // With the option on, OK leaves the playlist to the next file started.
    window.session().playlist().set_entries(QStringList{"/media/a.mp4", "/media/b.mp4"}, 1);
    with_open_settings(window, [](SettingsDialog &dialog) {
        dialog.auto_playlist_check->setChecked(true);
        dialog.accept();
    });
    QVERIFY(window.session().options().folder_playlist);
    QCOMPARE(window.session().playlist().entries().size(), 2);
    QCOMPARE(window.session().playlist().index(), 1);
}

void TestLoadSettings::ok_sets_the_keep_awake_request_data() {
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("keep_awake");
    QTest::addColumn<bool>("requested");
    // A request is expected only when playback is running and the option is on.
    QTest::newRow("playing, on") << true << true << true;
    QTest::newRow("playing, off") << true << false << false;
    QTest::newRow("paused, on") << false << true << false;
}

void TestLoadSettings::ok_sets_the_keep_awake_request() {
    QFETCH(bool, playing);
    QFETCH(bool, keep_awake);
    QFETCH(bool, requested);
    MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
    // The manager is replaced before a state is reported, so that nothing done on that report
    // reaches the platform's real keep-awake request.
    window.session().set_power(
        std::make_unique<SystemPowerManager>(std::make_unique<FakeKeepAwake>()));
    using State = nuvra::MediaEngine::State;
    nuvra::test::fake(window.session().engine())
        .report_state(playing ? State::Playing : State::Paused);
    // The opposite state beforehand, so that OK has to change it.
    if (requested)
        window.session().power().allow_sleep();
    else
        window.session().power().prevent_sleep();

    with_open_settings(window, [&](SettingsDialog &dialog) {
        dialog.prevent_sleep_check->setChecked(keep_awake);
        dialog.accept();
    });
    QCOMPARE(window.session().options().keep_awake, keep_awake);
    QCOMPARE(window.session().power().preventing_sleep, requested);
    QCOMPARE(stored(settings_keys::prevent_sleep).toBool(), keep_awake);
}

void TestLoadSettings::cancel_changes_nothing() {
    MediaPlayer window;
    // Taken after the window is built, because starting up can itself write to the store, as the
    // volume test shows.
    const SettingsMap before = AppSettings().get_all_settings();
    // The raw bytes are compared as well as the values, so a rewrite that changes only the layout
    // is noticed. A file that cannot be opened counts as empty.
    const QByteArray file_before = [] {
        QFile file(AppSettings().settings_file());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    with_open_settings(window, [](SettingsDialog &dialog) {
        // Flipping all the check boxes means that an option applied despite Cancel differs from
        // its earlier value, whichever it is.
        for (QCheckBox *check : dialog.findChildren<QCheckBox *>())
            check->toggle();
        dialog.subtitle_font_size->setValue(37);
        dialog.reject();
    });

    QCOMPARE(AppSettings().get_all_settings(), before);
    QFile file(AppSettings().settings_file());
    QCOMPARE(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), file_before);
    // The running session and the subtitle style must be untouched too, not only the store; 20 is
    // the font size with nothing stored, against the 37 entered.
    QVERIFY(!window.session().repeat());
    QVERIFY(window.session().options().remember_positions);
    QVERIFY(window.session().options().folder_playlist);
    QVERIFY(window.session().options().keep_awake);
    QCOMPARE(window.subtitle_style().font_size, 20);
}

void TestLoadSettings::each_opening_builds_a_new_dialog() {
    MediaPlayer window;
    // Becomes null if the first dialog is deleted, so a new dialog that happens to get the same
    // address is not mistaken for it.
    QPointer<SettingsDialog> first;
    QString first_sheet;
    with_open_settings(window, [&](SettingsDialog &dialog) {
        first = &dialog;
        // Copied while the dialog is open, so the later comparison does not depend on the dialog
        // still existing.
        first_sheet = dialog.styleSheet();
        dialog.auto_repeat_check->setChecked(true);
        dialog.accept();
    });
    // Opened in the window's look, kept in the window, and applied on OK.
    QCOMPARE(first_sheet, ModernDialog::dark_style_sheet());
    QCOMPARE(window.settings_dialog, first.data());
    QVERIFY(window.session().repeat());
    QVERIFY(stored(settings_keys::auto_repeat).toBool());

    SettingsDialog *second = nullptr;
    bool second_shows_stored = false;
    with_open_settings(window, [&](SettingsDialog &dialog) {
        second = &dialog;
        // Read before the dialog is rejected; the tick was stored by the first dialog's OK.
        second_shows_stored = dialog.auto_repeat_check->isChecked();
        dialog.reject();
    });
    QVERIFY(second != first.data());
    QCOMPARE(window.settings_dialog, second);
    QVERIFY(second_shows_stored); // the new dialog reads the store afresh
}

NUVRA_TEST_MAIN(TestLoadSettings)
#include "tst_load_settings.moc"
