// Reading playlist files (.m3u, .m3u8, .pls) without any window, and which paths may be
// remembered as the last media or a recent file.

#include "test_support.h"

#include "media/folder_playlist.h"
#include "media/playlist_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using nuvra::test::write_file;

// Writes small playlist files and checks what read_playlist_file makes of them: the paths in
// order, the number of entries skipped, and ok or an error. Local entries are kept when their file
// exists, so the rows draw on five known files that init puts into a fresh folder before every
// test function and data row. Those files hold a single x, as their content does not matter. The
// other tests cover saving and reading back, refused files, and the paths that may be remembered.
class TestPlaylistFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void reads_entries_data();
    void reads_entries();
    void saved_playlist_opens_back_into_the_same_list();
    void ten_thousand_entries();
    void unreadable_or_oversized_file_is_an_error();
    void rememberable_media_data();
    void rememberable_media();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path(const QString &relative) const { return dir->filePath(relative); }
};

void TestPlaylistFile::init() {
    // Assigning a new folder destroys the previous QTemporaryDir, which deletes its folder from
    // disk, so files of an earlier row cannot be found.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(QDir(dir->path()).mkpath("sub"));
    QVERIFY(QDir(dir->path()).mkpath("a folder"));
    for (const char *name : {"a.ogg", "b.ogg", "sub/c.ogg", "été.ogg", "a folder/d e.ogg"})
        QVERIFY(write_file(path(name), "x"));
}

// Each row is a playlist file's name and bytes; `{dir}` in the bytes stands for the temporary
// folder. The expected entries are relative to that folder.
void TestPlaylistFile::reads_entries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("skipped");

    QTest::newRow("relative, with a subfolder")
        << "list.m3u" << QByteArray("a.ogg\nsub/c.ogg\n./b.ogg\n")
        << QStringList{"a.ogg", "sub/c.ogg", "b.ogg"} << 0;
    QTest::newRow("relative to the playlist's folder, not the working folder")
        << "sub/list.m3u" << QByteArray("c.ogg\n../a.ogg\n") << QStringList{"sub/c.ogg", "a.ogg"}
        << 0;
    QTest::newRow("absolute") << "list.m3u" << QByteArray("{dir}/b.ogg\n{dir}/a.ogg\n")
                              << QStringList{"b.ogg", "a.ogg"} << 0;
    // The line of two spaces is blank too, and the last entry counts although no newline ends it.
    // Ignored lines do not add to skipped.
    QTest::newRow("extended M3U comments and blank lines")
        << "list.m3u8"
        << QByteArray("#EXTM3U\n#EXTINF:12,Tone\na.ogg\n\n# a note\n#EXTVLCOPT:x\n  \nb.ogg")
        << QStringList{"a.ogg", "b.ogg"} << 0;
    // {dir} starts with a slash, which gives the three slashes of a local file URL.
    QTest::newRow("file URLs, percent-encoded")
        << "list.m3u"
        << QByteArray("file://{dir}/a%20folder/d%20e.ogg\nfile://{dir}/%C3%A9t%C3%A9.ogg\n")
        << QStringList{"a folder/d e.ogg", "été.ogg"} << 0;
    // rtsp and ftp make the 2 skipped entries. The spaces around the https line are trimmed, while
    // its login and query are kept.
    QTest::newRow("http and https streams kept, other URLs skipped")
        << "list.m3u"
        << QByteArray("http://example.com/x.mp3\na.ogg\nrtsp://host/stream\n"
                      " https://ann:pw@cdn.example.com/live/index.m3u8?token=1 \nftp://h/y.mp3\n")
        << QStringList{"http://example.com/x.mp3", "a.ogg",
                       "https://ann:pw@cdn.example.com/live/index.m3u8?token=1"}
        << 2;
    QTest::newRow("missing entries and folders skipped")
        << "list.m3u" << QByteArray("gone.ogg\na.ogg\nsub\n{dir}/gone.ogg\nb.ogg\n")
        << QStringList{"a.ogg", "b.ogg"} << 3;
    QTest::newRow("CR LF") << "list.m3u" << QByteArray("#EXTM3U\r\na.ogg\r\nb.ogg\r\n")
                           << QStringList{"a.ogg", "b.ogg"} << 0;
    // If the mark EF BB BF were not removed, it would become part of the first name and the file
    // would not be found.
    QTest::newRow("UTF-8 with byte-order mark")
        << "list.m3u8" << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9.ogg\n")
        << QStringList{"été.ogg"} << 0;
    QTest::newRow("UTF-8 in .m3u")
        << "list.m3u" << QByteArray("\xC3\xA9t\xC3\xA9.ogg\n") << QStringList{"été.ogg"} << 0;
    // The byte E9 followed by t is not valid UTF-8, so the .m3u is read as Latin-1, where E9 is é.
    QTest::newRow("Latin-1 in .m3u") << "list.m3u" << QByteArray("\xE9t\xE9.ogg\r\na.ogg\r\n")
                                     << QStringList{"été.ogg", "a.ogg"} << 0;
    // The same bytes in a .m3u8 stay UTF-8: the damaged name matches no file and is counted as
    // skipped.
    QTest::newRow("invalid UTF-8 in .m3u8 is not read as Latin-1")
        << "list.m3u8" << QByteArray("\xE9t\xE9.ogg\na.ogg\n") << QStringList{"a.ogg"} << 1;
    // Keys match in any letter case and the number decides the place: file1 comes before File2
    // although it is written later. The file of FILE3 is missing, hence 1 skipped.
    QTest::newRow("PLS in the order of its numbers")
        << "list.pls"
        << QByteArray("[playlist]\r\nFile2=b.ogg\r\nTitle2=B\r\nfile1={dir}/a.ogg\r\n"
                      "Length1=3\r\nFILE3=gone.ogg\r\nNumberOfEntries=3\r\nVersion=2\r\n")
        << QStringList{"a.ogg", "b.ogg"} << 1;
    QTest::newRow("PLS with a file URL and a stream")
        << "list.pls"
        << QByteArray("[playlist]\nFile1=file://{dir}/sub/c.ogg\nFile2=http://radio/x\n")
        << QStringList{"sub/c.ogg", "http://radio/x"} << 0;
    QTest::newRow("empty file") << "list.m3u" << QByteArray() << QStringList{} << 0;
    // -1 tells reads_entries to leave the skipped count unchecked.
    QTest::newRow("binary noise") << "list.m3u" << nuvra::test::random_bytes(4096, 7)
                                  << QStringList{} << -1;
}

void TestPlaylistFile::reads_entries() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QFETCH(int, skipped);
    // Qt Test runs the data function before init, so the rows cannot know the folder; the
    // placeholder is filled in here.
    content.replace("{dir}", dir->path().toUtf8());
    QVERIFY(write_file(path(name), content));

    const nuvra::PlaylistFileEntries entries = nuvra::read_playlist_file(path(name));
    QVERIFY(entries.ok);
    QStringList expected_paths;
    for (const QString &relative : expected)
        expected_paths << (relative.contains("://") ? relative : QDir::cleanPath(path(relative)));
    QCOMPARE(entries.paths, expected_paths);
    if (skipped >= 0)
        QCOMPARE(entries.skipped, skipped);
}

void TestPlaylistFile::saved_playlist_opens_back_into_the_same_list() {
    // All five files exist, since reading drops missing ones. The order is not alphabetical, so a
    // reader that sorted its entries would fail.
    const QStringList list = {path("b.ogg"), path("a folder/d e.ogg"), path("été.ogg"),
                              path("sub/c.ogg"), path("a.ogg")};
    for (const char *name : {"saved.m3u", "saved.m3u8"}) {
        QVERIFY(nuvra::save_playlist_file(path(name), list));
        const nuvra::PlaylistFileEntries entries = nuvra::read_playlist_file(path(name));
        QVERIFY(entries.ok);
        QCOMPARE(entries.paths, list);
        QCOMPARE(entries.skipped, 0);
    }
}

void TestPlaylistFile::ten_thousand_entries() {
    QByteArray content = "#EXTM3U\n";
    QStringList expected;
    for (int i = 0; i < 10000; ++i) {
        // One entry in ten exists: 1000 times the same a.ogg, where no repeat may be dropped, and
        // 9000 names that are skipped.
        const bool present = i % 10 == 0;
        content += "#EXTINF:1,Entry " + QByteArray::number(i) + "\n";
        content += present ? "a.ogg\n" : "missing-" + QByteArray::number(i) + ".ogg\n";
        if (present)
            expected << path("a.ogg");
    }
    QVERIFY(write_file(path("big.m3u"), content));
    const nuvra::PlaylistFileEntries entries = nuvra::read_playlist_file(path("big.m3u"));
    QVERIFY(entries.ok);
    QCOMPARE(entries.paths, expected);
    QCOMPARE(entries.skipped, 9000);
}

void TestPlaylistFile::unreadable_or_oversized_file_is_an_error() {
    nuvra::PlaylistFileEntries entries = nuvra::read_playlist_file(path("none.m3u"));
    QVERIFY(!entries.ok);
    QVERIFY(!entries.error.isEmpty());

    QFile big(path("huge.m3u"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // resize sets the length without writing the content; one byte over the limit must already be
    // refused, with no partial list.
    QVERIFY(big.resize(nuvra::max_playlist_file_size + 1));
    big.close();
    entries = nuvra::read_playlist_file(path("huge.m3u"));
    QVERIFY(!entries.ok);
    QVERIFY(entries.paths.isEmpty());

    // A named pipe is not opened: reading it would wait for a writer for ever.
    nuvra::test::NamedPipe pipe(path("pipe.m3u"));
    QVERIFY(pipe.made());
    entries = nuvra::read_playlist_file(pipe.path());
    QVERIFY(!entries.ok);
    QCOMPARE(entries.error, QString("not a regular file"));
    QCOMPARE(pipe.readers(), 0);
}

void TestPlaylistFile::rememberable_media_data() {
    QTest::addColumn<QString>("relative");
    // Tells the test to create the path first; a.ogg has false because init has already made it.
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("rememberable");
    QTest::newRow("media file") << "a.ogg" << false << true;
    QTest::newRow("folder") << "sub" << false << false;
    QTest::newRow("missing") << "gone.ogg" << false << false;
    QTest::newRow("m3u") << "list.m3u" << true << false;
    QTest::newRow("M3U8 in capitals") << "LIST.M3U8" << true << false;
    QTest::newRow("pls") << "list.pls" << true << false;
    QTest::newRow("empty path") << "" << false << false;
}

void TestPlaylistFile::rememberable_media() {
    QFETCH(QString, relative);
    QFETCH(bool, file);
    QFETCH(bool, rememberable);
    // The playlists really exist, so the refusal comes from their extension and not from a missing
    // file.
    if (file)
        QVERIFY(write_file(path(relative), "a.ogg\n"));
    // An empty name joined to the folder would name the folder itself, so that row passes a null
    // string instead.
    QCOMPARE(nuvra::is_rememberable_media(relative.isEmpty() ? QString() : path(relative)),
             rememberable);
}

NUVRA_TEST_MAIN(TestPlaylistFile)
#include "tst_playlist_file.moc"
