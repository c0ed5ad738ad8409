// Kills the playing player with SIGKILL at random moments while it stores positions and settings,
// many times over: after every kill both files must read back whole, holding what was there
// before or what was written last, never a torn mix.

#include "storage/app_settings.h"
#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"
#include "storage/settings_keys.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QThread>

namespace {

constexpr int kKills = 20;
constexpr int kSeededPositions = 300;

QString seeded_path(int i) {
    return QString("/seed/film \"%1\" é.mkv").arg(i);
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void kills_never_tear_the_stored_files();
};

void TestCrashSafety::kills_never_tear_the_stored_files() {
    nuvra::test::home().wipe();
    {
        AppSettings settings;
        settings.save_setting(settings_keys::language, "German");
        settings.save_setting(settings_keys::theme, "Light");
        settings.save_setting(settings_keys::volume, 77);
        settings.save_setting(settings_keys::prevent_sleep, false);
        settings.save_setting(settings_keys::subtitle_text_color, "#12ab34");
    }
    {
        PlaybackPositionManager positions;
        for (int i = 0; i < kSeededPositions; ++i)
            positions.set_position(seeded_path(i), 4000 + i);
    }
    const QString media = nuvra::test::data_file("long.ogg");
    const QString media_key = PlaybackPositionManager::normalize_path(media);
    const QString child_path =
        QDir(QCoreApplication::applicationDirPath()).filePath("nuvra_save_loop_child");
    QVERIFY(QFile::exists(child_path));

    QSet<qint64> positions_seen;
    QSet<int> volumes_seen;
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess child;
        child.setProgram(child_path);
        child.setArguments({media});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));

        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("ready") && waited.elapsed() < 60000 &&
               child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        QVERIFY2(out.contains("ready"), "the player never started storing");
        QThread::msleep(QRandomGenerator::global()->bounded(250));
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        // The positions file: valid JSON, every seeded entry intact, the playing file's entry
        // absent or one of the values the player wrote.
        QFile positions_file(FileManager::get_positions_path());
        QVERIFY(positions_file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(positions_file.readAll(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError,
                 qPrintable(QString("kill %1: %2").arg(kill).arg(error.errorString())));
        const QJsonObject object = document.object();
        for (int i = 0; i < kSeededPositions; ++i)
            QCOMPARE(object.value(seeded_path(i)).toInteger(-1), 4000 + i);
        if (object.contains(media_key)) {
            const qint64 position = object.value(media_key).toInteger(-1);
            QVERIFY2(position >= 3000 && position < 10000, qPrintable(QString::number(position)));
            positions_seen.insert(position);
        }

        // The settings file: Qt reads it without error and every seeded value is still there.
        QSettings settings(FileManager::get_settings_path(), QSettings::IniFormat);
        QCOMPARE(settings.status(), QSettings::NoError);
        QCOMPARE(settings.value(settings_keys::language).toString(), QString("German"));
        QCOMPARE(settings.value(settings_keys::theme).toString(), QString("Light"));
        QCOMPARE(settings.value(settings_keys::subtitle_text_color).toString(), QString("#12ab34"));
        bool is_number = false;
        const int volume = settings.value(settings_keys::volume).toInt(&is_number);
        QVERIFY(is_number && volume >= 0 && volume <= 100);
        volumes_seen.insert(volume);
    }

    // The kills landed while the player was writing: the files changed between kills.
    QVERIFY2(positions_seen.size() > 1, "the positions file never changed");
    QVERIFY2(volumes_seen.size() > 1, "the settings file never changed");

    // The player's own readers take what is left.
    PlaybackPositionManager positions;
    QCOMPARE(positions.get_position(seeded_path(kSeededPositions - 1)),
             qint64(4000 + kSeededPositions - 1));
    QCOMPARE(AppSettings().load_setting(settings_keys::theme).toString(), QString("Light"));
}

NUVRA_TEST_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
