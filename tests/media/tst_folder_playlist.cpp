// The folder playlist without any window: which entries count as media, the order of a folder's
// playlist, the reorderings and the saved playlist file.

#include "test_support.h"

#include "media/folder_playlist.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

namespace {

// Tries the folder playlist functions on real files in temporary folders, which QTemporaryDir
// deletes when the test ends. Tests lay the files out with touch, which can also set the
// modification time that sorting by date depends on, then call one function and check its result.
// Comparing through names_of keeps the temporary path out of the expected lists. Shuffling and
// reading an order from its text need no files. A QVERIFY failing inside touch marks the test as
// failed but returns from touch alone, so the caller carries on.
void touch(const QString &path, const QDateTime &modified = QDateTime()) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Drops the folders and keeps the order, so a comparison covers both which files are listed and in
// what sequence.
QStringList names_of(const QStringList &paths) {
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

} // namespace

class TestFolderPlaylist : public QObject {
    Q_OBJECT

private slots:
    void extension_of_a_name_data();
    void extension_of_a_name();
    void playlist_of_a_folder_data();
    void playlist_of_a_folder();
    void opened_file_is_listed_once_whatever_its_spelling();
    void special_entries_are_left_out();
    void unlistable_folder_gives_no_playlist();
    void listing_reports_why_it_failed();
    void sorts_data();
    void sorts();
    void sort_by_date_gives_up_when_a_file_is_gone();
    void order_from_text_data();
    void order_from_text();
    void shuffle_is_a_uniform_permutation();
    void saves_one_path_a_line();
    void failed_save_leaves_the_old_file();
};

void TestFolderPlaylist::extension_of_a_name_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("media");
    QTest::newRow("lower case") << "film.mkv"
                                << "mkv" << true;
    QTest::newRow("upper case") << "SONG.MP3"
                                << "mp3" << true;
    QTest::newRow("last dot counts") << "a.b.flac"
                                     << "flac" << true;
    // The first dot only marks the name as hidden; the later one starts the extension.
    QTest::newRow("hidden with extension") << ".hidden.ogg"
                                           << "ogg" << true;
    QTest::newRow("dot at the start only") << ".mp4"
                                           << "" << false;
    // Dots at the front never start an extension, however many there are, so the last dot here
    // does not count.
    QTest::newRow("dots at the start only") << "..mp4"
                                            << "" << false;
    QTest::newRow("no dot") << "mp4"
                            << "" << false;
    QTest::newRow("trailing dot") << "film."
                                  << "" << false;
    QTest::newRow("not media") << "notes.txt"
                               << "txt" << false;
    // The extension is still returned; only the media check turns the name down.
    QTest::newRow("subtitle is not media") << "film.srt"
                                           << "srt" << false;
}

void TestFolderPlaylist::extension_of_a_name() {
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(bool, media);
    // Both functions get the same name, so a row shows the extension in lower case and the
    // decision made for it together.
    QCOMPARE(nuvra::file_name_extension(name), extension);
    QCOMPARE(nuvra::is_media_file_name(name), media);
}

void TestFolderPlaylist::playlist_of_a_folder_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("expected");

    // Names are compared in lower case, which puts "b.MP4" between "A.mkv" and "D.flac"; comparing
    // the raw characters would put it last. "c.txt" is dropped for its extension.
    QTest::newRow("media only, name order, opened file in place")
        << QStringList{"b.MP4", "A.mkv", "c.txt", "D.flac"} << QStringList{} << "b.MP4"
        << QStringList{"A.mkv", "b.MP4", "D.flac"};
    // A file the user opened is listed even when its extension would exclude it, and it is sorted
    // in like the others.
    QTest::newRow("opened file whatever its extension")
        << QStringList{"x.foo", "a.mp4"} << QStringList{} << "x.foo"
        << QStringList{"a.mp4", "x.foo"};
    QTest::newRow("only media file of its folder")
        << QStringList{"song.ogg", "cover.jpg"} << QStringList{} << "song.ogg"
        << QStringList{"song.ogg"};
    // Entries are chosen by name, so the folder "sub.mkv" is listed itself while "deep.mp4" inside
    // it is not. The leading dot sorts ".a.mp3" to the front.
    QTest::newRow("hidden entries and subfolders, without descending")
        << QStringList{"b.mp3", ".a.mp3", "sub.mkv/deep.mp4"} << QStringList{"sub.mkv"} << "b.mp3"
        << QStringList{".a.mp3", "b.mp3", "sub.mkv"};
#ifndef Q_OS_WIN // needs a file system that tells letter cases apart
    // "a.mp3" and "A.mp3" are equal once lower-cased, so the tie is settled by which one was
    // opened: "A.mp3" comes second here.
    QTest::newRow("equal lower-cased names: opened file after the others")
        << QStringList{"a.mp3", "A.mp3", "B.mp3"} << QStringList{} << "A.mp3"
        << QStringList{"a.mp3", "A.mp3", "B.mp3"};
#endif
    // U+00E9 sorts after "z"; U+FF41 (the lower case of U+FF21) before U+1F600, although UTF-16
    // puts the surrogates of U+1F600 first.
    QTest::newRow("code-point order")
        << QStringList{"z.mp3", QString::fromUtf8("\u00e9.mp3"),
                       QString::fromUtf8("\U0001F600.mp3"), QString::fromUtf8("\uFF21.mp3")}
        << QStringList{} << "z.mp3"
        << QStringList{"z.mp3", QString::fromUtf8("\u00e9.mp3"), QString::fromUtf8("\uFF21.mp3"),
                       QString::fromUtf8("\U0001F600.mp3")};
}

void TestFolderPlaylist::playlist_of_a_folder() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, opened);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    // Folders come first because touch cannot create the directories above a file.
    for (const QString &folder : folders)
        QVERIFY(QDir(dir.path()).mkpath(folder));
    for (const QString &file : files)
        touch(dir.filePath(file));

    const QString opened_path = dir.filePath(opened);
    const std::optional<QStringList> playlist = nuvra::playlist_for_file(opened_path);
    QVERIFY(playlist);
    QCOMPARE(names_of(*playlist), expected);
    // The opened file is also found by listing its folder, so this guards against it appearing
    // twice.
    QCOMPARE(playlist->count(opened_path), 1);
    for (const QString &path : *playlist)
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
}

void TestFolderPlaylist::opened_file_is_listed_once_whatever_its_spelling() {
    QTemporaryDir dir;
    touch(dir.filePath("a.mp3"));
    touch(dir.filePath("b.mp3"));
    for (const QString &spelling :
         {dir.path() + "//b.mp3", dir.path() + "/./b.mp3", dir.path() + "/sub/../b.mp3"}) {
        // The "sub/.." spelling needs a real "sub" folder to resolve. mkpath also succeeds when
        // the folder exists, so repeating it in each round is harmless.
        QVERIFY(QDir(dir.path()).mkpath("sub"));
        const std::optional<QStringList> playlist = nuvra::playlist_for_file(spelling);
        QVERIFY(playlist);
        // The opened file is kept exactly as it was given; the others follow its folder's spelling.
        QCOMPARE(playlist->size(), 2);
        QCOMPARE(playlist->at(1), spelling);
        // Compared in canonical form because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QFileInfo(playlist->at(0)).canonicalFilePath(),
                 QFileInfo(dir.filePath("a.mp3")).canonicalFilePath());
    }

    // A bare file name belongs to the working folder.
    const QString working_folder = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const std::optional<QStringList> bare = nuvra::playlist_for_file("b.mp3");
    // The working folder belongs to the whole process. It is put back before the checks, since a
    // failing QVERIFY leaves the function at once and later tests would run in the wrong place.
    QDir::setCurrent(working_folder);
    QVERIFY(bare);
    QCOMPARE(names_of(*bare), QStringList({"a.mp3", "b.mp3"}));
    // The name stays as short as it was given and is not turned into an absolute path.
    QCOMPARE(bare->last(), QString("b.mp3"));
}

// A named pipe would block whoever plays it; links to regular files stay.
void TestFolderPlaylist::special_entries_are_left_out() {
    QTemporaryDir dir;
    touch(dir.filePath("a.mp3"));
    QVERIFY(QFile::link(dir.filePath("a.mp3"), dir.filePath("b.mp3")));
    nuvra::test::NamedPipe pipe(dir.filePath("c.mp3"));
    QVERIFY(pipe.made());
    // The link has a media name and is not a pipe itself, so leaving it out requires looking at
    // what it points to.
    QVERIFY(QFile::link(pipe.path(), dir.filePath("d.mp3")));
    const nuvra::FolderListing listing = nuvra::list_media_files(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(names_of(listing.paths), (QStringList{"a.mp3", "b.mp3"}));
    // No reader means the listing decided about the pipe without opening it.
    QCOMPARE(pipe.readers(), 0);
}

void TestFolderPlaylist::unlistable_folder_gives_no_playlist() {
    QTemporaryDir dir;
    touch(dir.filePath("file.txt"));
    QVERIFY(!nuvra::playlist_for_file(dir.filePath("missing/film.mp4")));
    // A regular file stands where the folder should be. Like the missing folder above, this gives
    // no playlist at all, not an empty one.
    QVERIFY(!nuvra::playlist_for_file(dir.filePath("file.txt/film.mp4")));
}

void TestFolderPlaylist::listing_reports_why_it_failed() {
    QTemporaryDir dir;
    const nuvra::FolderListing missing = nuvra::list_media_files(dir.filePath("missing"));
    QVERIFY(!missing.ok);
    QVERIFY(missing.paths.isEmpty());
    QVERIFY2(missing.error.contains("No such file or directory"), qPrintable(missing.error));

    QDir(dir.path()).mkpath("empty");
    // An empty folder is a success without paths. Callers tell it from a failure by ok, as paths
    // is empty in both cases.
    const nuvra::FolderListing empty = nuvra::list_media_files(dir.filePath("empty"));
    QVERIFY(empty.ok);
    QVERIFY(empty.paths.isEmpty());
}

void TestFolderPlaylist::sorts_data() {
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");
    // The starting order is c.MP3, a.flac, B.mp4, d, b.mp3, with times (seconds) 20, 30, 10, 30,
    // 10.
    QTest::newRow("name") << int(nuvra::PlaylistOrder::Name)
                          << QStringList{"a.flac", "b.mp3", "B.mp4", "c.MP3", "d"};
    // The times 30, 30, 20, 10, 10 give this order. "a.flac" stays ahead of "d", and "B.mp4" ahead
    // of "b.mp3", as in the starting list.
    QTest::newRow("date, newest first, ties keep their order")
        << int(nuvra::PlaylistOrder::Date) << QStringList{"a.flac", "d", "c.MP3", "B.mp4", "b.mp3"};
    // Extensions are compared in lower case: none, flac, mp3, mp3, mp4. "c.MP3" and "b.mp3" tie
    // and keep their order, so their names play no part.
    QTest::newRow("type, none first, ties keep their order")
        << int(nuvra::PlaylistOrder::Type) << QStringList{"d", "a.flac", "c.MP3", "b.mp3", "B.mp4"};
    QTest::newRow("unchanged") << int(nuvra::PlaylistOrder::Unchanged)
                               << QStringList{"c.MP3", "a.flac", "B.mp4", "d", "b.mp3"};
}

void TestFolderPlaylist::sorts() {
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    const std::map<QString, int> seconds = {
        {"c.MP3", 20}, {"a.flac", 30}, {"B.mp4", 10}, {"d", 30}, {"b.mp3", 10}};
    QStringList paths;
    // The starting order comes from this list; walking the map would give the names already sorted
    // by key.
    for (const QString name : {"c.MP3", "a.flac", "B.mp4", "d", "b.mp3"}) {
        paths << dir.filePath(name);
        // Times are set explicitly, so the date order does not depend on how quickly the files
        // were created.
        touch(paths.last(), base.addSecs(seconds.at(name)));
    }
    QVERIFY(nuvra::sort_playlist_paths(paths, nuvra::PlaylistOrder(order)));
    QCOMPARE(names_of(paths), expected);
}

// Sorting by date needs a time for each path. When one cannot be read the call returns false and
// leaves the list as it was, with no partial reordering.
void TestFolderPlaylist::sort_by_date_gives_up_when_a_file_is_gone() {
    QTemporaryDir dir;
    touch(dir.filePath("old.mp3"), QDateTime::currentDateTimeUtc().addDays(-2));
    touch(dir.filePath("new.mp3"));
    QStringList paths = {dir.filePath("old.mp3"), dir.filePath("gone.mp3"),
                         dir.filePath("new.mp3")};
    const QStringList before = paths;
    QVERIFY(!nuvra::sort_playlist_paths(paths, nuvra::PlaylistOrder::Date));
    QCOMPARE(paths, before);
    // The other orders do not look at the files.
    QVERIFY(nuvra::sort_playlist_paths(paths, nuvra::PlaylistOrder::Name));
    QCOMPARE(names_of(paths), QStringList({"gone.mp3", "new.mp3", "old.mp3"}));
}

void TestFolderPlaylist::order_from_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("order");
    QTest::newRow("By Name") << "By Name" << int(nuvra::PlaylistOrder::Name);
    QTest::newRow("By Date") << "By Date" << int(nuvra::PlaylistOrder::Date);
    QTest::newRow("By Type") << "By Type" << int(nuvra::PlaylistOrder::Type);
    QTest::newRow("Arabic name") << QString::fromUtf8("حسب الاسم")
                                 << int(nuvra::PlaylistOrder::Name);
    QTest::newRow("Arabic date") << QString::fromUtf8("حسب التاريخ")
                                 << int(nuvra::PlaylistOrder::Date);
    QTest::newRow("Arabic type") << QString::fromUtf8("حسب النوع")
                                 << int(nuvra::PlaylistOrder::Type);
    // Only the case differs from "By Name", which shows that the text must match exactly.
    QTest::newRow("other text") << "by name" << int(nuvra::PlaylistOrder::Unchanged);
    QTest::newRow("empty") << "" << int(nuvra::PlaylistOrder::Unchanged);
}

void TestFolderPlaylist::order_from_text() {
    QFETCH(QString, text);
    QFETCH(int, order);
    QCOMPARE(int(nuvra::playlist_order_from_text(text)), order);
}

void TestFolderPlaylist::shuffle_is_a_uniform_permutation() {
    const QStringList original = {"a", "b", "c"};
    std::map<QString, int> seen;
    // With six possible orders each is expected 1000 times. The standard deviation is about 29, so
    // the allowed distance of 200 makes a chance failure very unlikely.
    const int rounds = 6000;
    for (int i = 0; i < rounds; ++i) {
        QStringList paths = original;
        nuvra::shuffle_paths(paths);
        // Sorting a copy shows that nothing was lost or doubled, while paths keeps the shuffled
        // order for counting.
        QStringList sorted = paths;
        sorted.sort();
        QCOMPARE(sorted, original);
        ++seen[paths.join(',')];
    }
    // Each of the six orders comes up about a thousand times; a biased shuffle leaves some far
    // off (the bounds are more than six standard deviations wide).
    QCOMPARE(int(seen.size()), 6);
    for (const auto &[order, count] : seen)
        QVERIFY2(count > 800 && count < 1200, qPrintable(order + ": " + QString::number(count)));

    QStringList empty;
    nuvra::shuffle_paths(empty);
    QVERIFY(empty.isEmpty());
}

void TestFolderPlaylist::saves_one_path_a_line() {
    QTemporaryDir dir;
    const QString target = dir.filePath("list.m3u");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the new content, so any part not replaced would show up in the byte comparison.
    old.write("an older and much longer content that must vanish\n\n\n\n");
    old.close();

    // The paths cover non-ASCII text and backslashes, and are expected in the file exactly as
    // given, without converting separators.
    const QStringList paths = {"/music/a.mp3", QString::fromUtf8("/música/\u0645\u0648\u0633.flac"),
                               "C:\\Videos\\film.mkv"};
    QString error;
    QVERIFY(nuvra::save_playlist_file(target, paths, &error));
    QVERIFY(error.isEmpty());

    QFile saved(target);
    // Opened without text mode, so the line ends arrive as the bytes that were written.
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
#ifdef Q_OS_WIN
    const QByteArray line_end("\r\n");
#else
    const QByteArray line_end("\n");
#endif
    // The join puts a line end between paths and the addition puts one after the last, so the
    // final line is terminated too.
    QCOMPARE(bytes, paths.join(QString::fromLatin1(line_end)).toUtf8() + line_end);
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // Nothing is left behind beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"list.m3u"}));
}

void TestFolderPlaylist::failed_save_leaves_the_old_file() {
    QTemporaryDir dir;
    QString error;
    QVERIFY(!nuvra::save_playlist_file(dir.filePath("missing/list.m3u"), {"/a.mp3"}, &error));
    QVERIFY(!error.isEmpty());
    // A failed save does not create the missing folder on its way.
    QVERIFY(!QFileInfo::exists(dir.filePath("missing")));

    // A folder in the file's place cannot be replaced.
    QVERIFY(QDir(dir.path()).mkpath("list.m3u"));
    // Gives the folder some content, so the test also shows that nothing inside it is deleted by
    // the attempt.
    touch(dir.filePath("list.m3u/keep.txt"));
    // Without clearing, the message from the first failure would satisfy the check after the
    // second.
    error.clear();
    QVERIFY(!nuvra::save_playlist_file(dir.filePath("list.m3u"), {"/a.mp3"}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(dir.filePath("list.m3u")).isDir());
    QVERIFY(QFileInfo::exists(dir.filePath("list.m3u/keep.txt")));
}

NUVRA_TEST_MAIN(TestFolderPlaylist)
#include "tst_folder_playlist.moc"
