// The desktop integration files and an install into a temporary prefix: the installed program
// starts from its `bin` link and finds the data installed beside it.

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString app_id = QStringLiteral("org.nuvra.MediaPlayer");

QString source_file(const QString &relative) {
    return QDir(QStringLiteral(NUVRA_SOURCE_DIR)).filePath(relative);
}

struct RunResult {
    bool still_running = false; // alive when stopped after the wait
    QString output;             // standard output and error together
};

// Starts `program` with an isolated HOME and no desktop bus, lets it run for `wait_ms`, then
// stops it.
RunResult run_for(const QString &program, const QString &home, int wait_ms) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home);
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {});
    RunResult result;
    if (!process.waitForStarted(10000))
        return result;
    result.still_running = !process.waitForFinished(wait_ms);
    if (result.still_running) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// Lines that tell the program did not find its languages.
bool reports_missing_languages(const QString &output) {
    return output.contains("Languages folder not found") ||
           output.contains("Language file not found") ||
           output.contains("Error loading language files");
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

private slots:
    void desktop_entry_is_valid();
    void metainfo_is_valid();
    void desktop_entry_opens_files_of_the_supported_types();
    void prefix_install_starts_and_finds_its_files();
};

void TestInstall::desktop_entry_is_valid() {
    const QString tool = QStandardPaths::findExecutable("desktop-file-validate");
    if (tool.isEmpty())
        QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, {source_file("data/" + app_id + ".desktop")});
    QVERIFY(process.waitForFinished(30000));
    const QByteArray output = process.readAll();
    QVERIFY2(process.exitCode() == 0, output.constData());
    // Warnings do not fail the tool; they should not be there either.
    QVERIFY2(output.trimmed().isEmpty(), output.constData());
}

void TestInstall::metainfo_is_valid() {
    const QString tool = QStandardPaths::findExecutable("appstreamcli");
    if (tool.isEmpty())
        QSKIP("appstreamcli is not installed (Debian package appstream)");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The file is made from its template at configure time, with the project's version.
    const QString metainfo =
        QDir(QStringLiteral(NUVRA_BUILD_DIR)).filePath("data/" + app_id + ".metainfo.xml");
    process.start(tool, {"validate", "--no-net", metainfo});
    QVERIFY(process.waitForFinished(60000));
    const QByteArray output = process.readAll();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             output.constData());
    QVERIFY(nuvra::test::read_file(metainfo).contains("<release version=\"" NUVRA_VERSION "\""));
}

void TestInstall::desktop_entry_opens_files_of_the_supported_types() {
    QFile file(source_file("data/" + app_id + ".desktop"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> entry;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            entry.insert(line.left(equals), line.mid(equals + 1));
    }
    // Several files selected in a file manager go to one start, in the order given.
    QCOMPARE(entry.value("Exec"), QString("nuvra-media-player %F"));
    QCOMPARE(entry.value("Icon"), app_id);
    const QStringList types = entry.value("MimeType").split(';', Qt::SkipEmptyParts);
    for (const char *type :
         {"audio/mpeg", "audio/flac", "audio/ogg", "audio/x-wav", "video/mp4", "video/x-matroska",
          "video/webm", "video/x-msvideo", "video/quicktime", "video/ogg", "video/mp2t",
          "audio/x-mpegurl", "audio/mpegurl", "audio/x-scpls"})
        QVERIFY2(types.contains(QLatin1String(type)), type);
    // A subtitle file is not something the player opens on its own.
    for (const QString &type : types)
        QVERIFY2(type.startsWith("audio/") || type.startsWith("video/") ||
                     type.startsWith("application/"),
                 qPrintable(type));
    QVERIFY(!types.contains("application/x-subrip"));
}

void TestInstall::prefix_install_starts_and_finds_its_files() {
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(NUVRA_CMAKE_COMMAND),
                  {"--install", QStringLiteral(NUVRA_BUILD_DIR), "--prefix", prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());

    // bin/ holds a link; the program and its data share one private folder.
    const QString link = prefix.filePath("bin/nuvra-media-player");
    QVERIFY(QFileInfo(link).isSymLink());
    const QFileInfo program(QFileInfo(link).canonicalFilePath());
    QVERIFY(program.isExecutable());
    QVERIFY(program.canonicalFilePath().startsWith(QDir(prefix.path()).canonicalPath()));
    QCOMPARE(program.dir().dirName(), QString("nuvra-media-player"));
    const QDir private_folder = program.dir();
    for (const char *name :
         {"languages/en.json", "languages/ar.json", "images/play.png", "icon.ico", "icon.png"})
        QVERIFY2(QFileInfo::exists(private_folder.filePath(name)), name);

    const QDir share(prefix.filePath("share"));
    for (const QString &name :
         {"applications/" + app_id + ".desktop", "metainfo/" + app_id + ".metainfo.xml",
          "icons/hicolor/scalable/apps/" + app_id + ".svg",
          "icons/hicolor/48x48/apps/" + app_id + ".png",
          "icons/hicolor/256x256/apps/" + app_id + ".png"})
        QVERIFY2(QFileInfo::exists(share.filePath(name)), qPrintable(name));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath("Documents"));

    // Started through the link, it runs until stopped and finds its languages.
    const RunResult installed = run_for(link, home.path(), 2000);
    QVERIFY2(installed.still_running, qPrintable(installed.output));
    QVERIFY2(!reports_missing_languages(installed.output), qPrintable(installed.output));

    // The same program alone, away from its data, does report it: the check above can fail.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString lone = elsewhere.filePath("nuvra-media-player");
    QVERIFY(QFile::copy(program.filePath(), lone));
    const RunResult alone = run_for(lone, home.path(), 2000);
    QVERIFY2(reports_missing_languages(alone.output), qPrintable(alone.output));
}

NUVRA_TEST_MAIN(TestInstall)
#include "tst_install.moc"
