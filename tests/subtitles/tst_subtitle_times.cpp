// The time parsers of the WebVTT and TTML readers.

#include "test_support.h"

#include "subtitles/ttml_reader.h"
#include "subtitles/vtt_reader.h"

using nuvra::test::capture_stdout;

// Three parsers, each tested by a pair of slots: the `_data` slot builds a table, and Qt Test then
// runs the slot named without that suffix once per row, fetching the columns by name. Rows that
// expect no value carry qint64(0) as filler, which is not compared.
class TestSubtitleTimes : public QObject {
    Q_OBJECT

private slots:
    void vtt_time_to_ms_data();
    void vtt_time_to_ms();
    void vtt_timing_line_data();
    void vtt_timing_line();
    void ttml_time_data();
    void ttml_time();
};

void TestSubtitleTimes::vtt_time_to_ms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("has_value");
    QTest::addColumn<qint64>("expected");

    // 1 * 3600000 + 2 * 60000 + 3 * 1000 + 4 = 3723004.
    QTest::newRow("hours") << "01:02:03.004" << true << qint64(3723004);
    QTest::newRow("minutes and seconds") << "00:01.500" << true << qint64(1500);
    // Hours have no fixed width: one digit here, three in the next row, where 123 * 3600000 =
    // 442800000. Minutes do need two digits, as a later row shows.
    QTest::newRow("hours of one or three digits") << "1:02:03.004" << true << qint64(3723004);
    QTest::newRow("many hours") << "123:00:00.000" << true << qint64(442800000);
    QTest::newRow("no milliseconds") << "00:00:07" << false << qint64(0);
    QTest::newRow("fraction of one digit") << "00:00:01.5" << false << qint64(0);
    QTest::newRow("fraction of four digits") << "00:00:01.5000" << false << qint64(0);
    QTest::newRow("minutes over 59") << "00:60:00.000" << false << qint64(0);
    QTest::newRow("seconds over 59") << "00:00:60.000" << false << qint64(0);
    // With two fields the first one is minutes, so the limit of 59 applies to it; 60 is not taken
    // as hours.
    QTest::newRow("first field over 59 needs seconds") << "60:00.000" << false << qint64(0);
    QTest::newRow("minutes of one digit") << "00:1:02.000" << false << qint64(0);
    // White space is refused here, although parse_vtt_time accepts it around the times of a whole
    // line.
    QTest::newRow("white space around") << " 00:01.250 " << false << qint64(0);
    QTest::newRow("comma decimal mark") << "00:00:01,000" << false << qint64(0);
    QTest::newRow("seconds only") << "1.500" << false << qint64(0);
    QTest::newRow("four fields") << "1:00:00:01.000" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("letters") << "00:0a:01.000" << false << qint64(0);
    // The digits alone fit a qint64, but times 3600000 they give about 3.6e22, far over its
    // maximum of about 9.2e18. The answer must be no value, not a wrapped number.
    QTest::newRow("overflowing hours") << "9999999999999999:00:00.000" << false << qint64(0);
}

void TestSubtitleTimes::vtt_time_to_ms() {
    QFETCH(QString, text);
    QFETCH(bool, has_value);
    QFETCH(qint64, expected);
    const std::optional<qint64> result = nuvra::time_to_ms(text);
    QCOMPARE(result.has_value(), has_value);
    // A failed QCOMPARE above has already left the slot, so has_value also describes the result
    // here and the optional is not dereferenced while empty.
    if (has_value)
        QCOMPARE(*result, expected);
}

void TestSubtitleTimes::vtt_timing_line_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("has_value");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");

    QTest::newRow("plain") << "00:00:01.000 --> 00:00:04.000" << true << qint64(1000)
                           << qint64(4000);
    QTest::newRow("cue settings ignored") << "00:01.000 --> 00:04.000 align:start position:10%"
                                          << true << qint64(1000) << qint64(4000);
    QTest::newRow("no spaces") << "00:01.000-->00:02.500" << true << qint64(1000) << qint64(2500);
    // Tab and form feed count as white space around the times; the vertical tab further down does
    // not.
    QTest::newRow("tabs and form feeds")
        << "\t00:01.000\t-->\f00:02.500 " << true << qint64(1000) << qint64(2500);
    // The parser does not sort or reject the pair: 5000 and 1000 come back as written, so whoever
    // uses it must cope with an end before the start.
    QTest::newRow("end before start kept")
        << "00:05.000 --> 00:01.000" << true << qint64(5000) << qint64(1000);
    QTest::newRow("SubRip commas")
        << "00:00:01,000 --> 00:00:04,000" << false << qint64(0) << qint64(0);
    QTest::newRow("no end time") << "00:01.000 -->   " << false << qint64(0) << qint64(0);
    // This text contains "-->" after an extra hyphen, so merely searching for the arrow would not
    // be strict enough.
    QTest::newRow("longer arrow") << "00:01.000 ---> 00:02.000" << false << qint64(0) << qint64(0);
    QTest::newRow("vertical tab") << "00:01.000\v-->\v00:02.000" << false << qint64(0) << qint64(0);
    // A valid start does not rescue the line: one bad time means no pair at all.
    QTest::newRow("seconds over 59")
        << "00:01.000 --> 00:75.000" << false << qint64(0) << qint64(0);
}

void TestSubtitleTimes::vtt_timing_line() {
    QFETCH(QString, line);
    QFETCH(bool, has_value);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    const auto times = nuvra::parse_vtt_time(line);
    QCOMPARE(times.has_value(), has_value);
    if (has_value) {
        QCOMPARE(times->first, start);
        QCOMPARE(times->second, end);
    }
}

void TestSubtitleTimes::ttml_time_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("has_value");
    QTest::addColumn<qint64>("expected");
    // Tells apart two kinds of failure: forms that give no value silently, and malformed numbers
    // that also print one error line.
    QTest::addColumn<bool>("prints_error");

    QTest::newRow("empty") << "" << false << qint64(0) << false;
    QTest::newRow("milliseconds") << "1500ms" << true << qint64(1500) << false;
    QTest::newRow("seconds") << "3s" << true << qint64(3000) << false;
    QTest::newRow("fractional seconds") << "1.5s" << true << qint64(1500) << false;
    // 1.001 * 1000 is slightly below 1001 in double precision, so cutting off the fraction leaves
    // 1000. Rounding in the parser would break this row.
    QTest::newRow("truncated in double precision") << "1.001s" << true << qint64(1000) << false;
    QTest::newRow("negative seconds") << "-0.5s" << true << qint64(-500) << false;
    QTest::newRow("clock") << "01:00:02" << true << qint64(3602000) << false;
    QTest::newRow("clock fraction") << "00:00:01.250" << true << qint64(1250) << false;
    // The fraction is filled up to three digits, so .5 means 500 ms and not 5 ms; a longer one is
    // cut, so .12345 gives 123 ms.
    QTest::newRow("short fraction padded") << "00:00:01.5" << true << qint64(1500) << false;
    QTest::newRow("long fraction cut") << "00:00:01.12345" << true << qint64(1123) << false;
    // This row and the four after it are forms that yield no value and print nothing, unlike the
    // malformed numbers below them.
    QTest::newRow("two clock fields") << "00:01.000" << false << qint64(0) << false;
    QTest::newRow("frames form") << "00:00:01:10" << false << qint64(0) << false;
    QTest::newRow("frames metric") << "10f" << false << qint64(0) << false;
    QTest::newRow("hours metric") << "1h" << false << qint64(0) << false;
    QTest::newRow("ticks metric") << "100t" << false << qint64(0) << false;
    QTest::newRow("fractional milliseconds") << "1.5ms" << false << qint64(0) << true;
    QTest::newRow("seconds not a number") << "abcs" << false << qint64(0) << true;
    // Without its unit this reads "inf", which common number parsers accept as infinity. It must
    // be refused before the conversion to an integer; 1e400 in the next row exceeds the range of
    // double.
    QTest::newRow("infinite seconds") << "infs" << false << qint64(0) << true;
    QTest::newRow("seconds beyond range") << "1e400s" << false << qint64(0) << true;
    QTest::newRow("clock field not a number") << "aa:00:01" << false << qint64(0) << true;
    QTest::newRow("clock fraction not a number") << "00:00:01.x" << false << qint64(0) << true;
    QTest::newRow("clock beyond range") << "9999999999999999:00:00" << false << qint64(0) << true;
}

void TestSubtitleTimes::ttml_time() {
    QFETCH(QString, text);
    QFETCH(bool, has_value);
    QFETCH(qint64, expected);
    QFETCH(bool, prints_error);

    std::optional<qint64> result;
    // The action returns nothing, so the result leaves the lambda through the captured variable.
    const QStringList printed = capture_stdout([&] { result = nuvra::parse_ttml_time(text); });
    QCOMPARE(result.has_value(), has_value);
    if (has_value)
        QCOMPARE(*result, expected);
    if (prints_error) {
        QCOMPARE(printed.size(), 1);
        // Only the start of the message is fixed; the text after it may change without breaking
        // the test.
        QVERIFY2(printed.first().startsWith("Error parsing TTML time: "),
                 qPrintable(printed.first()));
    } else {
        // Holds for successes as well as for silent failures: neither may write to standard
        // output.
        QCOMPARE(printed, QStringList());
    }
}

NUVRA_TEST_MAIN(TestSubtitleTimes)
#include "tst_subtitle_times.moc"
