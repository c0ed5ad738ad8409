// Reading the time typed into the jump dialog.

#include "test_support.h"

#include "media/time_input.h"

#include <limits>

namespace {
// Feeds typed times to parse_time_input, which returns an optional number of milliseconds. The
// first table pairs a text with either its value or this marker, which parses() turns into the
// expectation of an empty optional. The second table holds numbers too large to be counted
// exactly, so its slot checks just on which side of the normal range the result falls.
constexpr qint64 invalid = std::numeric_limits<qint64>::min() + 1; // marks a rejected input
}

class TestTimeInput : public QObject {
    Q_OBJECT

private slots:
    void parses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("milliseconds");
        QTest::newRow("minutes and seconds") << "1:30" << qint64(90000);
        QTest::newRow("seconds alone") << "90" << qint64(90000);
        // A field may exceed 59 and simply adds up: 0 * 60 + 90 is 90 seconds.
        QTest::newRow("seconds above 59") << "0:90" << qint64(90000);
        QTest::newRow("hours, minutes, seconds") << "01:02:03" << qint64(3723000);
        QTest::newRow("minutes above 59") << "0:75:00" << qint64(4500000);
        // A sign belongs to its own field, not to the whole time: 60 - 30 leaves 30 seconds.
        QTest::newRow("negative field") << "1:-30" << qint64(30000);
        QTest::newRow("negative total") << "-5" << qint64(-5000);
        QTest::newRow("plus sign") << "+1:+2:+3" << qint64(3723000);
        QTest::newRow("minus zero") << "-0" << qint64(0);
        QTest::newRow("white space around fields") << " 1 :\t30 " << qint64(90000);
        // Digits of other scripts count by their decimal value; this text reads 1:30.
        QTest::newRow("Arabic-Indic digits")
            << QString::fromUtf8("\u0661:\u0663\u0660") << qint64(90000);
        QTest::newRow("Extended Arabic-Indic digits")
            << QString::fromUtf8("\u06F1\u06F2") << qint64(12000);
        QTest::newRow("Devanagari digits")
            << QString::fromUtf8("\u0967:\u0966\u0968") << qint64(62000);
        QTest::newRow("fullwidth digits") << QString::fromUtf8("\uFF11\uFF10") << qint64(10000);
        // Each of these digits takes two UTF-16 units in a QString, so reading one QChar at a time
        // would miss them. The text reads 1:0.
        QTest::newRow("digits beyond the BMP")
            << QString::fromUtf8("\U0001D7D9:\U0001D7D8") << qint64(60000);
        QTest::newRow("mixed scripts") << QString::fromUtf8("1\u0662") << qint64(12000);

        QTest::newRow("four fields") << "1:2:3:4" << invalid;
        QTest::newRow("decimal point") << "1.5" << invalid;
        QTest::newRow("empty seconds") << "1:" << invalid;
        QTest::newRow("empty minutes") << ":30" << invalid;
        QTest::newRow("empty middle") << "1::3" << invalid;
        QTest::newRow("letters") << "abc" << invalid;
        QTest::newRow("empty") << "" << invalid;
        QTest::newRow("sign alone") << "-" << invalid;
        QTest::newRow("two signs") << "+-5" << invalid;
        // White space is accepted around a field but not within it, neither after the sign nor
        // between digits.
        QTest::newRow("space after the sign") << "- 5" << invalid;
        QTest::newRow("space inside the number") << "1 0" << invalid;
        QTest::newRow("underscore") << "1_000" << invalid;
        QTest::newRow("hexadecimal") << "0x10" << invalid;
        QTest::newRow("exponent") << "1e3" << invalid;
        QTest::newRow("superscript is no decimal digit") << QString::fromUtf8("\u00B2") << invalid;
        QTest::newRow("roman numeral is no decimal digit")
            << QString::fromUtf8("\u2163") << invalid;
    }
    void parses() {
        QFETCH(QString, text);
        QFETCH(qint64, milliseconds);
        const std::optional<qint64> result = nuvra::parse_time_input(text);
        if (milliseconds == invalid) {
            QVERIFY2(!result, qPrintable(QString::number(result.value_or(0))));
        } else {
            // A failed QVERIFY returns from the slot, so the optional is not dereferenced when it
            // is empty.
            QVERIFY(result);
            QCOMPARE(*result, milliseconds);
        }
    }

    // Numbers beyond any media's length stay beyond it instead of wrapping around.
    void huge_numbers_stay_out_of_range_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("positive");
        QTest::newRow("huge seconds") << "99999999999999999999" << true;
        QTest::newRow("huge negative seconds") << "-99999999999999999999" << false;
        // This still fits in 64 bits as seconds, but not once it is multiplied by 1000.
        QTest::newRow("largest 64-bit seconds") << "9223372036854775807" << true;
        QTest::newRow("huge hours") << "9223372036854775807:0:0" << true;
        QTest::newRow("huge negative minutes") << "-9223372036854775808:0" << false;
        // The small negative fields, -305 seconds together, must not pull the result back into
        // range or change its sign.
        QTest::newRow("huge hours, small negative rest") << "99999999999999999999:-5:-5" << true;
    }
    void huge_numbers_stay_out_of_range() {
        QFETCH(QString, text);
        QFETCH(bool, positive);
        const std::optional<qint64> result = nuvra::parse_time_input(text);
        // Too large is not the same as malformed: a value must come back.
        QVERIFY(result);
        // About 3.15e12 ms. The leading qint64 makes the whole product 64-bit; in int it would
        // overflow.
        const qint64 a_century = qint64(100) * 365 * 24 * 3600 * 1000;
        if (positive)
            QVERIFY(*result > a_century);
        else
            QVERIFY(*result < 0);
    }
};

NUVRA_TEST_MAIN(TestTimeInput)
#include "tst_time_input.moc"
