// Which chapter holds a position, and where Page Down and Page Up go from it.

#include "test_support.h"

#include "media/chapter_list.h"

using nuvra::ChapterList;
using nuvra::EngineChapter;

namespace {

// Given out of order: the list sorts them.
ChapterList film() {
    return ChapterList({{"Credits", 120000}, {"Opening", 0}, {"", 60000}});
}

// A film whose first chapter starts after a cold open.
ChapterList late_first() {
    return ChapterList({{"One", 10000}, {"Two", 20000}});
}

} // namespace

class TestChapterList : public QObject {
    Q_OBJECT

private slots:
    void order_and_titles() {
        const ChapterList list = film();
        QCOMPARE(list.starts(), (QList<qint64>{0, 60000, 120000}));
        QCOMPARE(list.title(0, "Chapter %1"), QString("Opening"));
        QCOMPARE(list.title(1, "Chapter %1"), QString("Chapter 2")); // untitled
        QCOMPARE(list.title(3, "Chapter %1"), QString());
        QCOMPARE(ChapterList({{"  ", 0}}).title(0, "Kapitel %1"), QString("Kapitel 1"));
        // A start before the beginning is the beginning.
        QCOMPARE(ChapterList({{"x", -500}}).starts(), QList<qint64>{0});
    }

    void index_at_data() {
        QTest::addColumn<bool>("late");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("index");
        QTest::newRow("at the start") << false << qint64(0) << 0;
        QTest::newRow("just before the second") << false << qint64(59999) << 0;
        QTest::newRow("on the second's start") << false << qint64(60000) << 1;
        QTest::newRow("past the last start") << false << qint64(999999) << 2;
        QTest::newRow("before the first") << true << qint64(9999) << -1;
    }
    void index_at() {
        QFETCH(bool, late);
        QFETCH(qint64, position);
        QFETCH(int, index);
        QCOMPARE((late ? late_first() : film()).index_at(position), index);
    }

    void targets_data() {
        QTest::addColumn<bool>("late");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("next");     // -1: none
        QTest::addColumn<qint64>("previous"); // -1: none
        QTest::newRow("start of the film") << false << qint64(0) << qint64(60000) << qint64(0);
        QTest::newRow("in the first") << false << qint64(30000) << qint64(60000) << qint64(0);
        QTest::newRow("just into the second")
            << false << qint64(61000) << qint64(120000) << qint64(0);
        QTest::newRow("exactly 3 s into the second")
            << false << qint64(63000) << qint64(120000) << qint64(0);
        QTest::newRow("more than 3 s into the second")
            << false << qint64(63001) << qint64(120000) << qint64(60000);
        // A seek to a chapter that landed a few frames short of it: Page Down goes on to the
        // chapter after it, Page Up to the one before.
        QTest::newRow("a seek landed short of the second")
            << false << qint64(59900) << qint64(120000) << qint64(0);
        QTest::newRow("in the last") << false << qint64(150000) << qint64(-1) << qint64(120000);
        QTest::newRow("before the first chapter")
            << true << qint64(5000) << qint64(10000) << qint64(0);
        QTest::newRow("just into the first of a late start")
            << true << qint64(11000) << qint64(20000) << qint64(0);
    }
    void targets() {
        QFETCH(bool, late);
        QFETCH(qint64, position);
        QFETCH(qint64, next);
        QFETCH(qint64, previous);
        const ChapterList list = late ? late_first() : film();
        QCOMPARE(list.next_target(position).value_or(-1), next);
        QCOMPARE(list.previous_target(position).value_or(-1), previous);
    }

    void no_chapters_no_targets() {
        const ChapterList none;
        QCOMPARE(none.index_at(5000), -1);
        QVERIFY(!none.next_target(5000));
        QVERIFY(!none.previous_target(5000));
    }
};

NUVRA_TEST_MAIN(TestChapterList)
#include "tst_chapter_list.moc"
