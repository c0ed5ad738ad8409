// The rules of the recent-files list: the same-file test, adding, reading the stored value back,
// pruning and the menu text.

#include "test_support.h"

#include "storage/recent_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using recent_files::PathRules;

Q_DECLARE_METATYPE(PathRules)

class TestRecentFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void same_file_data();
    void same_file();
    void from_stored_data();
    void from_stored();
    void adding_keeps_the_twenty_newest();
    void adding_again_moves_to_the_front_in_the_new_form_data();
    void adding_again_moves_to_the_front_in_the_new_form();
    void prune_data();
    void prune();
    void menu_text_data();
    void menu_text();

private:
    QTemporaryDir dir;
    QString existing_a, existing_b;
};

void TestRecentFiles::initTestCase() {
    QVERIFY(dir.isValid());
    existing_a = dir.filePath("a.mp4");
    existing_b = dir.filePath("b.mp4");
    for (const QString &path : {existing_a, existing_b}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void TestRecentFiles::same_file_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<PathRules>("rules");
    QTest::addColumn<bool>("same");

    const QString cwd = QDir::currentPath();
    for (PathRules rules : {PathRules::Posix, PathRules::Windows}) {
        const char *tag = rules == PathRules::Posix ? "posix" : "windows";
        QTest::addRow("%s: identical", tag) << "/m/a.mp4"
                                            << "/m/a.mp4" << rules << true;
        QTest::addRow("%s: relative against the working folder", tag)
            << "a.mp4" << cwd + "/a.mp4" << rules << true;
        QTest::addRow("%s: dot parts", tag) << "/m/./x/../a.mp4"
                                            << "/m/a.mp4" << rules << true;
        QTest::addRow("%s: doubled separators", tag) << "/m//a.mp4"
                                                     << "/m/a.mp4" << rules << true;
        QTest::addRow("%s: other file", tag) << "/m/a.mp4"
                                             << "/m/b.mp4" << rules << false;
        QTest::addRow("%s: other folder", tag) << "/m/a.mp4"
                                               << "/n/a.mp4" << rules << false;
    }
    QTest::newRow("stream with and without credentials")
        << "https://ann:secret@cdn.example.com/film.mp4"
        << "https://cdn.example.com/film.mp4" << PathRules::Posix << true;
    QTest::newRow("streams with another query")
        << "http://h.example/live.m3u8?t=1"
        << "http://h.example/live.m3u8?t=2" << PathRules::Posix << false;
    QTest::newRow("stream is not a relative path")
        << "http://h.example/a.mp4" << cwd + "/http:/h.example/a.mp4" << PathRules::Posix << false;
    QTest::newRow("posix: letter case counts") << "/m/A.mp4"
                                               << "/m/a.mp4" << PathRules::Posix << false;
    QTest::newRow("posix: a backslash is part of the name")
        << "/m\\a.mp4"
        << "/m/a.mp4" << PathRules::Posix << false;
    QTest::newRow("windows: letter case does not count")
        << "C:/Media/A.MP4"
        << "c:/media/a.mp4" << PathRules::Windows << true;
    QTest::newRow("windows: either separator") << "C:\\Media\\a.mp4"
                                               << "C:/Media/a.mp4" << PathRules::Windows << true;
    QTest::newRow("windows: mixed, cleaned and cased")
        << "C:\\Media\\..\\Media\\\\A.mp4"
        << "c:/media/a.mp4" << PathRules::Windows << true;
    QTest::newRow("windows: other file") << "C:\\Media\\a.mp4"
                                         << "C:\\Media\\b.mp4" << PathRules::Windows << false;
}

void TestRecentFiles::same_file() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(PathRules, rules);
    QFETCH(bool, same);
    QCOMPARE(recent_files::same_file(a, b, rules), same);
    QCOMPARE(recent_files::same_file(b, a, rules), same);
}

void TestRecentFiles::from_stored_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("list") << QVariant(QStringList{"/m/b.mp4", "/m/a.mp4"})
                          << QStringList{"/m/b.mp4", "/m/a.mp4"};
    QTest::newRow("variant list") << QVariant(QVariantList{"/m/b.mp4", "/m/a.mp4"})
                                  << QStringList{"/m/b.mp4", "/m/a.mp4"};
    QTest::newRow("empty list") << QVariant(QStringList()) << QStringList();
    QTest::newRow("one entry read back as text")
        << QVariant(QString("/m/a.mp4")) << QStringList{"/m/a.mp4"};
    QTest::newRow("empty text") << QVariant(QString()) << QStringList();
    QTest::newRow("no value") << QVariant() << QStringList();
    QTest::newRow("a number") << QVariant(7) << QStringList();
    QTest::newRow("a boolean") << QVariant(true) << QStringList();
}

void TestRecentFiles::from_stored() {
    QFETCH(QVariant, stored);
    QFETCH(QStringList, expected);
    QCOMPARE(recent_files::from_stored(stored), expected);
}

void TestRecentFiles::adding_keeps_the_twenty_newest() {
    QStringList list;
    for (int i = 1; i <= 21; ++i)
        list = recent_files::with_added(list, QString("/m/%1.mp4").arg(i));
    QCOMPARE(list.size(), recent_files::max_kept);
    QCOMPARE(list.first(), QString("/m/21.mp4"));
    QCOMPARE(list.last(), QString("/m/2.mp4"));
    QVERIFY(!list.contains("/m/1.mp4"));
}

void TestRecentFiles::adding_again_moves_to_the_front_in_the_new_form_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("added");
    QTest::addColumn<PathRules>("rules");
    QTest::addColumn<QStringList>("expected");

    const QStringList list{"/m/c.mp4", "/m/b.mp4", "/m/a.mp4"};
    QTest::newRow("same path") << list << "/m/a.mp4" << PathRules::Posix
                               << QStringList{"/m/a.mp4", "/m/c.mp4", "/m/b.mp4"};
    QTest::newRow("first already") << list << "/m/c.mp4" << PathRules::Posix << list;
    QTest::newRow("cleaned form") << list << "/m/x/../b.mp4" << PathRules::Posix
                                  << QStringList{"/m/x/../b.mp4", "/m/c.mp4", "/m/a.mp4"};
    QTest::newRow("stream stored without its credentials")
        << QStringList{"https://cdn.example.com/a.m3u8", "/m/a.mp4"}
        << "https://ann:secret@cdn.example.com/a.m3u8" << PathRules::Posix
        << QStringList{"https://cdn.example.com/a.m3u8", "/m/a.mp4"};
    QTest::newRow("posix: other case is another file")
        << list << "/m/A.mp4" << PathRules::Posix
        << QStringList{"/m/A.mp4", "/m/c.mp4", "/m/b.mp4", "/m/a.mp4"};
    QTest::newRow("windows: case and separators")
        << QStringList{"C:/m/c.mp4", "C:/m/b.mp4", "C:/m/a.mp4"} << "c:\\M\\B.mp4"
        << PathRules::Windows << QStringList{"c:\\M\\B.mp4", "C:/m/c.mp4", "C:/m/a.mp4"};
    QTest::newRow("duplicates stored by an older list all go")
        << QStringList{"/m/a.mp4", "/m/b.mp4", "/m//a.mp4"} << "/m/a.mp4" << PathRules::Posix
        << QStringList{"/m/a.mp4", "/m/b.mp4"};
}

void TestRecentFiles::adding_again_moves_to_the_front_in_the_new_form() {
    QFETCH(QStringList, list);
    QFETCH(QString, added);
    QFETCH(PathRules, rules);
    QFETCH(QStringList, expected);
    QCOMPARE(recent_files::with_added(list, added, rules), expected);
}

void TestRecentFiles::prune_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("write_back");

    const QString missing = dir.filePath("gone.mp4");
    QTest::newRow("all exist") << QVariant(QStringList{existing_b, existing_a})
                               << QStringList{existing_b, existing_a} << false;
    QTest::newRow("a missing entry goes, in order")
        << QVariant(QStringList{existing_b, missing, existing_a})
        << QStringList{existing_b, existing_a} << true;
    QTest::newRow("only missing entries")
        << QVariant(QStringList{missing}) << QStringList() << true;
    QTest::newRow("empty entry") << QVariant(QStringList{"", existing_a}) << QStringList{existing_a}
                                 << true;
    QTest::newRow("single text that exists")
        << QVariant(existing_a) << QStringList{existing_a} << false;
    QTest::newRow("single text that is gone") << QVariant(missing) << QStringList() << false;
    QTest::newRow("no value") << QVariant() << QStringList() << false;
}

void TestRecentFiles::prune() {
    QFETCH(QVariant, stored);
    QFETCH(QStringList, kept);
    QFETCH(bool, write_back);
    const recent_files::Pruned pruned = recent_files::prune(stored);
    QCOMPARE(pruned.kept, kept);
    QCOMPARE(pruned.write_back, write_back);
}

void TestRecentFiles::menu_text_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << "/m/Holiday.mp4"
                           << "Holiday.mp4";
    QTest::newRow("ampersand shown as it is") << "/m/Tom & Jerry.mkv"
                                              << "Tom && Jerry.mkv";
    QTest::newRow("two ampersands") << "/m/&a&&b.mp3"
                                    << "&&a&&&&b.mp3";
    QTest::newRow("relative") << "clips/x.ogg"
                              << "x.ogg";
    QTest::newRow("stream") << "https://u:p@cdn.example.com/live/Rock%20%26%20Roll.m3u8?t=1"
                            << "Rock && Roll.m3u8";
    QTest::newRow("stream without a path") << "http://radio.example"
                                           << "radio.example";
}

void TestRecentFiles::menu_text() {
    QFETCH(QString, path);
    QFETCH(QString, text);
    QCOMPARE(recent_files::menu_text(path), text);
}

NUVRA_TEST_MAIN(TestRecentFiles)
#include "tst_recent_files.moc"
