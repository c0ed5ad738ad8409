// What plays in what order, without a window or an engine: the list a starting file gets, steps
// on and back, the end-of-list rule, and looking at the next entry without moving to it.

#include "test_support.h"

#include "media/playlist.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using nuvra::Playlist;

namespace {

// Creates an empty file, which is enough where only names matter. A failed QVERIFY2 returns from
// this helper and not from its caller, so the calling test runs on with the failure already
// recorded.
void touch(const QString &path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// Drops the folder part, because the temporary directory has a different path on each run.
// Expected lists can then be written as bare names.
QStringList names_of(const QStringList &paths) {
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// Builds paths whose number equals their index: a count of 3 gives /music/0.ogg to /music/2.ogg,
// and 0 gives an empty list. No such files are created, so these entries suit tests of order and
// position only.
QStringList entries(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QString("/music/%1.ogg").arg(i);
    return paths;
}

} // namespace

// QTest carries column values as QVariant, so the enum has to be a known metatype before
// steps_data and steps use it. The macro must stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Playlist::Step)

class TestMediaPlaylist : public QObject {
    Q_OBJECT

private slots:
    void follow_keeps_a_user_list_while_its_entries_play();
    void follow_lists_a_folder_once();
    void follow_without_the_folder_rule_or_for_a_stream();
    void unlistable_folder_keeps_the_list();
    void steps_data();
    void steps();
    void after_the_end_data();
    void after_the_end();
};

void TestMediaPlaylist::follow_keeps_a_user_list_while_its_entries_play() {
    QTemporaryDir dir;
    for (const char *name : {"a.ogg", "b.ogg", "c.ogg"})
        touch(dir.filePath(name));
    Playlist playlist;
    // The order is not by name and one entry lies in another folder, so a rebuilt folder list
    // could not be mistaken for this one. Following a.ogg must give index 2, its place here; in a
    // folder listing it would be 0.
    const QStringList given = {dir.filePath("c.ogg"), "/elsewhere/x.ogg", dir.filePath("a.ogg")};
    playlist.set_entries(given, 0, true);
    playlist.follow(dir.filePath("a.ogg"), true);
    QCOMPARE(playlist.entries(), given);
    QCOMPARE(playlist.index(), 2);
    QVERIFY(playlist.is_user_list());

    // A file from outside the list ends it: the folder rule takes over.
    playlist.follow(dir.filePath("b.ogg"), true);
    QVERIFY(!playlist.is_user_list());
    QCOMPARE(names_of(playlist.entries()), QStringList({"a.ogg", "b.ogg", "c.ogg"}));
    QCOMPARE(playlist.index(), 1);
}

// The folder is listed when a file of it starts; its other entries take that listing back, in
// name order (a shuffle lasts until the next file), without reading the folder again.
void TestMediaPlaylist::follow_lists_a_folder_once() {
    QTemporaryDir dir;
    // The files are made out of name order to show the sorting, and notes.txt shows that the
    // listing leaves out files of other kinds.
    for (const char *name : {"c.ogg", "a.ogg", "b.ogg", "notes.txt"})
        touch(dir.filePath(name));
    Playlist playlist;
    playlist.follow(dir.filePath("b.ogg"), true);
    QCOMPARE(names_of(playlist.entries()), QStringList({"a.ogg", "b.ogg", "c.ogg"}));
    QCOMPARE(playlist.index(), 1);

    touch(dir.filePath("d.ogg")); // not seen: the folder is not listed again
    playlist.shuffle();
    // Shuffling may move the current entry to another index, but it must stay the current one.
    // That is why the path is compared here and not the index.
    QCOMPARE(playlist.current(), dir.filePath("b.ogg"));
    playlist.follow(dir.filePath("c.ogg"), true);
    QCOMPARE(names_of(playlist.entries()), QStringList({"a.ogg", "b.ogg", "c.ogg"}));
    QCOMPARE(playlist.index(), 2);

    // A file the listing does not hold lists the folder again.
    playlist.follow(dir.filePath("d.ogg"), true);
    QCOMPARE(names_of(playlist.entries()), QStringList({"a.ogg", "b.ogg", "c.ogg", "d.ogg"}));
    QCOMPARE(playlist.index(), 3);
}

void TestMediaPlaylist::follow_without_the_folder_rule_or_for_a_stream() {
    QTemporaryDir dir;
    touch(dir.filePath("a.ogg"));
    touch(dir.filePath("b.ogg"));
    Playlist playlist;
    // The list starts with unrelated entries and index 1, so the checks below can tell a replaced
    // list from one left alone.
    playlist.set_entries(entries(3), 1);
    playlist.follow(dir.filePath("b.ogg"), false);
    // With the folder rule off, the list is the file alone, although a.ogg lies beside it.
    QCOMPARE(playlist.entries(), QStringList{dir.filePath("b.ogg")});
    QCOMPARE(playlist.index(), 0);
    // The folder rule is on here, but a stream address has no folder to list, so it too becomes
    // the single entry at index 0.
    playlist.follow("https://example.org/radio.ogg", true);
    QCOMPARE(playlist.entries(), QStringList{"https://example.org/radio.ogg"});
    QCOMPARE(playlist.index(), 0);
}

void TestMediaPlaylist::unlistable_folder_keeps_the_list() {
    QTemporaryDir dir;
    touch(dir.filePath("file.txt"));
    Playlist playlist;
    playlist.set_entries(entries(2), 1);
    // The argument is a file's path, and the folder listed is the one holding it. Here that folder
    // does not exist; in the next call its place is taken by a plain file. Both must report false.
    QVERIFY(!playlist.fill_from_folder(dir.filePath("missing/x.ogg")));
    QVERIFY(!playlist.fill_from_folder(dir.filePath("file.txt/x.ogg")));
    playlist.follow(dir.filePath("missing/x.ogg"), true);
    // After the failed listing the followed path is not added either: the old entries and index 1
    // both stay.
    QCOMPARE(playlist.entries(), entries(2));
    QCOMPARE(playlist.index(), 1);
}

void TestMediaPlaylist::steps_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<Playlist::Step>("step");
    QTest::addColumn<int>("then"); // the index afterwards
    using Step = Playlist::Step;
    QTest::newRow("next in the middle") << 3 << 1 << true << Step::Moved << 2;
    QTest::newRow("previous in the middle") << 3 << 1 << false << Step::Moved << 0;
    QTest::newRow("next at the last does not wrap") << 3 << 2 << true << Step::None << 2;
    QTest::newRow("previous at the first") << 3 << 0 << false << Step::None << 0;
    // An index of -1 means no current entry. A step forward from there reaches the first entry,
    // while a step back has nowhere to go and leaves -1.
    QTest::newRow("next without a current entry") << 3 << -1 << true << Step::Moved << 0;
    QTest::newRow("previous without a current entry") << 3 << -1 << false << Step::None << -1;
    // A list of one answers OneEntry in both directions, which a caller can tell from None at
    // either end of a longer list or in an empty one.
    QTest::newRow("one entry, next") << 1 << 0 << true << Step::OneEntry << 0;
    QTest::newRow("one entry, previous") << 1 << 0 << false << Step::OneEntry << 0;
    QTest::newRow("empty, next") << 0 << -1 << true << Step::None << -1;
    QTest::newRow("empty, previous") << 0 << -1 << false << Step::None << -1;
}

void TestMediaPlaylist::steps() {
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(bool, forward);
    QFETCH(Playlist::Step, step);
    QFETCH(int, then);
    Playlist playlist;
    playlist.set_entries(entries(count), index);
    // Looking ahead moves nothing and names the entry the step reaches.
    const QString ahead = forward ? playlist.peek_next() : playlist.at(playlist.previous_index());
    // The look ahead has to come before the step, since the step changes what it would name. This
    // check shows that looking left the index alone.
    QCOMPARE(playlist.index(), index);
    QCOMPARE(forward ? playlist.next() : playlist.previous(), step);
    QCOMPARE(playlist.index(), then);
    // For the row "next in the middle", the look ahead at index 1 names /music/2.ogg, which is
    // current after the move. Where the step does not move, the look ahead must give an empty
    // string, even for a list of one.
    QCOMPARE(ahead, step == Playlist::Step::Moved ? playlist.current() : QString());
    QCOMPARE(playlist.entries(), entries(count));
}

void TestMediaPlaylist::after_the_end_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("after");
    QTest::newRow("the next entry") << 3 << 0 << 1;
    // This is where the end rule parts from next(): at index 2 of 3 next() stays put with None,
    // but the end of the list leads back to 0. A list of one gives -1, so it does not repeat
    // itself.
    QTest::newRow("the last wraps to the first") << 3 << 2 << 0;
    QTest::newRow("no current entry: the first") << 3 << -1 << 0;
    QTest::newRow("one entry: none") << 1 << 0 << -1;
    QTest::newRow("empty: none") << 0 << -1 << -1;
}

void TestMediaPlaylist::after_the_end() {
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(int, after);
    Playlist playlist;
    playlist.set_entries(entries(count), index);
    QCOMPARE(playlist.index_after_end(), after);
    // The call only reports an index; the playlist stays where it was until something else moves
    // it.
    QCOMPARE(playlist.index(), index);
}

NUVRA_TEST_MAIN(TestMediaPlaylist)
#include "tst_media_playlist.moc"
