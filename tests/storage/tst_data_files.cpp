// The data files under the conditions that cost users their data: a full disk, two windows on one
// data folder, a damaged choices file.

#include "media/folder_playlist.h"
#include "storage/app_settings.h"
#include "storage/data_file.h"
#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"
#include "storage/recent_files.h"
#include "storage/settings_keys.h"
#include "storage/track_choice_store.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSettings>

using nuvra::test::home;
using nuvra::test::read_file;
using nuvra::test::write_file;

namespace {

// A media file that exists: choices of missing files are pruned when read.
QString media(const QString &name) {
    const QString path = QDir(home().path()).filePath(name);
    if (!QFileInfo::exists(path))
        write_file(path, "media");
    return path;
}

bool run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A small tmpfs mounted on the data folder for the life of the object.
class SmallFilesystem {
public:
    explicit SmallFilesystem(const QString &folder) : folder_(folder) {
        mounted_ = QDir().mkpath(folder) &&
                   run("mount", {"-t", "tmpfs", "-o", "size=256k", "nuvra-test", folder});
    }
    ~SmallFilesystem() {
        if (mounted_)
            run("umount", {"-l", folder_});
    }
    bool mounted() const { return mounted_; }
    // Writes a file until the filesystem has no room left.
    bool fill() const {
        QFile file(QDir(folder_).filePath("filler"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (file.write(block) == block.size()) {
        }
        // The last few bytes of a block too.
        while (file.write("x", 1) == 1) {
        }
        return true;
    }
    void free() const { QFile::remove(QDir(folder_).filePath("filler")); }

private:
    QString folder_;
    bool mounted_ = false;
};

QByteArray choices_json(int count) {
    QJsonObject object;
    for (int i = 0; i < count; ++i)
        object.insert(media(QString("film %1.mkv").arg(i)),
                      QJsonObject{{"subtitle", QString("track:%1").arg(i % 3)},
                                  {"subtitle_delay_ms", 100 * i}});
    return QJsonDocument(object).toJson();
}

} // namespace

class TestDataFiles : public QObject {
    Q_OBJECT

private slots:
    void init() {
        home().wipe();
        nuvra::SaveProblems::instance().clear();
    }
    void cleanup() { nuvra::set_file_writer_for_tests({}); }

    // Every data file keeps its old bytes when the disk is full, and the failure names the folder.
    void full_disk_keeps_every_file() {
        if (!nuvra::test::running_as_root())
            QSKIP("mounting a small tmpfs needs root (CI runs as root)");
        const QString folder = FileManager::get_app_data_path();
        SmallFilesystem filesystem(folder);
        if (!filesystem.mounted())
            QSKIP("mount -t tmpfs failed here");

        const QString film = media("film.mkv");
        const QString playlist = QDir(folder).filePath("saved.m3u");
        PlaybackPositionManager positions;
        for (int i = 1; i <= 5; ++i)
            positions.set_position(QString("/m/%1.mp4").arg(i), 10000 * i);
        TrackChoiceStore choices;
        choices.set_choice(film, {"track:2", 0, 0});
        choices.flush();
        AppSettings settings;
        settings.save_setting(settings_keys::volume, 40);
        QVERIFY(settings.sync());
        QVERIFY(nuvra::save_playlist_file(playlist, {"/m/1.mp4", "/m/2.mp4"}));

        const QStringList files = {FileManager::get_positions_path(),
                                   TrackChoiceStore::default_path(), settings.settings_file(),
                                   playlist};
        QList<QByteArray> before;
        for (const QString &file : files) {
            before.append(read_file(file));
            QVERIFY2(!before.last().isEmpty(), qPrintable(file));
        }
        QVERIFY(!nuvra::SaveProblems::instance().has_failed());

        QVERIFY(filesystem.fill());
        positions.set_position("/m/1.mp4", 99000);
        choices.set_choice(film, {"track:1", 0, 0});
        choices.flush();
        settings.save_setting(settings_keys::volume, 80);
        const bool settings_saved = settings.sync();
        QString error;
        const bool playlist_saved = nuvra::save_playlist_file(playlist, {"/m/3.mp4"}, &error);

        for (qsizetype i = 0; i < files.size(); ++i)
            QVERIFY2(read_file(files[i]) == before[i], qPrintable(files[i] + " changed"));
        QVERIFY(!settings_saved);
        QVERIFY(!playlist_saved);
        QVERIFY(!error.isEmpty());
        QVERIFY(nuvra::SaveProblems::instance().has_failed());
        QCOMPARE(nuvra::SaveProblems::instance().folder(), QDir::toNativeSeparators(folder));
        // What this run changed is still in use, and the next save once there is room has it.
        QCOMPARE(positions.get_position("/m/1.mp4"), qint64(99000));
        filesystem.free();
        positions.set_position("/m/2.mp4", 21000);
        const PositionMap stored = positions.load_positions();
        QCOMPARE(stored.value("/m/1.mp4"), qint64(99000));
        QCOMPARE(stored.value("/m/2.mp4"), qint64(21000));
        QCOMPARE(stored.size(), 5);
    }

    // Where the disk cannot be made full, a write that fails by the seam: the same promise.
    void failed_write_is_reported_once_and_retried() {
        PlaybackPositionManager positions;
        positions.set_position("/m/a.mp4", 5000);
        const QByteArray before = read_file(FileManager::get_positions_path());
        int attempts = 0;
        nuvra::set_file_writer_for_tests([&](const QString &, const QByteArray &, QString *error) {
            ++attempts;
            *error = "No space left on device";
            return false;
        });
        int announced = 0;
        const QMetaObject::Connection connection =
            QObject::connect(&nuvra::SaveProblems::instance(), &nuvra::SaveProblems::first_failure,
                             [&] { ++announced; });
        positions.set_position("/m/b.mp4", 6000);
        positions.set_position("/m/a.mp4", 7000);
        QObject::disconnect(connection);
        QCOMPARE(attempts, 2);
        QCOMPARE(announced, 1);
        QCOMPARE(read_file(FileManager::get_positions_path()), before);

        nuvra::set_file_writer_for_tests({});
        positions.set_position("/m/c.mp4", 8000);
        const PositionMap stored = positions.load_positions();
        QCOMPARE(stored.value("/m/a.mp4"), qint64(7000));
        QCOMPARE(stored.value("/m/b.mp4"), qint64(6000));
        QCOMPARE(stored.value("/m/c.mp4"), qint64(8000));
    }

    // A folder where a data file should be (a read-only folder does the same to anyone but root):
    // the save fails, is reported naming the data folder, and the value still holds for the
    // session.
    void folder_in_place_of_a_file_is_reported_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("positions") << "playback_positions.json";
        QTest::newRow("track choices") << "track_choices.json";
        QTest::newRow("settings") << "settings.ini";
    }
    void folder_in_place_of_a_file_is_reported() {
        QFETCH(QString, file);
        const QString folder = FileManager::get_app_data_path();
        QVERIFY(QDir(folder).mkpath(file + "/inside"));
        const QString film = media("film.mkv");
        if (file == "settings.ini") {
            AppSettings settings;
            settings.save_setting(settings_keys::volume, 30);
            QVERIFY(!settings.sync());
            QCOMPARE(settings.load_setting(settings_keys::volume).toInt(), 30);
        } else if (file == "track_choices.json") {
            TrackChoiceStore store;
            store.set_choice(film, {"off", 0, 0});
            store.flush();
            QCOMPARE(store.choice(film).subtitle, QString("off"));
        } else {
            PlaybackPositionManager positions;
            positions.set_position(film, 9000);
            QCOMPARE(positions.get_position(film), qint64(9000));
        }
        QVERIFY(nuvra::SaveProblems::instance().has_failed());
        QCOMPARE(nuvra::SaveProblems::instance().folder(), QDir::toNativeSeparators(folder));
        QVERIFY(QFileInfo(QDir(folder).filePath(file + "/inside")).isDir());
    }

    // Two windows' stores on one folder, writing in turn: each keeps the other's entries, and an
    // entry one of them removed stays removed.
    void two_positions_stores_merge() {
        PlaybackPositionManager first;
        PlaybackPositionManager second;
        first.set_position("/m/a.mp4", 5000);
        second.set_position("/m/b.mp4", 6000);
        first.set_position("/m/c.mp4", 7000);
        second.set_position("/m/a.mp4", 1000); // within the first seconds: removed
        first.set_position("/m/d.mp4", 8000);
        const PositionMap stored = PlaybackPositionManager().load_positions();
        QCOMPARE(stored.value("/m/b.mp4"), qint64(6000));
        QCOMPARE(stored.value("/m/c.mp4"), qint64(7000));
        QCOMPARE(stored.value("/m/d.mp4"), qint64(8000));
        QVERIFY(!stored.contains("/m/a.mp4"));
        QCOMPARE(stored.size(), 3);
        // The window that wrote last knows the other's entries too.
        QCOMPARE(first.get_position("/m/b.mp4"), qint64(6000));
        // A change by the other window that leaves the file as long as it was is still seen.
        second.set_position("/m/b.mp4", 6500);
        first.set_position("/m/c.mp4", 7100);
        QCOMPARE(PlaybackPositionManager().get_position("/m/b.mp4"), qint64(6500));

        // A lock held and never given up (a window hung while writing) is waited for briefly,
        // and the write goes ahead without it.
        QLockFile stuck(FileManager::get_positions_path() + ".merge.lock");
        QVERIFY(stuck.tryLock(0));
        second.set_position("/m/e.mp4", 9000);
        QCOMPARE(PlaybackPositionManager().get_position("/m/e.mp4"), qint64(9000));
    }

    void two_choice_stores_merge() {
        const QString a = media("a.mkv"), b = media("b.mkv"), c = media("c.mkv");
        TrackChoiceStore first(TrackChoiceStore::default_path(), 0);
        first.set_choice(a, {"track:1", 0, 0});
        first.set_choice(c, {"off", 0, 0});
        first.flush();
        TrackChoiceStore second(TrackChoiceStore::default_path(), 0);
        second.set_choice(b, {"", 0, 250});
        second.set_choice(c, {}); // back to the default: removed
        first.set_choice(a, {"track:2", 0, 0});
        first.flush();
        second.flush();
        TrackChoiceStore reader;
        QCOMPARE(reader.choice(a).subtitle, QString("track:2"));
        QCOMPARE(reader.choice(b).audio_delay_ms, qint64(250));
        QVERIFY(reader.choice(c).is_default());
    }

    // The recent list of another window (another process, so another in-memory copy of the
    // settings file: written here as that process writes it) survives this window's next file.
    void recent_list_merges_with_another_window() {
        const QString mine_1 = media("mine 1.mkv"), mine_2 = media("mine 2.mkv");
        const QString theirs = media("theirs.mkv");
        AppSettings settings;
        const auto add = [&](const QString &path) {
            settings.update_setting(settings_keys::recent_files, [&](const QVariant &stored) {
                return recent_files::with_added(recent_files::from_stored(stored), path);
            });
        };
        add(mine_1);
        QVERIFY(settings.sync());
        // The other window writes the whole file, with its list, through a file renamed over it.
        const QString other = settings.settings_file() + ".other";
        QVERIFY(QFile::copy(settings.settings_file(), other));
        {
            QSettings written(other, QSettings::IniFormat);
            written.setValue(settings_keys::recent_files, QStringList{theirs, mine_1});
        }
        QVERIFY(QFile::remove(settings.settings_file()));
        QVERIFY(QFile::rename(other, settings.settings_file()));
        add(mine_2);
        QCOMPARE(AppSettings().load_setting(settings_keys::recent_files).toStringList(),
                 (QStringList{mine_2, theirs, mine_1}));
    }

    // A choices file cut short (a crash of an older build, a full disk) is kept aside before the
    // next write replaces it, as the positions file is.
    void cut_choices_file_kept_as_backup() {
        const QByteArray whole = choices_json(50);
        const QByteArray cut = whole.left(whole.size() * 2 / 3);
        const QString path = TrackChoiceStore::default_path();
        QVERIFY(write_file(path, cut));
        QVERIFY(write_file(path + ".bak", "an older copy"));
        {
            TrackChoiceStore store;
            store.set_choice(media("new.mkv"), {"track:1", 0, 0});
        }
        QCOMPARE(read_file(path + ".bak"), cut);
        QVERIFY(QJsonDocument::fromJson(read_file(path)).isObject());

        // A whole file is not copied.
        QVERIFY(write_file(path, whole));
        QVERIFY(QFile::remove(path + ".bak"));
        TrackChoiceStore().set_choice(media("other.mkv"), {"off", 0, 0});
        QVERIFY(!QFileInfo::exists(path + ".bak"));
    }
};

NUVRA_TEST_MAIN(TestDataFiles)
#include "tst_data_files.moc"
