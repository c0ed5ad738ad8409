// The time format of the labels, the seek bar's tip and the on-screen messages.

#include "test_support.h"

#include "media/time_format.h"

// Table-driven checks of two formatters: QtTest runs each slot once per row of the _data slot with
// the matching name, and the slot fetches the columns and compares the text.
class TestTimeFormat : public QObject {
    Q_OBJECT

private slots:
    void formats_data() {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00";
        // Part seconds are cut, not rounded: 59.999 s still reads 00:59.
        QTest::newRow("just under a minute") << qint64(59999) << "00:59";
        QTest::newRow("one minute") << qint64(60000) << "01:00";
        QTest::newRow("just under an hour") << qint64(3599999) << "59:59";
        QTest::newRow("one hour") << qint64(3600000) << "01:00:00";
        QTest::newRow("hours are not capped") << qint64(100) * 3600000 << "100:00:00";
        // 3723000 ms is 3600 + 2 * 60 + 3 seconds.
        QTest::newRow("mixed") << qint64(3723000) << "01:02:03";
    }
    void formats() {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(nuvra::format_time(milliseconds), text);
    }

    void delays_data() {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("text");
        // Zero carries no sign, while a positive delay gets an explicit plus.
        QTest::newRow("none") << qint64(0) << "0.0";
        QTest::newRow("later") << qint64(100) << "+0.1";
        QTest::newRow("earlier") << qint64(-1500) << "-1.5";
        // Delays stay in seconds however long they are.
        QTest::newRow("minutes") << qint64(600000) << "+600.0";
    }
    void delays() {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(nuvra::format_delay(milliseconds), text);
    }
};

NUVRA_TEST_MAIN(TestTimeFormat)
#include "tst_time_format.moc"
