// Damaged and oversized files of the data folder and the language folder: the settings file, the
// positions file and the language files are read without a crash, give what they still hold, and
// the stores' next writes do not lose what was readable.

#include "test_support.h"

#include "i18n/translation_manager.h"
#include "storage/app_settings.h"
#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"
#include "storage/settings_keys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using nuvra::test::home;
using nuvra::test::random_bytes;
using nuvra::test::read_file;
using nuvra::test::running_as_root;
using nuvra::test::write_file;

namespace {

// Qt shares one copy of a settings file within the process and reads the file again only when
// its size or modification time changed; a time of its own makes the next store read the disk.
void force_reread(const QString &path) {
    static int tick = 0;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2002, 2, 2), QTime(0, 0), Qt::UTC).addSecs(++tick),
                             QFileDevice::FileModificationTime));
}

// The whole map as the store writes it.
QByteArray written_form(const QList<QPair<QString, qint64>> &entries) {
    if (entries.isEmpty())
        return "{}";
    QByteArray json = "{\n";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        json += "  \"" + entries[i].first.toUtf8() +
                "\": " + QByteArray::number(entries[i].second) +
                (i + 1 < entries.size() ? ",\n" : "\n");
    }
    return json + "}";
}

// A base folder whose "languages" folder holds English, Arabic, `italian` (row 3) and German.
class LanguageFolder {
public:
    explicit LanguageFolder(const QByteArray &english_text) {
        QDir(dir.path()).mkpath("languages");
        write("en.json", english_text);
        write("ar.json", "{\"open_file\": \"فتح ملف\"}");
        write("de.json", "{\"open_file\": \"Öffnen\"}");
    }
    QString path() const { return dir.path(); }
    QString file(const QString &name) const {
        return QDir(dir.path()).filePath("languages/" + name);
    }
    bool write(const QString &name, const QByteArray &bytes) const {
        return write_file(file(name), bytes);
    }

private:
    QTemporaryDir dir;
};

const QByteArray english = "{\"open_file\": \"Open File\", \"exit\": \"Exit\"}";

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT

private slots:
    void init() { home().wipe(); }

    void damaged_positions_file_data();
    void damaged_positions_file();
    void ten_thousand_positions();

    void damaged_settings_file_data();
    void damaged_settings_file();

    void damaged_language_file_data();
    void damaged_language_file();
    void odd_language_file_data();
    void odd_language_file();
};

void TestHostileFiles::damaged_positions_file_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("loaded"); // the map taken from the file, as the store writes it
    QTest::addColumn<bool>("copied");       // kept aside, since it holds more than that map

    QTest::newRow("truncated in a member")
        << QByteArray("{\n  \"/m/a.mp4\": 5000,\n  \"/m/b.mp4\": 60") << QByteArray("{}") << true;
    QTest::newRow("truncated after a member")
        << QByteArray("{\n  \"/m/a.mp4\": 5000,\n") << QByteArray("{}") << true;
    QTest::newRow("an array") << QByteArray("[{\"/m/a.mp4\": 5000}, 6000]") << QByteArray("{}")
                              << true;
    QTest::newRow("a number") << QByteArray("5000") << QByteArray("{}") << true;
    QTest::newRow("numbers as strings")
        << QByteArray("{\"/m/a.mp4\": \"5000\", \"/m/b.mp4\": 6000}")
        << written_form({{"/m/b.mp4", 6000}}) << true;
    QTest::newRow("nested objects")
        << QByteArray("{\"/m/a.mp4\": {\"position\": 5000}, \"/m/b.mp4\": 6000, "
                      "\"/m/c.mp4\": [7000]}")
        << written_form({{"/m/b.mp4", 6000}}) << true;
    QTest::newRow("numbers out of range")
        << QByteArray("{\"/m/a.mp4\": 1e300, \"/m/b.mp4\": 99999999999999999999999, "
                      "\"/m/c.mp4\": -1e30, \"/m/d.mp4\": 6000}")
        << written_form({{"/m/d.mp4", 6000}}) << true;
    QTest::newRow("invalid UTF-8 in a name")
        << QByteArray("{\"/m/caf\xe9.mp4\": 5000, \"/m/b.mp4\": 6000}") << QByteArray("{}") << true;
    QTest::newRow("random bytes") << random_bytes(4096, 11) << QByteArray("{}") << true;
    QTest::newRow("NUL bytes") << QByteArray("{\"/m/a.mp4\": 5000}\0\0\0\0", 22) << QByteArray("{}")
                               << true;
    // Nothing to keep.
    QTest::newRow("zero bytes") << QByteArray() << QByteArray("{}") << false;
    QTest::newRow("white space") << QByteArray(" \r\n\t") << QByteArray("{}") << false;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"/m/a.mp4\": 5000}")
                                     << written_form({{"/m/a.mp4", 5000}}) << false;
}

// What the file still gives is loaded and the next rewrite holds that and the new position; a
// file that held more is kept aside first, so that nothing readable in it is lost for good.
void TestHostileFiles::damaged_positions_file() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, loaded);
    QFETCH(bool, copied);

    const QString path = FileManager::get_positions_path();
    const QString copy = path + ".bak";
    QVERIFY(write_file(path, content));
    QVERIFY(write_file(copy, "an older copy"));
    PlaybackPositionManager manager;
    QCOMPARE(read_file(path), content); // reading alone changes nothing
    QCOMPARE(read_file(copy), copied ? content : QByteArray("an older copy"));
    manager.save_positions();
    QCOMPARE(read_file(path), loaded);

    QVERIFY(write_file(path, content));
    QVERIFY(QFile::remove(copy));
    PlaybackPositionManager writer;
    writer.set_position("/m/new.mp4", 8000);
    QCOMPARE(writer.get_position("/m/new.mp4"), qint64(8000));
    QCOMPARE(PlaybackPositionManager().get_position("/m/new.mp4"), qint64(8000));
    QCOMPARE(read_file(copy), copied ? content : QByteArray());
    QCOMPARE(QFileInfo::exists(copy), copied);
}

void TestHostileFiles::ten_thousand_positions() {
    QList<QPair<QString, qint64>> entries;
    for (int i = 0; i < 10000; ++i)
        entries.append(
            {QStringLiteral("/media/folder %1/film %2.mkv").arg(i % 97).arg(i), qint64(3000 + i)});
    const QString path = FileManager::get_positions_path();
    QVERIFY(write_file(path, written_form(entries)));

    PlaybackPositionManager manager;
    QCOMPARE(manager.get_position(entries.first().first), qint64(3000));
    QCOMPARE(manager.get_position(entries.last().first), qint64(12999));
    // Changing one in the middle keeps every other entry and the order.
    manager.set_position(entries[5000].first, 60000);
    entries[5000].second = 60000;
    QCOMPARE(read_file(path), written_form(entries));
    // Dropping the first one moves the rest up.
    manager.set_position(entries.first().first, 0);
    entries.removeFirst();
    QCOMPARE(read_file(path), written_form(entries));
    QCOMPARE(PlaybackPositionManager().get_position(entries.last().first), qint64(12999));
    QVERIFY(!QFileInfo::exists(path + ".bak"));
}

void TestHostileFiles::damaged_settings_file_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected"); // as get_all_settings gives it

    const QByteArray good = "[General]\nvolume=70\ntheme=Light\n";
    QTest::newRow("truncated in a quoted text") << good + "last_media_file=\"/m/a b"
                                                << "volume" << QVariant(70);
    QTest::newRow("truncated in a byte array") << good + "window_geometry=@ByteArray(\\x1\\xd9\\xd0"
                                               << "theme" << QVariant("Light");
    QTest::newRow("truncated in a key") << good + "auto_rep"
                                        << "volume" << QVariant(70);
    QTest::newRow("binary junk before the keys")
        << random_bytes(2048, 5) + "\n" + good << "volume" << QVariant(70);
    QTest::newRow("binary junk after the keys")
        << good + random_bytes(2048, 6) << "theme" << QVariant("Light");
    QTest::newRow("NUL bytes and invalid UTF-8")
        << good + QByteArray("lan\0guage=\xff\xfe\xc3\n", 14) + "auto_repeat=true\n"
        << "auto_repeat" << QVariant(true);
    QTest::newRow("list in an integer key") << good + "subtitle_font_size=20, 30\n"
                                            << "subtitle_font_size" << QVariant(20);
    QTest::newRow("list in a real key") << good + "playback_speed=1.5, 2\n"
                                        << "playback_speed" << QVariant(1.0);
    QTest::newRow("list in a boolean key") << good + "auto_fullscreen=false, false\n"
                                           << "auto_fullscreen" << QVariant(true);
    QTest::newRow("list in a text key") << good + "language=English, Arabic\n"
                                        << "volume" << QVariant(70);
    QTest::newRow("huge integer") << good + "subtitle_bg_opacity=99999999999999999999\n"
                                  << "subtitle_bg_opacity" << QVariant(100);
    QTest::newRow("real that is not a number") << good + "playback_speed=nan\n"
                                               << "playback_speed" << QVariant(1.0);
    QTest::newRow("infinite real") << good + "playback_speed=-inf\n"
                                   << "playback_speed" << QVariant(1.0);
    QTest::newRow("serialised junk in a real key")
        << good + "playback_speed=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5junk)\n"
        << "playback_speed" << QVariant(1.0);
    QTest::newRow("rectangle in a byte-array key") << good + "window_geometry=@Rect(1 2 3 4)\n"
                                                   << "window_geometry" << QVariant(QByteArray());
    QTest::newRow("size in an integer key") << good + "volume=@Size(3 4)\n"
                                            << "volume" << QVariant(50);
    QTest::newRow("keys in another section")
        << QByteArray("[Other]\nvolume=70\n") << "volume" << QVariant(50);
}

// Each kind of damage reads as what is left of the file, every key with its type; a write
// afterwards keeps what was readable.
void TestHostileFiles::damaged_settings_file() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);

    const QString path = FileManager::get_settings_path();
    QVERIFY(write_file(path, ini));
    force_reread(path);
    {
        AppSettings settings;
        const SettingsMap values = settings.get_all_settings();
        QCOMPARE(values.size(), 24);
        for (const settings_keys::Entry &entry : settings_keys::full_set()) {
            QVERIFY2(values.value(entry.key).typeId() == entry.default_value.typeId(), entry.key);
        }
        QCOMPARE(values.value(key), expected);
        settings.load_setting("language");
        settings.load_window_state();
        settings.cleanup_old_settings();
        settings.save_setting(settings_keys::subtitle_font_family, "Serif");
    }
    force_reread(path);
    const SettingsMap after = AppSettings().get_all_settings();
    QCOMPARE(after.value(key), expected);
    QCOMPARE(after.value(settings_keys::subtitle_font_family), QVariant("Serif"));
}

void TestHostileFiles::damaged_language_file_data() {
    QTest::addColumn<int>("kind"); // 0: the bytes, 1: a folder, 2: an unreadable file
    QTest::addColumn<QByteArray>("italian");

    QTest::newRow("zero bytes") << 0 << QByteArray();
    QTest::newRow("truncated in a text") << 0 << QByteArray("{\"open_file\": \"Apr");
    QTest::newRow("truncated after a member") << 0 << QByteArray("{\"open_file\": \"Apri\",");
    QTest::newRow("random bytes") << 0 << random_bytes(4096, 3);
    QTest::newRow("encoded surrogate") << 0 << QByteArray("{\"open_file\": \"\xed\xa0\x80\"}");
    QTest::newRow("overlong encoding") << 0 << QByteArray("{\"open_file\": \"\xc0\xaf\"}");
    QTest::newRow("a folder") << 1 << QByteArray();
    QTest::newRow("unreadable") << 2 << QByteArray("{\"open_file\": \"Apri\"}");
}

// A language file that cannot be read, decoded or parsed prints one line and ends the loading:
// the languages before it stay, the later ones are not read.
void TestHostileFiles::damaged_language_file() {
    QFETCH(int, kind);
    QFETCH(QByteArray, italian);

    LanguageFolder folder(english);
    if (kind == 1) {
        QVERIFY(QDir().mkpath(folder.file("it.json")));
    } else {
        QVERIFY(folder.write("it.json", italian));
        if (kind == 2) {
            QVERIFY(QFile::setPermissions(folder.file("it.json"), QFileDevice::Permissions()));
            if (running_as_root())
                QSKIP("running as root, which reads a file whatever its permissions");
        }
    }
    nuvra::test::StdoutCapture capture;
    TranslationManager manager(folder.path());
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith("Error loading language files: ") &&
                 lines.first().contains("it.json"),
             qPrintable(lines.first()));
    QCOMPARE(manager.get_available_languages(),
             (QList<QPair<QString, QString>>{{"English", "English"}, {"Arabic", "العربية"}}));
    QCOMPARE(manager.get_string("Italian", "open_file"), QString("Open File"));
    QCOMPARE(manager.get_string("German", "exit"), QString("Exit"));
}

void TestHostileFiles::odd_language_file_data() {
    QTest::addColumn<QByteArray>("content"); // of en.json
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("nested object")
        << QByteArray("{\"open_file\": {\"text\": \"Open\"}}") << "open_file"
        << "open_file";
    QTest::newRow("array") << QByteArray("{\"open_file\": [\"Open\"]}") << "open_file"
                           << "open_file";
    QTest::newRow("number as a string") << QByteArray("{\"open_file\": \"42\"}") << "open_file"
                                        << "42";
    QTest::newRow("escaped lone surrogate") << QByteArray("{\"open_file\": \"\\ud800x\"}")
                                            << "open_file" << QString(QChar(0xd800)) + "x";
    // Qt's reader takes a raw control character inside a text.
    QTest::newRow("NUL byte") << QByteArray("{\"open_file\": \"Ap\0ri\"}", 22) << "open_file"
                              << QString("Ap") + QChar(0) + "ri";
    QByteArray many = "{";
    for (int i = 0; i < 10000; ++i)
        many += "\"key_" + QByteArray::number(i) + "\": \"Text " + QByteArray::number(i) + "\",";
    many += "\"open_file\": \"Open File\"}";
    QTest::newRow("10,000 entries, the last") << many << "open_file"
                                              << "Open File";
    QTest::newRow("10,000 entries, one inside") << many << "key_9999"
                                                << "Text 9999";
}

// A language file that parses but holds odd members: the strings count, the rest falls back.
void TestHostileFiles::odd_language_file() {
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, text);

    LanguageFolder folder(content);
    QVERIFY(folder.write("it.json", "{\"exit\": \"Esci\"}"));
    nuvra::test::StdoutCapture capture;
    TranslationManager manager(folder.path());
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 10); // the warnings for the missing files, nothing else
    for (const QString &line : lines)
        QVERIFY2(line.startsWith("Warning: Language file not found: "), qPrintable(line));
    QCOMPARE(manager.get_available_languages().size(), 4);
    QCOMPARE(manager.get_string("Italian", key), text);
    QCOMPARE(manager.get_string("Italian", "exit"), QString("Esci"));
}

NUVRA_TEST_MAIN(TestHostileFiles)
#include "tst_hostile_files.moc"
