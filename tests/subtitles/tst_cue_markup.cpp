// Cue text to the rich text the subtitle band shows: which markup is rendered, which is dropped,
// what is escaped, and how much of a hostile cue is laid out.

#include "test_support.h"

#include "subtitles/cue_markup.h"

#include <QTextDocument>

namespace {

// Each data row feeds one cue to cue_to_rich_text, and the result is checked twice: as an exact
// string, and as the plain text a QTextDocument makes of it. The first check pins the markup
// handed on, the second what Qt's HTML import leaves of it. Oversized cues go the same way but are
// checked by length, line count and closing ellipsis. The two span constants frame every
// conversion, so the rows spell out only what lies between them.
const QString open_span = QStringLiteral("<span style=\"white-space:pre-wrap\">");
const QString close_span = QStringLiteral("</span>");

// What a screen reader gets from the band: the document's plain text, line breaks as LF.
QString plain_text_of(const QString &rich_text) {
    // toPlainText also turns no-break spaces into ordinary ones, so a U+00A0 in the rich text is
    // expected as a plain space here.
    QTextDocument document;
    document.setHtml(rich_text);
    return document.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
}

} // namespace

// Qt Test runs a slot ending in _data first, then the slot of the same name once per row, so the
// names must stay paired. Column names and types must match the QFETCH calls.
class TestCueMarkup : public QObject {
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
    void hostile_cues_are_cut_data();
    void hostile_cues_are_cut();
};

void TestCueMarkup::conversion_data() {
    QTest::addColumn<QString>("cue");
    QTest::addColumn<QString>("rich");  // between the white-space span's tags
    QTest::addColumn<QString>("plain"); // what a screen reader gets

    // A plain cue is its text; its line breaks and runs of spaces stay.
    QTest::newRow("plain two lines") << "Hello\nworld"
                                     << "Hello<br>world"
                                     << "Hello\nworld";
    // The pre-wrap style of the outer span is what passes the plain check: without it the HTML
    // import would collapse the two spaces into one.
    QTest::newRow("spaces kept") << "a  b"
                                 << "a  b"
                                 << "a  b";
    QTest::newRow("CR LF is one break") << "a\r\nb"
                                        << "a<br>b"
                                        << "a\nb";
    // SubRip styling, also when the first line has no tag and across lines.
    QTest::newRow("italics on the second line") << "Plain\n<i>leaning</i>"
                                                << "Plain<br><i>leaning</i>"
                                                << "Plain\nleaning";
    QTest::newRow("bold over a line break") << "<b>one\ntwo</b>"
                                            << "<b>one<br>two</b>"
                                            << "one\ntwo";
    QTest::newRow("upper-case tags") << "<I>x</I><U>y</U><S>z</S>"
                                     << "<i>x</i><u>y</u><s>z</s>"
                                     << "xyz";
    // The colour is written out afresh as lower-case #rrggbb, not copied from the cue, so a name
    // and a hex value come out in the same form.
    QTest::newRow("named colour") << "<font color=\"yellow\">Hi</font>"
                                  << "<font color=\"#ffff00\">Hi</font>"
                                  << "Hi";
    QTest::newRow("hex colour, unquoted, other attributes ignored")
        << "<font face=\"Arial\" color=#FF8000 size=3>Hi</font>"
        << "<font color=\"#ff8000\">Hi</font>"
        << "Hi";
    // With no colour to show, no font tag is opened, and the closing tag must then leave nothing
    // behind either.
    QTest::newRow("font without a colour") << "<font face=\"x\">Hi</font>"
                                           << "Hi"
                                           << "Hi";
    // WebVTT.
    QTest::newRow("voice name hidden") << "<v Roger Bingham>We are in New York City</v>"
                                       << "We are in New York City"
                                       << "We are in New York City";
    QTest::newRow("class and language spans") << "<c.yellow.bg_blue>Hi</c> <lang en-GB>there</lang>"
                                              << "Hi there"
                                              << "Hi there";
    QTest::newRow("timestamps dropped") << "Never <00:00:01.500>drink <00:02.000>liquid"
                                        << "Never drink liquid"
                                        << "Never drink liquid";
    // Unlike an unknown tag, rt takes its text with it: "kan" and "ji" go, the base characters
    // stay.
    QTest::newRow("ruby keeps its base") << "<ruby>漢<rt>kan</rt>字<rt>ji</rt></ruby>"
                                         << "漢字"
                                         << "漢字";
    // ASS override blocks.
    QTest::newRow("override blocks dropped") << "{\\an8}Top {\\i1}line{\\i0}"
                                             << "Top line"
                                             << "Top line";
    QTest::newRow("braces without a backslash are text") << "{sic}"
                                                         << "{sic}"
                                                         << "{sic}";
    // Character references decoded once, then shown as text.
    QTest::newRow("references") << "Tom &amp; Jerry &lt;3 &#233;&#x263A;&nbsp;!"
                                << "Tom &amp; Jerry &lt;3 é☺\u00A0!"
                                << "Tom & Jerry <3 é☺ !";
    // The cue decodes to "&lt;", is escaped again to "&amp;lt;", and the document shows "&lt;". A
    // second decoding would show "<" instead.
    QTest::newRow("decoded once") << "&amp;lt;"
                                  << "&amp;lt;"
                                  << "&lt;";
    QTest::newRow("unknown reference is text") << "&bogus; & x"
                                               << "&amp;bogus; &amp; x"
                                               << "&bogus; & x";
    // Unknown, unmatched and unclosed tags.
    QTest::newRow("unknown tag dropped, text kept") << "<blink>Hi</blink>"
                                                    << "Hi"
                                                    << "Hi";
    QTest::newRow("unclosed tag closed at the end") << "<i>Hi"
                                                    << "<i>Hi</i>"
                                                    << "Hi";
    QTest::newRow("stray closing tag dropped") << "Hi</b>"
                                               << "Hi"
                                               << "Hi";
    // The </b> arrives while <i> is still open inside it, so both are closed and <i> is opened
    // again for "y". The output is properly nested and "y" stays italic.
    QTest::newRow("misnested tags") << "<b><i>x</b>y</i>"
                                    << "<b><i>x</i></b><i>y</i>"
                                    << "xy";
    QTest::newRow("a script is text-free markup") << "<script>alert(1)</script>"
                                                  << "alert(1)"
                                                  << "alert(1)";
    // What only looks like markup shows as typed.
    QTest::newRow("stray brackets") << "a < b > c"
                                    << "a &lt; b &gt; c"
                                    << "a < b > c";
    // The line ends before the ">", so "<i" is no tag and both brackets are escaped.
    QTest::newRow("bracket never closed on the line") << "<i\nx>"
                                                      << "&lt;i<br>x&gt;"
                                                      << "<i\nx>";
    QTest::newRow("quote and angle in text") << "\"<3\""
                                             << "&quot;&lt;3&quot;"
                                             << "\"<3\"";
    QTest::newRow("html that Qt would render") << "<img src=x><table>t"
                                               << "t"
                                               << "t";
}

void TestCueMarkup::conversion() {
    QFETCH(QString, cue);
    QFETCH(QString, rich);
    QFETCH(QString, plain);
    const QString converted = nuvra::cue_to_rich_text(cue);
    QCOMPARE(converted, open_span + rich + close_span);
    QCOMPARE(plain_text_of(converted), plain);
}

void TestCueMarkup::hostile_cues_are_cut_data() {
    QTest::addColumn<QString>("cue");
    QTest::addColumn<int>("characters"); // visible characters kept before the ellipsis
    QTest::addColumn<int>("lines");

    // The cast gives the value the column's type, int, which Qt Test requires of row data.
    QTest::newRow("one 30 MB line")
        << QString(30'000'000, QLatin1Char('x')) << int(nuvra::max_cue_characters) << 1;
    // 24 is twelve lines of two letters, as line breaks are not counted.
    QTest::newRow("many short lines")
        << QString("ab\n").repeated(100'000) << 24 << nuvra::max_cue_lines;
    // No visible character is ever reached, yet an ellipsis is expected: markup alone must also
    // trigger the cut.
    QTest::newRow("tags only") << QString("<i>").repeated(1'000'000) << 0 << 1;
    // Eleven breaks make exactly twelve lines, the limit itself, so nothing may be cut; -1 stands
    // for no ellipsis.
    QTest::newRow("twelve lines are not cut")
        << QString("ab\n").repeated(11) + "ab" << -1 << nuvra::max_cue_lines;
}

void TestCueMarkup::hostile_cues_are_cut() {
    QFETCH(QString, cue);
    QFETCH(int, characters);
    QFETCH(int, lines);
    const QString converted = nuvra::cue_to_rich_text(cue);
    // This bounds the markup, which the visible count would miss when a cue is all tags. It comes
    // before the document is built, so an oversized result fails here without being laid out.
    QVERIFY2(converted.size() < 40'000, qPrintable(QString::number(converted.size())));
    QString plain = plain_text_of(converted);
    // Breaks plus one, so empty text counts as one line.
    QCOMPARE(int(plain.count(QLatin1Char('\n'))) + 1, lines);
    if (characters < 0) {
        QVERIFY(!plain.endsWith(QChar(0x2026)));
        return;
    }
    QVERIFY(plain.endsWith(QChar(0x2026)));
    // The ellipsis is not part of the cue and must go before counting. For the many short lines,
    // 35 characters remain, less 11 breaks: 24.
    plain.chop(1);
    QCOMPARE(int(plain.size() - plain.count(QLatin1Char('\n'))), characters);
}

NUVRA_TEST_MAIN(TestCueMarkup)
#include "tst_cue_markup.moc"
