// The audio delay's steps and bounds.

#include "test_support.h"

#include "media/audio_delay.h"

// Checks a delay that moves in steps of 100 between -10000 and 10000. The data table feeds a start
// value and its two expected neighbours to the step test, while the last test sets values far
// outside the bounds. Each run builds its own delay, so no state passes between rows.
class TestAudioDelaySteps : public QObject {
    Q_OBJECT

private slots:
    void steps_stay_within_bounds_data();
    void steps_stay_within_bounds();
    void stored_delays_are_bounded();
};

void TestAudioDelaySteps::steps_stay_within_bounds_data() {
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("later");
    QTest::addColumn<qint64>("earlier");

    QTest::newRow("in step") << qint64(0) << qint64(100) << qint64(-100);
    // Steps count from the value itself and do not snap to a multiple of 100: 250 gives 350 and
    // 150, not 300 and 200.
    QTest::newRow("off the step") << qint64(250) << qint64(350) << qint64(150);
    QTest::newRow("at the latest") << qint64(10000) << qint64(10000) << qint64(9900);
    QTest::newRow("at the earliest") << qint64(-10000) << qint64(-9900) << qint64(-10000);
}

void TestAudioDelaySteps::steps_stay_within_bounds() {
    QFETCH(qint64, start);
    QFETCH(qint64, later);
    QFETCH(qint64, earlier);
    nuvra::AudioDelay delay;
    delay.set(start);
    QCOMPARE(delay.ms(), start);
    QCOMPARE(delay.later(), later);
    QCOMPARE(delay.earlier(), earlier);
    QCOMPARE(delay.ms(), start); // asking does not move it
}

// A hand-edited choices file may hold any number: it is brought within the bounds.
void TestAudioDelaySteps::stored_delays_are_bounded() {
    nuvra::AudioDelay delay;
    delay.set(3'600'000);
    QCOMPARE(delay.ms(), qint64(10000));
    delay.set(-3'600'000);
    QCOMPARE(delay.ms(), qint64(-10000));
}

NUVRA_TEST_MAIN(TestAudioDelaySteps)
#include "tst_audio_delay_steps.moc"
