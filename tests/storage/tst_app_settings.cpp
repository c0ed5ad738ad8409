/*
 * Runs AppSettings and FileManager against real files in a test home folder. Some tests write the
 * settings file by hand and check what a store makes of it; others write through stores and check
 * the file, or what the next store reads. The stores of one process share Qt's in-memory copy of
 * the file, so a test that needs the disk read calls force_reread first, and inner blocks close
 * stores before the file is inspected. Other tests cover resetting with several stores open,
 * deletions that fail, and a data folder that cannot be created.
 */
#include "storage/app_settings.h"
#include "storage/file_manager.h"
#include "storage/settings_keys.h"

#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using nuvra::test::home;

namespace {

QString documents_path() {
    return QDir(home().path()).filePath("Documents");
}

// A file that cannot be opened gives the same empty array as an empty file. A check that some text
// is absent would then pass for the wrong reason, so callers first check for text that must be
// present.
QByteArray read_file(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Qt shares one copy of a settings file within the process and reads the file again only when
// its size or modification time changed. Giving the file a time of its own makes the next store
// read what is on disk, as a new run of the player would.
void force_reread(const QString &path) {
    // Counts on over the whole run, so two calls never set the same time: the first gives
    // 00:00:01, the second 00:00:02, whichever test or row makes them.
    static int tick = 0;
    QFile file(path);
    // ReadWrite keeps the content, while WriteOnly alone would truncate it. A failing QVERIFY in a
    // helper returns from the helper only: the test is marked as failed, but its caller goes on.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(++tick),
                             QFileDevice::FileModificationTime));
}

void write_settings_file(const QByteArray &ini) {
    QFile file(FileManager::get_settings_path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ini);
    // Closing writes out the buffered bytes. It has to come before force_reread, or the late write
    // would replace the time set there.
    file.close();
    force_reread(file.fileName());
}

// Built from the same key table the stores use, so a changed default is followed here without
// notice. The rows that spell out a fallback, such as 50 for volume, are what pin actual values.
SettingsMap default_settings() {
    SettingsMap defaults;
    for (const settings_keys::Entry &entry : settings_keys::full_set())
        defaults.insert(entry.key, entry.default_value);
    return defaults;
}

// QVariant's == converts between numeric types; a stored value must also have the right type.
void compare_settings(const SettingsMap &actual, const SettingsMap &expected) {
    // With the key lists equal, the loop over the expected entries leaves no extra key in the
    // actual map unnoticed.
    QCOMPARE(actual.keys(), expected.keys());
    for (const SettingsMap::Entry &entry : expected) {
        const QVariant value = actual.value(entry.first);
        QVERIFY2(value.typeId() == entry.second.typeId() && value == entry.second,
                 qPrintable(QString("%1: %2 (%3) instead of %4 (%5)")
                                .arg(entry.first, value.toString(), value.typeName(),
                                     entry.second.toString(), entry.second.typeName())));
    }
}

} // namespace

// Qt Test runs the private slots as tests, takes the rows of a test from the slot of the same name
// ending in _data, and calls init before each row.
class TestAppSettings : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // A row of unusable_data_folder leaves a plain file where the Documents folder belongs. It
        // is removed before the home is wiped.
        if (QFileInfo(documents_path()).isFile())
            QFile::remove(documents_path());
        home().wipe();
    }

    void first_query_creates_data_folder_data() {
        QTest::addColumn<bool>("documents_exists");
        QTest::newRow("documents present") << true;
        QTest::newRow("documents missing") << false;
    }

    void first_query_creates_data_folder() {
        QFETCH(bool, documents_exists);
        // Without Documents the store has two levels of folders to create, not one.
        if (!documents_exists)
            QVERIFY(QDir(documents_path()).removeRecursively());

        // The folder is checked before this test asks FileManager for a path, so building the
        // store must be enough to create it.
        AppSettings settings;
        QVERIFY(QFileInfo(home().data_folder()).isDir());
        QVERIFY(settings.is_persistent());
        const QDir data(home().data_folder());
        QCOMPARE(FileManager::get_app_data_path(), data.path());
        QCOMPARE(FileManager::get_settings_path(), data.filePath("settings.ini"));
        QCOMPARE(FileManager::get_positions_path(), data.filePath("playback_positions.json"));
        // The literal number catches a key added to or dropped from the table, which the next
        // comparison cannot, since both of its sides follow the table.
        QCOMPARE(settings.get_all_settings().size(), 24);
        compare_settings(settings.get_all_settings(), default_settings());
    }

    // Each row gives the raw text after the equals sign and the value get_all_settings must return
    // for that key, in the key's own type.
    void typed_reading_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("integer") << "volume" << QByteArray("75") << QVariant(75);
        // The whole text has to parse: 75abc gives the default 50, not the leading 75.
        QTest::newRow("integer with letters") << "volume" << QByteArray("75abc") << QVariant(50);
        QTest::newRow("integer as fraction")
            << "subtitle_font_size" << QByteArray("20.5") << QVariant(20);
        QTest::newRow("integer empty") << "subtitle_bg_opacity" << QByteArray("") << QVariant(100);
        QTest::newRow("real") << "playback_speed" << QByteArray("1.5") << QVariant(1.5);
        QTest::newRow("real with letters")
            << "playback_speed" << QByteArray("fast") << QVariant(1.0);
        QTest::newRow("boolean word, mixed case")
            << "auto_fullscreen" << QByteArray("TrUe") << QVariant(true);
        QTest::newRow("boolean false word")
            << "auto_subtitles" << QByteArray("FALSE") << QVariant(false);
        // Text other than the two boolean words counts as true when it is not empty. So "yes" and
        // even "0" give true, and the empty text two rows down gives false.
        QTest::newRow("boolean other text") << "auto_repeat" << QByteArray("yes") << QVariant(true);
        QTest::newRow("boolean zero text") << "auto_repeat" << QByteArray("0") << QVariant(true);
        QTest::newRow("boolean empty text") << "prevent_sleep" << QByteArray("") << QVariant(false);
        QTest::newRow("text") << "language" << QByteArray("Arabic") << QVariant("Arabic");
        // The key's type decides here. load_setting, which knows no type for the key, turns the
        // same word into a boolean.
        QTest::newRow("text that reads as a boolean")
            << "theme" << QByteArray("true") << QVariant("true");
        // The quotes matter: QSettings splits an unquoted value at its commas and returns a list.
        QTest::newRow("text with a comma")
            << "last_media_file" << QByteArray("\"/m/a, b.mp4\"") << QVariant("/m/a, b.mp4");
        QTest::newRow("lower-case colour")
            << "subtitle_text_color" << QByteArray("#ffcc00") << QVariant("#ffcc00");
        QTest::newRow("byte array")
            << "window_geometry" << QByteArray("@ByteArray(geo)") << QVariant(QByteArray("geo"));
        // QSettings writes an invalid QVariant this way. The key is present in the file, yet the
        // default is used.
        QTest::newRow("no value") << "volume" << QByteArray("@Invalid()") << QVariant(50);
    }

    void typed_reading() {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, expected);

        write_settings_file("[General]\n" + key.toUtf8() + "=" + stored + "\n");
        // Only one key is in the file, so the expected map is the defaults with that entry
        // replaced. This also shows that an odd value in one key leaves the others alone.
        SettingsMap expected_all = default_settings();
        expected_all.insert(key, expected);
        compare_settings(AppSettings().get_all_settings(), expected_all);
    }

    // Unlike get_all_settings, load_setting does not convert by key: the words true and false
    // become booleans in any letter case, and other text comes back as stored. The default stands
    // in only for an absent key.
    void load_setting_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("default_value");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("upper-case true under a text key")
            << QByteArray("language=TRUE") << "language" << QVariant() << QVariant(true);
        QTest::newRow("mixed-case false under an unknown key")
            << QByteArray("anything=fAlSe") << "anything" << QVariant() << QVariant(false);
        QTest::newRow("other text as stored")
            << QByteArray("theme=Dark") << "theme" << QVariant("Light") << QVariant("Dark");
        QTest::newRow("number stays text")
            << QByteArray("volume=70") << "volume" << QVariant(50) << QVariant("70");
        QTest::newRow("absent with default")
            << QByteArray() << "volume" << QVariant(42) << QVariant(42);
        QTest::newRow("absent without default")
            << QByteArray() << "volume" << QVariant() << QVariant();
        // In the file a list of one entry looks like plain text, so it comes back as a string.
        // Code that reads recent_files must accept both forms.
        QTest::newRow("list of one entry") << QByteArray("recent_files=/m/a.mp4") << "recent_files"
                                           << QVariant(QStringList()) << QVariant("/m/a.mp4");
        // QSettings stores an empty list as @Invalid(). The key exists, so the default list is not
        // used and the result is an invalid QVariant.
        QTest::newRow("empty list") << QByteArray("recent_files=@Invalid()") << "recent_files"
                                    << QVariant(QStringList()) << QVariant();
        QTest::newRow("list of two entries")
            << QByteArray("recent_files=/m/a.mp4, /m/b.mp4") << "recent_files"
            << QVariant(QStringList()) << QVariant(QStringList{"/m/a.mp4", "/m/b.mp4"});
    }

    void load_setting() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, key);
        QFETCH(QVariant, default_value);
        QFETCH(QVariant, expected);

        write_settings_file("[General]\n" + ini + "\n");
        const QVariant value = AppSettings().load_setting(key, default_value);
        // The type is compared first, because QVariant's == would let an integer equal a real of
        // the same value.
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }

    void values_survive_the_file() {
        SettingsMap changed = default_settings();
        changed.insert("language", "Arabic");
        changed.insert("volume", 80);
        changed.insert("playback_speed", 1.5);
        changed.insert("auto_repeat", true);
        changed.insert("auto_subtitles", false);
        // Backslash, semicolon, equals sign, comma, quotes and a non-ASCII letter all need
        // escaping or quoting to come back unchanged from an ini file.
        changed.insert("last_media_file", QString::fromUtf8("C:\\Média\\a; b=c, d \"e\".mp4"));
        // The length is given because the second byte is NUL: 3 bytes plus the 9 of " geometry"
        // make 12. Without it the array would end after one byte.
        changed.insert("window_geometry", QByteArray("\x01\x00\xff geometry", 12));
        const QStringList recent{"/m/a.mp4", "/m/b, c.mp4"};
        {
            AppSettings reader; // opened first: sees the writes of another store at once
            AppSettings writer;
            writer.save_all_settings(changed);
            // Saved on its own, as recent_files is not among the keys get_all_settings returns;
            // the comparison below would fail if it were.
            writer.save_setting(settings_keys::recent_files, recent);
            compare_settings(reader.get_all_settings(), changed);
        }

        const QString path = FileManager::get_settings_path();
        const QByteArray ini = read_file(path);
        QVERIFY(ini.startsWith("[General]\n"));
        // The line breaks on both sides make each match a whole line, so volume=800 would not pass
        // for volume=80. The section header guarantees a break before the first key.
        for (const char *line : {"\nvolume=80\n", "\nauto_repeat=true\n", "\nplayback_speed=1.5\n",
                                 "\nlanguage=Arabic\n"})
            QVERIFY2(ini.contains(line), line);

        // Without this, the new store could be served from the shared copy and the file's content
        // would go untested.
        force_reread(path);
        AppSettings fresh;
        compare_settings(fresh.get_all_settings(), changed);
        QCOMPARE(fresh.load_setting(settings_keys::recent_files), QVariant(recent));
    }

    void cleanup_removes_obsolete_keys() {
        {
            AppSettings settings;
            settings.save_all_settings(default_settings()); // includes playlist_visible
            settings.save_setting(settings_keys::playlist_position, 3);
            settings.save_setting(settings_keys::equalizer_enabled, true);
            settings.save_setting(settings_keys::volume, 65);
            settings.cleanup_old_settings();
            // No default is passed, so an invalid result means the key is gone and not that a
            // default stood in.
            for (const char *key : settings_keys::obsolete)
                QVERIFY2(!settings.load_setting(key).isValid(), key);
            settings.cleanup_old_settings(); // nothing left to remove
        }
        const QByteArray ini = read_file(FileManager::get_settings_path());
        // Shows that the file was written and that an ordinary key survived, which gives the
        // absence checks below their meaning.
        QVERIFY(ini.contains("volume=65"));
        for (const char *key : settings_keys::obsolete)
            QVERIFY2(!ini.contains(key), key);
    }

    // Three kinds of store must see the defaults after a reset: one opened before it, the one that
    // performs it, and one opened afterwards.
    void reset_clears_every_store() {
        const QString settings_path = FileManager::get_settings_path();
        const QString positions_path = FileManager::get_positions_path();
        {
            AppSettings older;
            older.save_setting(settings_keys::volume, 10);
            older.save_window_state("geometry", "state");
            {
                AppSettings flush; // a store closing writes the shared copy to the file
            }
            QVERIFY(QFileInfo::exists(settings_path));
            QFile positions(positions_path);
            QVERIFY(positions.open(QIODevice::WriteOnly));
            positions.write("{}");
            positions.close();

            AppSettings resetting;
            resetting.save_setting(settings_keys::theme, "Light"); // not yet in the file
            QVERIFY(resetting.reset_to_defaults());
            QVERIFY(!QFileInfo::exists(settings_path));
            QVERIFY(!QFileInfo::exists(positions_path));

            compare_settings(older.get_all_settings(), default_settings());
            compare_settings(resetting.get_all_settings(), default_settings());
            compare_settings(AppSettings().get_all_settings(), default_settings());
            // The extra parentheses keep the preprocessor from splitting the macro argument at the
            // comma between the template arguments.
            QCOMPARE(older.load_window_state(), (QPair<QByteArray, QByteArray>()));
        }
        // Checked only after the block, because older and resetting write their pending changes
        // when they close.
        QVERIFY2(!QFileInfo::exists(settings_path), "a pending write came back after the reset");

        {
            AppSettings settings;
            settings.save_setting(settings_keys::volume, 33);
        }
        const QByteArray ini = read_file(settings_path);
        QVERIFY(ini.contains("volume=33"));
        // The theme saved before the reset must not return with the first write after it.
        QVERIFY(!ini.contains("theme"));
    }

    void reset_reports_failure_data() {
        QTest::addColumn<bool>("settings_blocked");
        QTest::newRow("settings file cannot be deleted") << true;
        QTest::newRow("positions file cannot be deleted") << false;
    }

    void reset_reports_failure() {
        QFETCH(bool, settings_blocked);
        {
            AppSettings writer;
            writer.save_setting(settings_keys::volume, 10);
        }
        // A folder with something in it stands where the file should be deleted.
        const QString blocked =
            settings_blocked ? FileManager::get_settings_path() : FileManager::get_positions_path();
        // mkpath cannot create a folder where a file stands, so the settings file written above
        // goes first.
        if (settings_blocked)
            QVERIFY(QFile::remove(blocked));
        QVERIFY(QDir().mkpath(QDir(blocked).filePath("inside")));

        AppSettings settings;
        QVERIFY(!settings.reset_to_defaults());
        QVERIFY(QFileInfo(blocked).isDir());
        // A positions file that cannot be deleted must not keep the settings from being reset:
        // their file is gone, and volume is back from 10 to 50.
        if (!settings_blocked) {
            QVERIFY(!QFileInfo::exists(FileManager::get_settings_path()));
            QCOMPARE(AppSettings().get_all_settings().value(settings_keys::volume), QVariant(50));
        }
    }

    void window_state_round_trip() {
        // Both arrays contain NUL bytes, so their lengths are explicit. Otherwise geometry would
        // be cut to 4 bytes and state would be empty.
        const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03\x00\x00", 8);
        const QByteArray state("\x00\x00\x00\xff", 4);
        {
            AppSettings settings;
            QCOMPARE(settings.load_window_state(), (QPair<QByteArray, QByteArray>()));
            settings.save_window_state(geometry, state);
        }
        force_reread(FileManager::get_settings_path());
        QCOMPARE(AppSettings().load_window_state(), qMakePair(geometry, state));

        // This replaces the whole file, so the state saved above is gone. The missing half must
        // come back empty without costing the other half.
        write_settings_file("[General]\nwindow_geometry=@ByteArray(only geometry)\n");
        QCOMPARE(AppSettings().load_window_state(),
                 qMakePair(QByteArray("only geometry"), QByteArray()));
    }

    void unusable_data_folder_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("file in place of the data folder") << "Documents/NuvraMediaPlayer";
        QTest::newRow("file in place of Documents") << "Documents";
    }

    // With a plain file blocking the folder, settings live in memory: they outlast the store that
    // saved them, can be reset, and the notice is printed once.
    void unusable_data_folder() {
#ifndef Q_OS_UNIX
        QSKIP("standard output is captured through POSIX descriptors");
#else
        QFETCH(QString, obstacle);
        FileManager::get_app_data_path(); // a healthy query re-arms the notice
        const QString obstacle_path = QDir(home().path()).filePath(obstacle);
        QVERIFY(QDir(obstacle_path).removeRecursively());
        QFile file(obstacle_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // Nothing is verified until the capture is finished, since Qt Test prints failures to
        // standard output too. Results are kept in locals and checked afterwards.
        nuvra::test::StdoutCapture capture;
        bool persistent = true;
        {
            AppSettings writer;
            persistent = writer.is_persistent();
            writer.reset_to_defaults(); // empties what an earlier row kept in memory
            writer.save_setting(settings_keys::volume, 30);
            writer.save_window_state("geometry", "state");
        }
        AppSettings reader; // no store was left open in between
        const SettingsMap values = reader.get_all_settings();
        const QPair<QByteArray, QByteArray> window = reader.load_window_state();
        // One more query while the folder is blocked; it must not print a second notice.
        FileManager::get_positions_path();
        const bool reset = reader.reset_to_defaults();
        const QVariant volume_after_reset = AppSettings().get_all_settings().value("volume");
        const QByteArray output = capture.finish();

        QVERIFY(!persistent);
        // A single line has to cover all three stores, the path query and both resets.
        QCOMPARE(output.count('\n'), 1);
        QVERIFY2(output.startsWith("Error creating data folder: ") && output.contains("memory"),
                 output.constData());
        QCOMPARE(values.value(settings_keys::volume), QVariant(30));
        QCOMPARE(window, qMakePair(QByteArray("geometry"), QByteArray("state")));
        // With no file to delete, the reset counts as a success, unlike in reset_reports_failure.
        QVERIFY(reset);
        QCOMPARE(volume_after_reset, QVariant(50));
        // The file in the way must still be there: neither the stores nor the resets may remove it
        // to make room for the folder.
        QVERIFY(QFileInfo(obstacle_path).isFile());
#endif
    }
};

NUVRA_TEST_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
