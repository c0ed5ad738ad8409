#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using nuvra::test::home;

namespace {

QString positions_path() {
    return FileManager::get_positions_path();
}

QByteArray read_file(const QString &path = positions_path()) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_file(const QByteArray &content) {
    QFile file(positions_path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class TestPlaybackPositions : public QObject {
    Q_OBJECT

private slots:
    void init() { home().wipe(); }

    void set_position_rules_data() {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("kept");

        QTest::newRow("one ms before 3 s") << qint64(0) << qint64(2999) << false;
        QTest::newRow("exactly 3 s") << qint64(0) << qint64(3000) << true;
        QTest::newRow("exactly 10 s before the end") << qint64(60000) << qint64(50000) << true;
        QTest::newRow("one ms into the last 10 s") << qint64(60000) << qint64(50001) << false;
        QTest::newRow("unknown duration: no end rule") << qint64(0) << qint64(86400000) << true;
        QTest::newRow("media shorter than 13 s") << qint64(12999) << qint64(3000) << false;
    }

    void set_position_rules() {
        QFETCH(qint64, duration);
        QFETCH(qint64, position);
        QFETCH(bool, kept);
        const QString media = "/media/film.mkv";

        PlaybackPositionManager manager;
        manager.set_position(media, 20000);
        manager.current_duration = duration;
        manager.set_position(media, position);

        const qint64 expected = kept ? position : 0;
        QCOMPARE(manager.get_position(media), expected);
        QCOMPARE(PlaybackPositionManager().get_position(media), expected);
        if (!kept)
            QCOMPARE(read_file(), QByteArray("{}"));
    }

    void no_file_until_first_stored_position() {
        PlaybackPositionManager manager;
        manager.current_duration = 60000;
        manager.set_position("/m/a.mp4", 1000);
        manager.set_position("/m/a.mp4", 55000);
        QVERIFY(!QFileInfo::exists(positions_path()));

        manager.set_position("/m/a.mp4", 4000);
        QCOMPARE(read_file(), QByteArray("{\n  \"/m/a.mp4\": 4000\n}"));
    }

    void file_keeps_insertion_order() {
        write_file("{\"/m/x.mp4\": 4000}");
        PlaybackPositionManager manager;
        manager.set_position("/m/a.mp4", 5000);
        manager.set_position("/m/b.mp4", 6000);
        manager.set_position("/m/x.mp4", 7000); // keeps its place
        manager.set_position("/m/a.mp4", 1000); // dropped ...
        manager.set_position("/m/a.mp4", 8000); // ... and back at the end
        QCOMPARE(read_file(), QByteArray("{\n"
                                         "  \"/m/x.mp4\": 7000,\n"
                                         "  \"/m/b.mp4\": 6000,\n"
                                         "  \"/m/a.mp4\": 8000\n"
                                         "}"));

        for (const char *path : {"/m/x.mp4", "/m/b.mp4", "/m/a.mp4"})
            manager.set_position(path, 0);
        QCOMPARE(read_file(), QByteArray("{}"));
    }

    void names_escaped_as_json_requires_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("written");

        QTest::newRow("quotes") << "/m/\"live\".mp3" << QByteArray("\"/m/\\\"live\\\".mp3\"");
        QTest::newRow("non-ASCII as UTF-8")
            << QString::fromUtf8("/m/é 日本 🎵.mp3") << QByteArray("\"/m/é 日本 🎵.mp3\"");
        QTest::newRow("control characters")
            << QString("/m/a\tb\nc\x01.mp3") << QByteArray("\"/m/a\\tb\\nc\\u0001.mp3\"");
    }

    void names_escaped_as_json_requires() {
        QFETCH(QString, path);
        QFETCH(QByteArray, written);

        PlaybackPositionManager(positions_path()).set_position(path, 5000);
        QCOMPARE(read_file(), "{\n  " + written + ": 5000\n}");
        QCOMPARE(PlaybackPositionManager().get_position(path), qint64(5000));
    }

    void separators_share_one_entry() {
        PlaybackPositionManager manager;
        manager.set_position("C:\\Media\\a.mp4", 5000);
        QCOMPARE(manager.get_position("C:/Media/a.mp4"), qint64(5000));
        manager.set_position("C:/Media/a.mp4", 6000);
        QCOMPARE(manager.get_position("C:\\Media\\a.mp4"), qint64(6000));
        manager.set_position("c:/media/A.mp4", 7000); // letter case makes another entry
        QCOMPARE(read_file(), QByteArray("{\n"
                                         "  \"C:/Media/a.mp4\": 6000,\n"
                                         "  \"c:/media/A.mp4\": 7000\n"
                                         "}"));
    }

    // A stream resumes under its address without credentials and query string: a fresh token in
    // the query names the same film, and no password reaches the file.
    void stream_keyed_without_credentials_and_query() {
        PlaybackPositionManager manager;
        manager.set_position("https://ann:secret@cdn.example.com/films/a.mp4?token=1#t=5", 5000);
        QCOMPARE(manager.get_position("https://cdn.example.com/films/a.mp4?token=2"), qint64(5000));
        QCOMPARE(read_file(), QByteArray("{\n  \"https://cdn.example.com/films/a.mp4\": 5000\n}"));
        QCOMPARE(manager.get_position("https://cdn.example.com/films/b.mp4"), qint64(0));

        // One written by hand with its credentials loses them at once.
        write_file("{\"http://bob:pw@h.example/x.mp4?k=1\": 7000}");
        PlaybackPositionManager reloaded;
        QVERIFY(!read_file().contains("pw"));
        QCOMPARE(reloaded.get_position("http://h.example/x.mp4"), qint64(7000));
    }

    void load_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("rewritten");
        QTest::addColumn<QByteArray>("expected"); // the map in memory, as the store writes it

        QTest::newRow("separator forms fold, backslash form larger")
            << QByteArray("{\"C:\\\\m\\\\a.mp4\": 9000, \"d.mp4\": 4000, \"C:/m/a.mp4\": 5000}")
            << true << QByteArray("{\n  \"C:/m/a.mp4\": 9000,\n  \"d.mp4\": 4000\n}");
        QTest::newRow("separator forms fold, forward form smaller first")
            << QByteArray("{\"C:/m/a.mp4\": 5000, \"C:\\\\m\\\\a.mp4\": 9000}") << true
            << QByteArray("{\n  \"C:/m/a.mp4\": 9000\n}");
        QTest::newRow("normalised file left as it is")
            << QByteArray("{\"b.mp4\":6000,\"a.mp4\":5000}") << false
            << QByteArray("{\n  \"b.mp4\": 6000,\n  \"a.mp4\": 5000\n}");
        QTest::newRow("escaped names")
            << QByteArray("{\"\\u00e9\\/x \\\"q\\\".mp4\": 5000}") << false
            << QByteArray("{\n  \"é/x \\\"q\\\".mp4\": 5000\n}");
        QTest::newRow("values that are not whole numbers skipped")
            << QByteArray("{\"a\": \"5000\", \"b\": 7000, \"c\": 1.5, \"d\": null,"
                          " \"e\": {\"x\": [1, \"}\"]}, \"f\": 8000.0, \"g\": true, \"h\": 9000}")
            << false << QByteArray("{\n  \"b\": 7000,\n  \"f\": 8000,\n  \"h\": 9000\n}");
        QTest::newRow("top level not an object")
            << QByteArray("[{\"a\": 5000}]") << false << QByteArray("{}");
        QTest::newRow("malformed") << QByteArray("{\"a\": 5000,") << false << QByteArray("{}");
        QTest::newRow("empty file") << QByteArray("") << false << QByteArray("{}");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"a\": 5000}") << false
                                         << QByteArray("{\n  \"a\": 5000\n}");
    }

    void load() {
        QFETCH(QByteArray, content);
        QFETCH(bool, rewritten);
        QFETCH(QByteArray, expected);

        write_file(content);
        PlaybackPositionManager manager;
        QCOMPARE(read_file(), rewritten ? expected : content);
        manager.save_positions();
        QCOMPARE(read_file(), expected);
    }

    void deleted_file_keeps_only_later_changes() {
        PlaybackPositionManager manager;
        manager.set_position("/m/a.mp4", 5000);
        QVERIFY(QFile::remove(positions_path())); // as the settings reset does
        manager.set_position("/m/b.mp4", 6000);
        QCOMPARE(read_file(), QByteArray("{\n  \"/m/b.mp4\": 6000\n}"));
        QCOMPARE(manager.get_position("/m/a.mp4"), qint64(0));

        // A file stands where the folder of the positions file should be: writes fail, and the
        // position still holds for the session.
        const QString blocker = QDir(home().path()).filePath("blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        PlaybackPositionManager unwritable(QDir(blocker).filePath("positions.json"));
        unwritable.set_position("/m/a.mp4", 5000);
        QCOMPARE(unwritable.get_position("/m/a.mp4"), qint64(5000));
        QVERIFY(QFileInfo(blocker).isFile());
        QCOMPARE(QFileInfo(blocker).size(), qint64(0));
    }
};

NUVRA_TEST_MAIN(TestPlaybackPositions)
#include "tst_playback_positions.moc"
