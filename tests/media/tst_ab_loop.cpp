// The A-B loop's presses and where playback jumps.

#include "test_support.h"

#include "media/ab_loop.h"

using nuvra::AbLoop;
using Step = AbLoop::Step;

// Presses the A-B loop at given positions and checks the step each press reports, the two ends it
// leaves, and where playback should jump. One AbLoop is used for a whole row, because the meaning
// of a press depends on the ones before it. An end that is not set reads as -1, and so does a jump
// target when playback should simply go on.
class TestAbLoop : public QObject {
    Q_OBJECT

private slots:
    void presses_data();
    void presses();
    void jumps_back_to_a_once_b_is_reached();
};

void TestAbLoop::presses_data() {
    QTest::addColumn<QList<qint64>>("presses");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");

    // Steps go into the table as int, so the column and the comparison deal with a plain number
    // type.
    const auto steps = [](std::initializer_list<Step> list) {
        QList<int> result;
        for (Step step : list)
            result.append(int(step));
        return result;
    };
    QTest::newRow("A") << QList<qint64>{12000} << steps({Step::ASet}) << qint64(12000)
                       << qint64(-1);
    QTest::newRow("A then B") << QList<qint64>{12000, 25000} << steps({Step::ASet, Step::Running})
                              << qint64(12000) << qint64(25000);
    QTest::newRow("third press clears")
        << QList<qint64>{12000, 25000, 30000} << steps({Step::ASet, Step::Running, Step::Cleared})
        << qint64(-1) << qint64(-1);
    QTest::newRow("fourth press starts again")
        << QList<qint64>{12000, 25000, 30000, 40000}
        << steps({Step::ASet, Step::Running, Step::Cleared, Step::ASet}) << qint64(40000)
        << qint64(-1);
    QTest::newRow("B before A swaps them")
        << QList<qint64>{25000, 12000} << steps({Step::ASet, Step::Running}) << qint64(12000)
        << qint64(25000);
    // The second press is only 150 past A and is refused without losing A, so the third press at
    // 13000 still completes the loop.
    QTest::newRow("B on A is refused, A stays")
        << QList<qint64>{12000, 12150, 13000} << steps({Step::ASet, Step::Ignored, Step::Running})
        << qint64(12000) << qint64(13000);
    // A distance of exactly 200 is accepted, while the row above shows 150 refused.
    QTest::newRow("shortest loop")
        << QList<qint64>{12000, 12200} << steps({Step::ASet, Step::Running}) << qint64(12000)
        << qint64(12200);
    // Raising -40 to 0 also keeps a real end apart from the negative value that means unset.
    QTest::newRow("negative position counts as the start")
        << QList<qint64>{-40, 5000} << steps({Step::ASet, Step::Running}) << qint64(0)
        << qint64(5000);
}

void TestAbLoop::presses() {
    QFETCH(QList<qint64>, presses);
    QFETCH(QList<int>, steps);
    QFETCH(qint64, a);
    QFETCH(qint64, b);

    AbLoop loop;
    // Each press has its own expected step at the same index, so both lists in a row need the same
    // length.
    for (int i = 0; i < presses.size(); ++i)
        QCOMPARE(int(loop.press(presses[i])), steps[i]);
    QCOMPARE(loop.a(), a);
    QCOMPARE(loop.b(), b);
    QCOMPARE(loop.has_a(), a >= 0);
    QCOMPARE(loop.is_running(), b >= 0);
}

void TestAbLoop::jumps_back_to_a_once_b_is_reached() {
    AbLoop loop;
    loop.press(12000);
    QCOMPARE(loop.jump_target(30000), qint64(-1)); // only A: plays on
    loop.press(25000);
    QCOMPARE(loop.jump_target(12000), qint64(-1));
    QCOMPARE(loop.jump_target(24999), qint64(-1));
    // B itself belongs to the jump: 24999 plays on, 25000 goes back to A.
    QCOMPARE(loop.jump_target(25000), qint64(12000));
    QCOMPARE(loop.jump_target(90000), qint64(12000)); // a seek past B comes back too
    QCOMPARE(loop.jump_target(3000), qint64(-1));     // before A it plays into the loop
    loop.clear();
    QCOMPARE(loop.jump_target(25000), qint64(-1));
}

NUVRA_TEST_MAIN(TestAbLoop)
#include "tst_ab_loop.moc"
