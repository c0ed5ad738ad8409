// The command line: reading it without any window, and the real program started with it as a
// child process (--help, --version, unknown options, "--" before a file named like an option).

#include "test_support.h"

#include "platform/command_line.h"
#include "storage/file_manager.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

using nuvra::CommandLine;
using Action = nuvra::CommandLine::Action;

Q_DECLARE_METATYPE(nuvra::CommandLine::Action)

namespace {

struct Run {
    bool finished = false; // false: still running (a window) when the wait was over
    int exit_code = -1;
    QString out;
    QString err;
};

// Starts the player with `arguments`, waits up to `wait_ms` for it to end, and kills it when it
// has not ended by then. The child inherits the isolated HOME of this test.
Run run_player(const QStringList &arguments, int wait_ms, bool with_display = true,
               const std::function<bool()> &done_when = {}, const QString &folder = {}) {
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    // Else Qt warns about it on standard error, which must hold the player's own lines alone.
    static QTemporaryDir runtime_folder;
    environment.insert("XDG_RUNTIME_DIR", runtime_folder.path());
    if (!with_display) {
        // Nothing to draw on at all: --help and --version must not need it.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(name);
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(NUVRA_PLAYER_PROGRAM), arguments);
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    if (done_when) {
        const bool ended = QTest::qWaitFor(
            [&] { return done_when() || process.state() == QProcess::NotRunning; }, wait_ms);
        Q_UNUSED(ended); // what ended it is read below
        run.finished = process.state() == QProcess::NotRunning;
    } else {
        run.finished = process.waitForFinished(wait_ms);
    }
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    } else {
        run.exit_code = process.exitCode();
    }
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QStringList stored_recent_files() {
    return QSettings(FileManager::get_settings_path(), QSettings::IniFormat)
        .value("recent_files")
        .toStringList();
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void paths_become_absolute();
    void program_answers_data();
    void program_answers();
    void file_named_like_an_option_plays_after_double_dash();
};

void TestCommandLine::parses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("nothing") << QStringList{} << Action::Run << QStringList{};
    QTest::newRow("files in order, relative and absolute")
        << QStringList{"b.ogg", "/x/a.ogg", "dir"} << Action::Run
        << QStringList{"b.ogg", "/x/a.ogg", "dir"};
    QTest::newRow("--help") << QStringList{"--help"} << Action::Help << QStringList{};
    QTest::newRow("-h after a file")
        << QStringList{"a.ogg", "-h"} << Action::Help << QStringList{"a.ogg"};
    QTest::newRow("--version") << QStringList{"--version"} << Action::Version << QStringList{};
    QTest::newRow("-v") << QStringList{"-v"} << Action::Version << QStringList{};
    QTest::newRow("unknown long option")
        << QStringList{"--fullscreen"} << Action::Error << QStringList{};
    QTest::newRow("unknown before --help")
        << QStringList{"-x", "--help"} << Action::Error << QStringList{};
    QTest::newRow("-- makes options files")
        << QStringList{"a.ogg", "--", "-b.ogg", "--help", "--"} << Action::Run
        << QStringList{"a.ogg", "-b.ogg", "--help", "--"};
    QTest::newRow("lone dash is a name") << QStringList{"-"} << Action::Run << QStringList{"-"};
    QTest::newRow("empty argument is a name") << QStringList{""} << Action::Run << QStringList{""};
}

void TestCommandLine::parses() {
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QStringList, paths);
    const CommandLine command = nuvra::parse_command_line(QStringList{"player"} + arguments);
    QCOMPARE(command.action, action);
    QCOMPARE(command.paths, paths);
    QCOMPARE(command.error.isEmpty(), action != Action::Error);
    if (action == Action::Error)
        QVERIFY(command.error.contains(arguments.first()));
}

// "window" rows: the program is still running after the wait (it opened its window).
void TestCommandLine::paths_become_absolute() {
    const QString here = QDir::currentPath();
    QCOMPARE(nuvra::absolute_paths(
                 {"b.ogg", "../up/c.mkv", "/x/a.ogg", "dir/", "https://example.org/live.m3u8", ""}),
             (QStringList{here + "/b.ogg", QDir::cleanPath(here + "/../up/c.mkv"), "/x/a.ogg",
                          here + "/dir/", "https://example.org/live.m3u8", ""}));
}

void TestCommandLine::program_answers_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("with_display");
    QTest::addColumn<bool>("window");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("out");   // pattern standard output must match
    QTest::addColumn<int>("err_lines"); // lines on standard error

    const QString usage = "^Usage: nuvra-media-player "
                          "\\[options\\].*--help.*--version.*NUVRA_ENGINE=gstreamer\\|qt.*NUVRA_"
                          "VIDEO_OUTPUT=software\\|gl";
    const QString version = "^Nuvra Media Player \\d+\\.\\d+\\.\\d+\\n$";
    QTest::newRow("--help") << QStringList{"--help"} << true << false << 0 << usage << 0;
    QTest::newRow("-h without a display") << QStringList{"-h"} << false << false << 0 << usage << 0;
    QTest::newRow("--version") << QStringList{"--version"} << true << false << 0 << version << 0;
    QTest::newRow("--version without a display")
        << QStringList{"--version"} << false << false << 0 << version << 0;
    QTest::newRow("Qt's own option before --version")
        << QStringList{"-platform", "offscreen", "--version"} << false << false << 0 << version
        << 0;
    QTest::newRow("unknown option") << QStringList{"--shuffle"} << true << false << 2 << "^$" << 1;
    QTest::newRow("unknown option after a file")
        << QStringList{"a.ogg", "-z"} << true << false << 2 << "^$" << 1;
    QTest::newRow("no arguments opens the window")
        << QStringList{} << true << true << -1 << "" << -1;
    QTest::newRow("missing file opens the window")
        << QStringList{"/nonexistent/a.ogg"} << true << true << -1 << "" << -1;
    QTest::newRow("--help after -- is a file")
        << QStringList{"--", "--help"} << true << true << -1 << "" << -1;
}

void TestCommandLine::program_answers() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, with_display);
    QFETCH(bool, window);
    QFETCH(int, exit_code);
    QFETCH(QString, out);
    QFETCH(int, err_lines);

    const Run run = run_player(arguments, window ? 2500 : 15000, with_display);
    QCOMPARE(!run.finished, window);
    if (window)
        return;
    QCOMPARE(run.exit_code, exit_code);
    const QRegularExpression pattern(out, QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(pattern.match(run.out).hasMatch(), qPrintable(run.out));
    QCOMPARE(run.err.split('\n', Qt::SkipEmptyParts).size(), err_lines);
    if (exit_code == 2)
        QVERIFY2(run.err.contains(arguments.last()), qPrintable(run.err));
}

void TestCommandLine::file_named_like_an_option_plays_after_double_dash() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = "-tone.ogg";
    QVERIFY(QFile::copy(nuvra::test::data_file("tone.ogg"), dir.filePath(name)));
    nuvra::test::home().wipe();

    // Without "--" it is an unknown option; after it, a file that plays and is remembered by its
    // absolute path: named relative to the folder the player was started in, it was handed to the
    // engine as a relative file URL, which no engine opens, and remembered as a name that means
    // nothing from another folder.
    QCOMPARE(run_player({name}, 15000, true, {}, dir.path()).exit_code, 2);
    const QString absolute = dir.filePath(name);
    const Run run = run_player(
        {"--", name}, 15000, true, [&] { return stored_recent_files().contains(absolute); },
        dir.path());
    QVERIFY2(!run.finished, qPrintable(run.err));
    QCOMPARE(stored_recent_files(), QStringList{absolute});
}

NUVRA_TEST_MAIN(TestCommandLine)
#include "tst_command_line.moc"
