// The start of the player through the real window and its real timers: the command-line file,
// the last media, the automatic fullscreen and the window geometry kept from the last close.

#include "test_support.h"

#include "platform/single_instance.h"
#include "player/media_player.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using nuvra::test::data_file;

namespace {

bool same_icon(const QIcon &a, const QIcon &b) {
    return a.cacheKey() == b.cacheKey();
}

bool plays(const MediaPlayer &window, const QString &file) {
    return window.session().current() == file &&
           window.session().engine()->state() == nuvra::MediaEngine::State::Playing;
}

// The window as main() makes it: constructed with the command-line path, then shown.
std::unique_ptr<MediaPlayer> start(const QString &file_to_open = QString()) {
    auto window = std::make_unique<MediaPlayer>(file_to_open);
    window->show();
    return window;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void chooses_what_to_open_data();
    void chooses_what_to_open();
    void reopens_the_file_played_before_close();
    void auto_fullscreen_enters_through_enter_fullscreen();
    void closing_in_fullscreen_starts_normal_next_time_data();
    void closing_in_fullscreen_starts_normal_next_time();
    void desktop_controls_and_hand_over_wait_for_the_first_picture_data();
    void desktop_controls_and_hand_over_wait_for_the_first_picture();

private:
    QTemporaryDir media_dir;
    // Two playable files of their own folder, so neither is the other's playlist neighbour.
    QString copy_of(const QString &fixture, const QString &name);
};

QString TestStartup::copy_of(const QString &fixture, const QString &name) {
    QDir(media_dir.path()).mkpath(name);
    const QString path = QDir(media_dir.filePath(name)).filePath(fixture);
    if (!QFile::exists(path))
        QFile::copy(data_file(fixture), path);
    return path;
}

// What plays after a start: the command-line file when it exists, otherwise the last media when
// that option is on, and nothing else.
void TestStartup::chooses_what_to_open_data() {
    QTest::addColumn<QString>("command_line");
    QTest::addColumn<bool>("remember_last_file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no argument, option off") << "" << false << "";
    QTest::newRow("command-line file wins over the last media") << "cli" << true << "cli";
    QTest::newRow("missing command-line path falls back to the last media")
        << "missing" << true << "last";
    QTest::newRow("missing command-line path, option off") << "missing" << false << "";
}

void TestStartup::chooses_what_to_open() {
    QFETCH(QString, command_line);
    QFETCH(bool, remember_last_file);
    QFETCH(QString, expected);
    const QMap<QString, QString> paths = {{"cli", copy_of("clip.webm", "cli")},
                                          {"last", copy_of("long.ogg", "last")},
                                          {"missing", media_dir.filePath("gone/film.mkv")},
                                          {"", QString()}};
    {
        AppSettings store;
        store.save_setting(settings_keys::remember_last_file, remember_last_file);
        store.save_setting(settings_keys::last_media_file, paths.value("last"));
        store.save_setting(settings_keys::auto_repeat, true); // the short clip keeps playing
    }

    const auto window = start(paths.value(command_line));
    if (expected == "cli") {
        QTest::qWait(300);
        QVERIFY(window->session().current().isEmpty()); // not before 100 + 500 ms
        QTRY_VERIFY_WITH_TIMEOUT(plays(*window, paths.value("cli")), 5000);
    } else if (expected == "last") {
        QTest::qWait(1500);
        QVERIFY(window->session().current().isEmpty()); // not before 2000 + 500 ms
        QTRY_VERIFY_WITH_TIMEOUT(plays(*window, paths.value("last")), 5000);
    }
    // Past the last media's 2.5 s: nothing else starts.
    QTest::qWait(3000);
    QCOMPARE(window->session().current(), paths.value(expected));
    if (expected.isEmpty()) {
        QCOMPARE(window->session().engine()->state(), nuvra::MediaEngine::State::Stopped);
        QCOMPARE(window->windowTitle(), QString("Nuvra Media Player"));
    }
}

// Play a file, close, start again without arguments: the same file plays.
void TestStartup::reopens_the_file_played_before_close() {
    const QString file = copy_of("long.ogg", "last");
    AppSettings().save_setting(settings_keys::remember_last_file, true);
    {
        const auto first = start();
        first->session().open(file);
        QTRY_VERIFY_WITH_TIMEOUT(plays(*first, file), 5000);
        first->close();
    }
    QCOMPARE(AppSettings().load_setting(settings_keys::last_media_file).toString(), file);

    const auto second = start();
    QTRY_VERIFY_WITH_TIMEOUT(plays(*second, file), 6000);
}

void TestStartup::auto_fullscreen_enters_through_enter_fullscreen() {
    AppSettings().save_setting(settings_keys::auto_fullscreen, true);
    const auto window = start();
    QVERIFY(!window->isFullScreen());
    QTRY_VERIFY_WITH_TIMEOUT(window->isFullScreen(), 3000);
    QVERIFY(window->menuWidget()->isHidden());
    QVERIFY(same_icon(window->fullscreen_btn->icon(), window->fullscreen_exit_icon));
}

// A window closed in fullscreen starts at the geometry it had before going fullscreen, in the
// normal state, unless auto_fullscreen turns it fullscreen the ordinary way.
void TestStartup::closing_in_fullscreen_starts_normal_next_time_data() {
    QTest::addColumn<bool>("auto_fullscreen");
    QTest::newRow("auto_fullscreen off") << false;
    QTest::newRow("auto_fullscreen on") << true;
}

void TestStartup::closing_in_fullscreen_starts_normal_next_time() {
    QFETCH(bool, auto_fullscreen);
    const QRect normal(140, 120, 820, 560);
    {
        const auto first = start();
        first->setGeometry(normal);
        first->enter_fullscreen();
        QVERIFY(first->isFullScreen());
        first->close();
    }
    AppSettings().save_setting(settings_keys::auto_fullscreen, auto_fullscreen);

    const auto second = start();
    QVERIFY(!second->isFullScreen());
    QCOMPARE(second->geometry(), normal);
    QVERIFY(second->menuWidget()->isVisible());
    QVERIFY(same_icon(second->fullscreen_btn->icon(), second->fullscreen_icon));

    if (!auto_fullscreen) {
        QTest::qWait(800);
        QVERIFY(!second->isFullScreen());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(second->isFullScreen(), 3000);
    QVERIFY(second->menuWidget()->isHidden());
    QVERIFY(same_icon(second->fullscreen_btn->icon(), second->fullscreen_exit_icon));
    second->exit_fullscreen();
    QVERIFY(second->menuWidget()->isVisible());
    QVERIFY(same_icon(second->fullscreen_btn->icon(), second->fullscreen_icon));
}

// The desktop media controls and the hand-over server are not needed for the window's first
// picture: they start once it has been drawn (or, for a window never shown, once the event loop
// runs), in time for the command-line file; a window closed at once starts neither.
void TestStartup::desktop_controls_and_hand_over_wait_for_the_first_picture_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("shown") << "shown";
    QTest::newRow("never shown") << "never shown";
    QTest::newRow("command-line file") << "command-line file";
    QTest::newRow("closed at once") << "closed at once";
}

void TestStartup::desktop_controls_and_hand_over_wait_for_the_first_picture() {
    QFETCH(QString, way);
    AppSettings().save_setting(settings_keys::open_in_running_window, true);
    const QString file = way == "command-line file" ? copy_of("tone.ogg", "a") : QString();
    MediaPlayer window(file);
    QVERIFY(!window.mpris_service);
    QVERIFY(!window.hand_over_server);

    const auto started = [&] {
        return window.mpris_service && window.hand_over_server &&
               window.hand_over_server->is_listening();
    };
    if (way == "never shown") {
        QTRY_VERIFY(started());
        return;
    }
    window.show();
    QVERIFY(!window.mpris_service); // not before the window is drawn
    if (way == "closed at once") {
        window.close();
        QTest::qWait(1500); // past the latest moment it would have started
        QVERIFY(!window.mpris_service);
        QVERIFY(!window.hand_over_server);
        return;
    }
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(started());
    if (way == "command-line file") {
        QVERIFY(window.session().current().isEmpty()); // listening before the file is opened
        QTRY_VERIFY_WITH_TIMEOUT(plays(window, file), 10000);
    }
}

NUVRA_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
