// The SubRip, WebVTT and TTML readers, and ASS dialogue read as text, as plain functions of text,
// bytes and files.

#include "test_support.h"

#include "subtitles/ass_dialogue.h"
#include "subtitles/cue_markup.h"
#include "subtitles/srt_reader.h"
#include "subtitles/ttml_reader.h"
#include "subtitles/vtt_reader.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

using nuvra::test::capture_stdout;

// Lets SubtitleCueList travel in a QVariant, which addColumn and QFETCH need for the expected
// lists. The macro specialises a template, so it stands at global scope and ahead of the first
// test that uses the type.
Q_DECLARE_METATYPE(SubtitleCueList)

namespace {

// Start and end are in milliseconds, so the timing 00:00:02,500 is written here as 2500.
SubtitleCue cue(qint64 start, qint64 end, const QString &text) {
    return SubtitleCue{start, end, text};
}

// Renders a list for failure messages, such as [1000-2500 "One"]. The text is filled in last, so a
// percent sign followed by a digit inside a cue cannot be taken for one of the placeholders.
QString describe(const SubtitleCueList &cues) {
    QStringList parts;
    for (const SubtitleCue &c : cues)
        parts << QStringLiteral("[%1-%2 \"%3\"]").arg(c.start).arg(c.end).arg(c.text);
    return parts.join(QLatin1Char(' '));
}

// A macro, so that a failure is reported at the line of the calling test and leaves that test.
// Both arguments appear twice in the expansion, so pass expressions that may run again. The
// preprocessor splits arguments at commas outside parentheses: a braced list of two cues has to go
// into a variable first.
#define COMPARE_CUES(actual, expected)                                                             \
    QVERIFY2((actual) == (expected),                                                               \
             qPrintable("got " + describe(actual) + "\nwanted " + describe(expected)))

// Returns the full path, or an empty string when the file cannot be opened or is written short.
// The QFile closes as the function returns, so the bytes are on disk before a reader opens the
// path. The file goes away with the QTemporaryDir, which therefore has to outlive each use of the
// path.
QString write_file(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Encodes text with or without a leading byte-order mark. Without the flag the encoder writes no
// mark, so a reader has only the bytes themselves to judge by.
QByteArray encoded(QStringConverter::Encoding encoding, const QString &text, bool with_bom) {
    QStringEncoder encoder(encoding, with_bom ? QStringConverter::Flag::WriteBom
                                              : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

// Opens tt, body and div around the content of a row, and ttml_foot closes them in reverse. The
// default namespace set on the root is what makes an unprefixed p in a row a TTML paragraph.
const char ttml_head[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>\n";
const char ttml_foot[] = "\n</div></body></tt>\n";

} // namespace

class TestSubtitleReaders : public QObject {
    Q_OBJECT

private slots:
    void srt_items_data();
    void srt_items();
    void srt_encodings_data();
    void srt_encodings();
    void srt_missing_file_is_an_error();
    void vtt_cues_data();
    void vtt_cues();
    void vtt_nul_reads_as_replacement_character();
    void vtt_file_that_is_not_utf8_gives_nothing();
    void ttml_cues_data();
    void ttml_cues();
    void ttml_text_shows_as_written();
    void ttml_timing_data();
    void ttml_timing();
    void ttml_is_read_as_utf8_data();
    void ttml_is_read_as_utf8();
    void ttml_failures_data();
    void ttml_failures();
    void ass_dialogue_as_text_data();
    void ass_dialogue_as_text();
};

// Covers how lines are grouped into items, then how times are read. Most rows vary the layout
// around the same two cues, so a stray number, blank line or timing line left in a text shows up
// as a difference.
void TestSubtitleReaders::srt_items_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<SubtitleCueList>("expected");

    const SubtitleCueList two = {cue(1000, 2500, "One"), cue(3000, 4000, "Two")};
    QTest::newRow("LF") << "1\n00:00:01,000 --> 00:00:02,500\nOne\n\n"
                           "2\n00:00:03,000 --> 00:00:04,000\nTwo\n"
                        << two;
    QTest::newRow("CR LF") << "1\r\n00:00:01,000 --> 00:00:02,500\r\nOne\r\n\r\n"
                              "2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\n\r\n"
                           << two;
    // Two carriage returns in a row make the blank line between the items, and the last text ends
    // with the input.
    QTest::newRow("lone CR") << "1\r00:00:01,000 --> 00:00:02,500\rOne\r\r"
                                "2\r00:00:03,000 --> 00:00:04,000\rTwo"
                             << two;
    QTest::newRow("no line end at the end") << "1\n00:00:01,000 --> 00:00:02,500\nOne\n\n"
                                               "2\n00:00:03,000 --> 00:00:04,000\nTwo"
                                            << two;
    // Lines holding just a space or a tab count as blank here and leave no trace in the text of
    // the first cue. WebVTT differs: there such a line stays in the cue.
    QTest::newRow("extra blank lines") << "\n\n1\n00:00:01,000 --> 00:00:02,500\nOne\n\n \n\t\n\n"
                                          "2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n\n"
                                       << two;
    QTest::newRow("no item numbers") << "00:00:01,000 --> 00:00:02,500\nOne\n\n"
                                        "00:00:03,000 --> 00:00:04,000\nTwo\n"
                                     << two;
    // The line before a timing line is dropped whatever it holds, even the letter x. Neither its
    // value nor its order matters.
    QTest::newRow("wrong item numbers") << "7\n00:00:01,000 --> 00:00:02,500\nOne\n\n"
                                           "x\n00:00:03,000 --> 00:00:04,000\nTwo\n"
                                        << two;
    // The 2 directly above a timing line is the number of the next item, not a second text line of
    // the first. Compare the row with 1984, where a blank line follows the digits and they stay
    // text.
    QTest::newRow("no blank line between items") << "1\n00:00:01,000 --> 00:00:02,500\nOne\n"
                                                    "2\n00:00:03,000 --> 00:00:04,000\nTwo\n"
                                                 << two;
    QTest::newRow("dots and one-digit hours") << "1\n0:00:01.000 --> 0:00:02.500\nOne\n\n"
                                                 "2\n0:00:03.000 --> 0:00:04.000\nTwo\n"
                                              << two;
    // Whatever follows the end time is ignored, and the arrow needs no spaces around it.
    QTest::newRow("coordinates after the end time")
        << "1\n00:00:01,000 --> 00:00:02,500 X1:100 X2:600 Y1:20 Y2:50\nOne\n\n"
           "2\n00:00:03,000-->00:00:04,000\nTwo\n"
        << two;
    // The text under a bad timing line has to vanish with it. Neither Lost line may be added to
    // the cue before, and reading picks up again at the third item.
    QTest::newRow("unreadable timing line skips its item")
        << "1\n00:00:01,000 --> 00:00:02,500\nOne\n\n"
           "2\n00:00:0x,000 --> 00:00:02,900\nLost\nLost too\n\n"
           "3\n00:00:03,000 --> 00:00:04,000\nTwo\n"
        << two;
    // Here the broken line follows the first text directly. It still ends that cue, so the text
    // stays One without the 2 or the bad line.
    QTest::newRow("unreadable timing line without blank line before")
        << "1\n00:00:01,000 --> 00:00:02,500\nOne\n"
           "2\n00:00:02 --> soon\nLost\n\n"
           "3\n00:00:03,000 --> 00:00:04,000\nTwo\n"
        << two;
    // 01:02:03,004 is 3600 + 120 + 3 = 3723 seconds and 4 ms, hence 3723004. The tags pass through
    // unchanged, as parsing leaves markup in the cue text.
    QTest::newRow("several lines, markup kept")
        << "1\n01:02:03,004 --> 01:02:05,000\n<i>First</i>\nSecond\n"
        << SubtitleCueList{cue(3723004, 3725000, "<i>First</i>\nSecond")};
    QTest::newRow("number-only text line kept")
        << "1\n00:00:01,000 --> 00:00:02,000\nThe year was\n1984\n\n"
           "2\n00:00:03,000 --> 00:00:04,000\nTwo\n"
        << SubtitleCueList{cue(1000, 2000, "The year was\n1984"), cue(3000, 4000, "Two")};
    // Leading zeros add nothing: 013,567 is 13567 ms, and 000:001:002,500 is 60 + 2.5 seconds, or
    // 62500 ms.
    QTest::newRow("one to three digits in minutes and seconds")
        << "00:00:013,567 --> 00:00:014.5\nA\n\n0:1:2,000 --> 000:001:002,500\nB\n"
        << SubtitleCueList{cue(13567, 14500, "A"), cue(62000, 62500, "B")};
    QTest::newRow("four digits in seconds skip the item")
        << "00:00:0013,000 --> 00:00:14,000\nLost\n\n00:00:15,000 --> 00:00:16,000\nKept\n"
        << SubtitleCueList{cue(15000, 16000, "Kept")};
    // The fraction is a decimal part, not a count of milliseconds: ,5 gives 500 and ,25 gives 250.
    QTest::newRow("short fraction is tenths") << "00:00:01,5 --> 00:00:02,25\nA\n"
                                              << SubtitleCueList{cue(1500, 2250, "A")};
    // The list keeps the order of the file, so code that takes it cannot rely on rising start
    // times or on cues that do not overlap.
    QTest::newRow("overlapping and unsorted items kept in order")
        << "00:00:05,000 --> 00:00:06,000\nLate\n\n00:00:01,000 --> 00:00:09,000\nEarly\n"
        << SubtitleCueList{cue(5000, 6000, "Late"), cue(1000, 9000, "Early")};
    QTest::newRow("empty") << "" << SubtitleCueList{};
    // Text without a timing line gives an empty list, not an error.
    QTest::newRow("not subtitles") << "Just some notes\nabout the film.\n" << SubtitleCueList{};
}

void TestSubtitleReaders::srt_items() {
    QFETCH(QString, text);
    QFETCH(SubtitleCueList, expected);
    COMPARE_CUES(nuvra::parse_srt(text), expected);
}

// Each row either names a fixture or carries its own bytes. The rows check that the encoding is
// found from a mark or from the bytes, since SubRip files do not declare one.
void TestSubtitleReaders::srt_encodings_data() {
    QTest::addColumn<QString>("file"); // a committed fixture, or empty to write `bytes`
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("texts"); // the cue texts, in order

    const QString accents = QStringLiteral("Ça va ? Très bien, merci — à bientôt !");
    // The timing line comes first, so a mark left in the text would lose the item.
    const QString srt =
        QStringLiteral("00:00:01,000 --> 00:00:02,000\r\n") + accents + QStringLiteral("\r\n");
    const QStringList one{accents};
    // With no mark, the accented letters have to be recognised as UTF-8 from their byte sequences
    // alone.
    QTest::newRow("UTF-8") << QString() << encoded(QStringConverter::Utf8, srt, false) << one;
    QTest::newRow("UTF-8 with mark")
        << QString() << encoded(QStringConverter::Utf8, srt, true) << one;
    QTest::newRow("UTF-16 LE with mark")
        << QString() << encoded(QStringConverter::Utf16LE, srt, true) << one;
    QTest::newRow("UTF-16 BE with mark")
        << QString() << encoded(QStringConverter::Utf16BE, srt, true) << one;
    // A file whose bytes are valid UTF-8 up to a last byte that starts a character is not UTF-8.
    QTest::newRow("Windows-1252 ending in a letter")
        << QString() << QByteArray("00:00:01,000 --> 00:00:02,000\r\nCaf\xe9")
        << QStringList{QStringLiteral("Café")};
    // The curly apostrophe, œ and € sit in the range 0x80 to 0x9F of Windows-1252, where
    // ISO-8859-1 has control characters. Decoding as plain Latin-1 would fail this row.
    QTest::newRow("Windows-1252") << "french_windows1252.srt" << QByteArray()
                                  << QStringList{
                                         QStringLiteral("Le garçon a mangé un gâteau au café."),
                                         QStringLiteral("Déjà vu : l’élève était très naïve !"),
                                         QStringLiteral("« Où est mon cœur ? » Ça coûte 5 €.")};
    // This row rules out one fixed fallback for files that are not UTF-8: read as Windows-1252,
    // Arabic bytes would come out as accented Latin letters and symbols.
    QTest::newRow("Windows-1256 Arabic") << "arabic_windows1256.srt" << QByteArray()
                                         << QStringList{QStringLiteral("مرحباً بكم في مشغل الوسائط"),
                                                        QStringLiteral("هذه ترجمة عربية للاختبار"),
                                                        QStringLiteral("شكراً لكم على المشاهدة")};
}

void TestSubtitleReaders::srt_encodings() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, texts);

    QTemporaryDir dir;
    const QString path = file.isEmpty() ? write_file(dir, "movie.srt", bytes)
                                        : nuvra::test::data_file("subtitles/" + file);
    // Stops on an absent fixture or a failed write, for which the path is empty. Otherwise
    // read_srt_file would throw and hide the cause.
    QVERIFY(QFile::exists(path));
    const SubtitleCueList cues = nuvra::read_srt_file(path);
    QStringList actual;
    for (const SubtitleCue &c : cues)
        actual << c.text;
    // Has to come before the call of first() below: every row expects at least one text, so a
    // match here proves that the list is not empty.
    QCOMPARE(actual, texts);
    // Each input starts at one second, fixtures included. A new fixture has to keep to that.
    QCOMPARE(cues.first().start, qint64(1000));
}

// The SubRip reader reports a missing file by throwing, whereas the WebVTT reader returns an empty
// list in silence and the TTML reader returns one and prints a message.
void TestSubtitleReaders::srt_missing_file_is_an_error() {
    QTemporaryDir dir;
    const QString path = dir.filePath("gone.srt");
    try {
        nuvra::read_srt_file(path);
        // Reached only when the call above returned without throwing.
        QFAIL("no error for a missing file");
    } catch (const nuvra::SubtitleReadError &error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains("gone.srt"), error.what());
    }
}

// The WebVTT rows are stricter about times than the SubRip ones and looser about what may stand
// around a cue: header lines, identifiers, settings, and blocks that are not cues.
void TestSubtitleReaders::vtt_cues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<SubtitleCueList>("expected");

    QTest::newRow("header, number, cue") << "WEBVTT\n\n1\n00:00:01.000 --> 00:00:04.000\nHello\n"
                                         << SubtitleCueList{cue(1000, 4000, "Hello")};
    // Hours may be left out, so 00:01.000 is one second, or 1000 ms. The header block ends at the
    // blank line and gives no cue.
    QTest::newRow("header lines and CR LF")
        << "WEBVTT - demo\r\nKind: captions\r\n\r\n00:01.000 --> 00:02.000\r\nA\r\nB\r\n"
        << SubtitleCueList{cue(1000, 2000, "A\nB")};
    // CR LF has to count as one line end. Counted as two, it would put a blank line between A and
    // B and cut B off from its cue.
    QTest::newRow("lone CR and mixed line ends")
        << "WEBVTT\r\r00:01.000 --> 00:02.000\rA\r\nB\n\r\n00:03.000 --> 00:04.000\rC\r"
        << SubtitleCueList{cue(1000, 2000, "A\nB"), cue(3000, 4000, "C")};
    // An identifier may be any line above the timing line, also one that starts with a digit or
    // looks like a number and a note. The settings after the end time are not text either.
    QTest::newRow("identifiers are not text")
        << "WEBVTT\n\nintro\n00:01.000 --> 00:04.000 align:start line:0\nHello\n\n"
           "1 - start\n00:05.000 --> 00:06.000\nTwo\n\n"
           "6b1c2f9e-8d3a-4c1b-9f0e-2a7d5c3b1e40\n00:07.000 --> 00:08.000\nThree\n"
        << SubtitleCueList{cue(1000, 4000, "Hello"), cue(5000, 6000, "Two"),
                           cue(7000, 8000, "Three")};
    QTest::newRow("settings glued to the end time")
        << "WEBVTT\n\n00:01.000 --> 00:04.000line:40%\nA\n\n"
           "00:05.000 --> 00:06.000align:start size:50%\nB\n"
        << SubtitleCueList{cue(1000, 4000, "A"), cue(5000, 6000, "B")};
    // Position decides, not content: 7 stands above a timing line and is an identifier, while 1995
    // and 10 come after one and are text.
    QTest::newRow("digit-only lines are text")
        << "WEBVTT\n\n00:01.000 --> 00:04.000\nIn\n1995\n\n7\n00:05.000 --> 00:06.000\n10\n"
        << SubtitleCueList{cue(1000, 4000, "In\n1995"), cue(5000, 6000, "10")};
    QTest::newRow("header ends at the first timing line")
        << "WEBVTT\nKind: captions\n00:01.000 --> 00:02.000\nKept\n"
        << SubtitleCueList{cue(1000, 2000, "Kept")};
    QTest::newRow("timing line inside the text starts the next cue")
        << "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n00:03.000 --> 00:04.000\nB\n"
        << SubtitleCueList{cue(1000, 2000, "A"), cue(3000, 4000, "B")};
    // The 7 belongs to a cue with no text, so both vanish. Comment and style blocks have no timing
    // line and give nothing.
    QTest::newRow("NOTE, STYLE and empty cues give nothing")
        << "WEBVTT\n\nNOTE a comment\nmore\n\nSTYLE\n::cue { color: red }\n\n"
           "7\n00:01.000 --> 00:02.000\n\n00:03.000 --> 00:04.000\nKept\n"
        << SubtitleCueList{cue(3000, 4000, "Kept")};
    // The second timing line must not be read as the text of the first.
    QTest::newRow("a timing line without text gives nothing")
        << "WEBVTT\n\n00:01.000 --> 00:02.000\n00:05.000 --> 00:06.000\nText\n"
        << SubtitleCueList{cue(5000, 6000, "Text")};
    // The additional empty line must neither join the text of A nor keep the timing line of B from
    // being found.
    QTest::newRow("three line feeds start the next block with an identifier")
        << "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\n\n00:03.000 --> 00:04.000\nB\n"
        << SubtitleCueList{cue(1000, 2000, "A"), cue(3000, 4000, "B")};
    // The two spaces stay in the first cue as a line of its text. The second cue is still found,
    // because a timing line starts a new cue even in the middle of a block.
    QTest::newRow("a line of spaces does not separate blocks")
        << "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n  \n00:03.000 --> 00:04.000\nB\n"
        << SubtitleCueList{cue(1000, 2000, "A\n  "), cue(3000, 4000, "B")};
    QTest::newRow("file order, no sorting")
        << "WEBVTT\n\n00:05.000 --> 00:06.000\nLate\n\n00:01.000 --> 00:02.000\nEarly\n"
        << SubtitleCueList{cue(5000, 6000, "Late"), cue(1000, 2000, "Early")};
    // A timing line and a text that a blank line separates are not joined into a cue.
    QTest::newRow("one-line blocks skipped")
        << "WEBVTT\n\n00:01.000 --> 00:02.000\n\nalone\n"
        << SubtitleCueList{}; // A timing line that is not valid loses its cue; the next cue reads.
    // Puts the given timing line above the text Lost and adds a good cue after it, so each row
    // checks both that the bad cue is gone and that reading recovers.
    const auto invalid = [](const char *name, const char *timing) {
        QTest::newRow(name) << QStringLiteral(
                                   "WEBVTT\n\n%1\nLost\n\n00:05.000 --> 00:06.000\nKept\n")
                                   .arg(QLatin1String(timing))
                            << SubtitleCueList{cue(5000, 6000, "Kept")};
    };
    invalid("minutes over 59", "00:60:00.000 --> 00:61:00.000");
    invalid("seconds over 59", "00:00:60.000 --> 00:01:10.000");
    // SubRip accepts one digit here, as its 0:1:2,000 row shows. The two readers therefore cannot
    // share one lenient time parser.
    invalid("minutes of one digit", "00:1:02.000 --> 00:1:03.000");
    invalid("fraction of one digit", "00:01.5 --> 00:02.500");
    invalid("SubRip commas", "00:00:01,000 --> 00:00:04,000");
    // The longer arrow contains the proper one, so a plain search for the arrow would find it.
    // What stands before it has to be checked too.
    invalid("longer arrow", "00:01.000 ---> 00:02.000");
    // QChar::isSpace counts a vertical tab as white space, so trimming with Qt's general functions
    // would wrongly let this line pass.
    invalid("vertical tab around the arrow", "00:01.000\v-->\v00:02.000");
}

// Runs each row twice, from a string and through a file, so that decoding the bytes cannot change
// the result, line ends included.
void TestSubtitleReaders::vtt_cues() {
    QFETCH(QString, text);
    QFETCH(SubtitleCueList, expected);
    COMPARE_CUES(nuvra::parse_vtt(text), expected);

    // The same through a UTF-8 file.
    QTemporaryDir dir;
    const QString path = write_file(dir, "movie.vtt", text.toUtf8());
    COMPARE_CUES(nuvra::read_vtt_file(path), expected);
}

// The length is given because the QByteArray constructor would otherwise stop at the NUL. It adds
// up as 8 bytes of header and blank line, 24 of timing line and 4 of text, 36 in all.
void TestSubtitleReaders::vtt_nul_reads_as_replacement_character() {
    QTemporaryDir dir;
    const QString path =
        write_file(dir, "nul.vtt", QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\nA\0B\n", 36));
    COMPARE_CUES(nuvra::read_vtt_file(path),
                 SubtitleCueList{cue(1000, 2000, QStringLiteral("A\uFFFDB"))});
}

// 0xE9 opens a three-byte sequence in UTF-8 and a line feed follows, so the file is invalid.
// Unlike the SubRip reader, this one tries no other encoding and gives up the whole file.
void TestSubtitleReaders::vtt_file_that_is_not_utf8_gives_nothing() {
    QTemporaryDir dir;
    const QString latin1 =
        write_file(dir, "latin1.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nCaf\xe9\n");
    // A QVERIFY that fails inside the lambda leaves just the lambda. The test still counts as
    // failed, and the comparison of the printed lines runs all the same.
    const QStringList printed = capture_stdout([&] {
        QVERIFY(nuvra::read_vtt_file(latin1).isEmpty());
        QVERIFY(nuvra::read_vtt_file(dir.filePath("missing.vtt")).isEmpty());
    });
    QCOMPARE(printed, QStringList());
}

// Each body is placed in the div between ttml_head and ttml_foot. The last column counts the lines
// written to standard output, so a row also fixes whether a problem is reported or passed over in
// silence.
void TestSubtitleReaders::ttml_cues_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<SubtitleCueList>("expected");
    QTest::addColumn<int>("printed_lines");

    QTest::newRow("clock and seconds") << "<p begin=\"00:00:01.250\" end=\"3s\">Hello</p>"
                                       << SubtitleCueList{cue(1250, 3000, "Hello")} << 0;
    QTest::newRow("line break") << "<p begin=\"1s\" end=\"2s\">Hello<br/>world</p>"
                                << SubtitleCueList{cue(1000, 2000, "Hello\nworld")} << 0;
    // The space between the spans is text of the paragraph itself. Dropping text that is all white
    // space would give Helloworld.
    QTest::newRow("spans separated by white space keep one space")
        << "<p begin=\"1s\" end=\"2s\"><span>Hello</span> <span>world</span></p>"
        << SubtitleCueList{cue(1000, 2000, "Hello world")} << 0;
    QTest::newRow("tails with text and nested spans")
        << "<p begin=\"1s\" end=\"2s\">  Say <span>big <span>bold</span>!</span> world  </p>"
        << SubtitleCueList{cue(1000, 2000, "Say big bold! world")} << 0;
    QTest::newRow("break inside a span")
        << "<p begin=\"1s\" end=\"2s\"><span>One<br/>Two</span></p>"
        << SubtitleCueList{cue(1000, 2000, "One\nTwo")} << 0;
    QTest::newRow("text after the paragraph is not its own")
        << "<p begin=\"1s\" end=\"2s\">A</p> after\n"
        << SubtitleCueList{cue(1000, 2000, "A")} << 0;
    // Elements are matched by namespace, not by prefix. The attributes carry no prefix and still
    // belong to the paragraph.
    QTest::newRow("prefixed namespace")
        << "<t:p xmlns:t=\"http://www.w3.org/ns/ttml\" begin=\"1500ms\" end=\"2s\">Hi</t:p>"
        << SubtitleCueList{cue(1500, 2000, "Hi")} << 0;
    QTest::newRow("other namespace")
        << "<p xmlns=\"urn:other\" begin=\"1s\" end=\"2s\">No</p>" << SubtitleCueList{} << 0;
    // x:begin is another attribute than begin, so the paragraph counts as having no begin and
    // starts with its parent at 0. Its end still applies.
    QTest::newRow("namespaced begin not read: begins with its parent")
        << "<p xmlns:x=\"urn:x\" x:begin=\"1s\" end=\"2s\">Start</p>"
        << SubtitleCueList{cue(0, 2000, "Start")} << 0;
    // A time that is present but unreadable costs the paragraph, unlike an absent one, which falls
    // back to the parent. The next paragraph is still read.
    QTest::newRow("unreadable time dropped with a message")
        << "<p begin=\"1.5.2s\" end=\"2s\">No</p><p begin=\"1s\" end=\"2s\">Yes</p>"
        << SubtitleCueList{cue(1000, 2000, "Yes")} << 1;
    QTest::newRow("empty text dropped")
        << "<p begin=\"1s\" end=\"2s\">  <span> </span> </p>" << SubtitleCueList{} << 0;
    QTest::newRow("document order at any depth")
        << "<p begin=\"5s\" end=\"6s\">Late</p><div><div><p begin=\"1s\" end=\"2s\">Deep</p>"
           "</div></div>"
        << SubtitleCueList{cue(5000, 6000, "Late"), cue(1000, 2000, "Deep")} << 0;
    // The XML reader turns the reference into a bare ampersand, and the cue text holds it escaped
    // again, because that text is read as markup later. The comment leaves no gap between the runs
    // around it.
    QTest::newRow("entities and comments")
        << "<p begin=\"1s\" end=\"2s\">Tom &amp; <!-- note -->Jerry</p>"
        << SubtitleCueList{cue(1000, 2000, "Tom &amp; Jerry")} << 0;
    QTest::newRow("decoded markup characters go to the band as references")
        << "<p begin=\"1s\" end=\"2s\">&lt;i&gt;x&lt;/i&gt; {\\an8}</p>"
        << SubtitleCueList{cue(1000, 2000, "&lt;i&gt;x&lt;/i&gt; &#123;\\an8}")} << 0;
    // White space as TTML defines it.
    QTest::newRow("pretty-printed paragraph")
        << "<p begin=\"1s\" end=\"2s\">\n      <span>red</span>\n      and\n      "
           "<span>green</span>\t<br/>\n      next   line  \n    </p>"
        << SubtitleCueList{cue(1000, 2000, "red and green\nnext line")} << 0;
    // White space collapses outside the span, so two spaces become one, while inside it the double
    // space and the line feed stay.
    QTest::newRow("preserved white space")
        << "<p begin=\"1s\" end=\"2s\">a  <span xml:space=\"preserve\">b  c\nd</span>  e</p>"
        << SubtitleCueList{cue(1000, 2000, "a b  c\nd e")} << 0;
    QTest::newRow("metadata and other namespaces not shown")
        << "<p begin=\"1s\" end=\"2s\" xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\">"
           "<metadata><ttm:desc>hidden</ttm:desc></metadata>Shown<ttm:desc>no</ttm:desc>"
           "<x:y xmlns:x=\"urn:x\">nor this</x:y></p>"
        << SubtitleCueList{cue(1000, 2000, "Shown")} << 0;
}

// Each row gives a whole tt content, so that body, div and p can carry times. It covers how
// intervals nest, where an absent end comes from, and how the time units convert.
void TestSubtitleReaders::ttml_timing_data() {
    QTest::addColumn<QString>("parameters"); // attributes of the tt element
    QTest::addColumn<QString>("body");       // the content of the tt element
    QTest::addColumn<SubtitleCueList>("expected");

    // Taking the list as a typed parameter lets the rows write it as bare braces, with {} for no
    // cues.
    const auto row = [](const char *name, const char *parameters, const char *body,
                        const SubtitleCueList &expected) {
        QTest::newRow(name) << parameters << body << expected;
    };
    row("dur", "", "<body><p begin=\"1s\" dur=\"2s\">A</p></body>", {cue(1000, 3000, "A")});
    // A ends at the earlier of 5 s and 1 + 2 = 3 s, and B at the earlier of 2 s and 1 + 5 = 6 s.
    row("end and dur: the earlier ends", "",
        "<body><p begin=\"1s\" end=\"5s\" dur=\"2s\">A</p><p begin=\"1s\" end=\"2s\" "
        "dur=\"5s\">B</p></body>",
        {cue(1000, 3000, "A"), cue(1000, 2000, "B")});
    // The begins add up on the way down: 1 + 2 + 3 = 6 s, and the duration of 1 s ends the cue at
    // 7 s.
    row("times count from the parent", "",
        "<body begin=\"1s\"><div begin=\"2s\"><p begin=\"3s\" dur=\"1s\">A</p></div></body>",
        {cue(6000, 7000, "A")});
    // A takes the whole interval of the div. B begins at 1 + 2 = 3 s and shares the end at 4 s.
    row("no end: as long as the parent", "",
        "<body><div begin=\"1s\" end=\"4s\"><p>A</p><p begin=\"2s\">B</p></div></body>",
        {cue(1000, 4000, "A"), cue(3000, 4000, "B")});
    // A is cut from 5 s to 3 s. B would begin at 4 s, after its parent has ended, so nothing of it
    // is left.
    row("clipped by the parent", "",
        "<body><div end=\"3s\"><p begin=\"2s\" end=\"5s\">A</p><p begin=\"4s\" "
        "end=\"5s\">B</p></div></body>",
        {cue(2000, 3000, "A")});
    // A paragraph that nothing ends lasts until the media ends.
    const qint64 open_end = nuvra::cue_open_end;
    row("no end anywhere: until the media ends", "", "<body><p begin=\"1s\">A</p></body>",
        {cue(1000, open_end, "A")});
    row("no timing at all: from the parent's begin", "",
        "<body><div begin=\"3s\"><p>A</p></div></body>", {cue(3000, open_end, "A")});
    // Since the paragraph has no end of its own, it stops with its last span instead of staying
    // open. The lone space between the spans gives no cue.
    row("timed only by its spans: ends with the last span", "",
        "<body><p><span begin=\"1s\" end=\"2s\">One</span> <span begin=\"2s\" "
        "end=\"3s\">Two</span></p></body>",
        {cue(1000, 2000, "One"), cue(2000, 3000, "Two")});
    row("an interval that ends where it begins is no cue", "",
        "<body><div end=\"5s\"><p begin=\"5s\" end=\"8s\">x</p></div>"
        "<p begin=\"1s\" end=\"1s\">y</p><p begin=\"1s\" dur=\"0s\">z</p></body>",
        {});
    // In a sequence just the timed child shows. Omega stays out even for the six seconds after
    // Alpha has ended.
    row("text directly inside a sequence never shows", "",
        "<body><p timeContainer=\"seq\" begin=\"0s\" end=\"10s\"><span dur=\"4s\">Alpha</span> "
        "Omega</p></body>",
        {cue(0, 4000, "Alpha")});
    // The begin of the set counts from the paragraph: 1 + 2 = 3 s. Before that, and in the second
    // paragraph throughout, the text is hidden and gives no cue.
    row("hidden until a set shows it", "xmlns:tts=\"http://www.w3.org/ns/ttml#styling\"",
        "<body><p begin=\"1s\" end=\"5s\" tts:display=\"none\"><set begin=\"2s\" "
        "tts:display=\"auto\"/>Shown</p><p begin=\"1s\" end=\"5s\" "
        "tts:display=\"none\">Never</p></body>",
        {cue(3000, 5000, "Shown")});
    // The XML namespace rules forbid this binding and the one in the next row. The paragraphs have
    // to survive them, with nothing printed.
    row("a prefix bound to the XML namespace is read past",
        "xmlns:x=\"http://www.w3.org/XML/1998/namespace\"",
        "<body><p x:lang=\"en\" begin=\"1s\" end=\"2s\">Kept</p></body>",
        {cue(1000, 2000, "Kept")});
    row("the xml prefix bound elsewhere is read past", "xmlns:xml=\"urn:elsewhere\"",
        "<body><p xml:lang=\"en\" begin=\"1s\" end=\"2s\">Kept</p></body>",
        {cue(1000, 2000, "Kept")});
    // Lyrics of music services: absolute times in seconds or m:ss.fff, word spans on one line.
    row("music-service lyrics",
        "xmlns:itunes=\"http://music.apple.com/lyric-ttml-internal\" itunes:timing=\"Word\"",
        "<body><div begin=\"19.764\" end=\"1:02.345\"><p begin=\"19.764\" end=\"23.456\">"
        "<span begin=\"19.764\" end=\"20.100\">Hello</span> <span begin=\"20.100\" "
        "end=\"21.5\">bright</span> <span begin=\"21.5\" end=\"23.456\">world</span></p>"
        "<p begin=\"1:00.5\" end=\"1:02.345\">Last line</p></div></body>",
        {cue(19764, 23456, "Hello bright world"), cue(60500, 62345, "Last line")});
    // The div, the paragraph and the first span all give 00:01.500, and the cue starts at 1500 ms,
    // not at the sum of 4500. The word spans do not split the line into several cues either.
    row("music-service lyrics in mm:ss.fff", "xmlns:amll=\"http://www.example.com/ns/amll\"",
        "<body><div begin=\"00:01.500\"><p begin=\"00:01.500\" end=\"00:04.000\"><span "
        "begin=\"00:01.500\" end=\"00:02.000\">Hi</span><span begin=\"00:02.000\" "
        "end=\"00:04.000\"> there</span></p></div></body>",
        {cue(1500, 4000, "Hi there")});
    // Each child counts from the end of the one before: A ends at 1 s, B at 3 s, and C waits one
    // more second and runs from 4 s to 5 s.
    row("sequence", "",
        "<body><div timeContainer=\"seq\"><p dur=\"1s\">A</p><p dur=\"2s\">B</p>"
        "<p begin=\"1s\" dur=\"1s\">C</p></div></body>",
        {cue(0, 1000, "A"), cue(1000, 3000, "B"), cue(4000, 5000, "C")});
    // The last clock field counts frames: 12 / 25 = 0.48 s, which gives 1480 ms.
    row("clock with frames", "ttp:frameRate=\"25\"",
        "<body><p begin=\"00:00:01:12\" end=\"00:00:02:00\">A</p></body>", {cue(1480, 2000, "A")});
    row("frames at 30 by default", "", "<body><p begin=\"15f\" end=\"45f\">A</p></body>",
        {cue(500, 1500, "A")});
    // The real rate is 30 × 1000 / 1001, about 29.97 frames a second. Thirty frames last 1001 ms,
    // and 12 frames last 400.4 ms, which rounds to 400 after the full second.
    row("frame rate multiplier", "ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\"",
        "<body><p begin=\"30f\" end=\"00:00:01:12\">A</p></body>", {cue(1001, 1400, "A")});
    row("ticks", "ttp:tickRate=\"10000000\"",
        "<body><p begin=\"10000000t\" end=\"25000000t\">A</p></body>", {cue(1000, 2500, "A")});
    row("ticks count frames without a tick rate", "ttp:frameRate=\"25\"",
        "<body><p begin=\"25t\" end=\"50t\">A</p></body>", {cue(1000, 2000, "A")});
    // 0.5 minutes are 30 s and 0.01 hours are 36 s. Half milliseconds round up: 1.5 becomes 2 and
    // 2.5 becomes 3.
    row("hours, minutes and fractional milliseconds", "",
        "<body><p begin=\"0.5m\" end=\"0.01h\">A</p><p begin=\"1.5ms\" end=\"2.5ms\">B</p>"
        "</body>",
        {cue(30000, 36000, "A"), cue(2, 3, "B")});
    // The paragraph is cut wherever its visible text changes. The span shows from 1 + 1 = 2 s to 1
    // + 2 = 3 s, so three cues follow one another, and the space after Hi is trimmed while Hi
    // stands alone.
    row("spans timed inside a paragraph", "",
        "<body><p begin=\"1s\" end=\"4s\">Hi <span begin=\"1s\" end=\"2s\">there</span>"
        "</p></body>",
        {cue(1000, 2000, "Hi"), cue(2000, 3000, "Hi there"), cue(3000, 4000, "Hi")});
    // The break sits in the first span and disappears with it. One alone has no trailing line end,
    // and Two alone has no empty first line.
    row("rolling lines", "",
        "<body><p begin=\"0s\" end=\"3s\"><span end=\"2s\">One<br/></span>"
        "<span begin=\"1s\">Two</span></p></body>",
        {cue(0, 1000, "One"), cue(1000, 2000, "One\nTwo"), cue(2000, 3000, "Two")});
    row("paragraphs in the head not shown", "",
        "<head><metadata><p begin=\"1s\" end=\"2s\">No</p></metadata></head>"
        "<body><p begin=\"1s\" end=\"2s\">Yes</p></body>",
        {cue(1000, 2000, "Yes")});
}

void TestSubtitleReaders::ttml_timing() {
    QFETCH(QString, parameters);
    QFETCH(QString, body);
    QFETCH(SubtitleCueList, expected);
    // Binds the ttp prefix for all rows, since the rows with frame and tick rates use it without
    // declaring it. Other prefixes have to come with the parameters of the row.
    const QString document = "<tt xmlns=\"http://www.w3.org/ns/ttml\" "
                             "xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\" " +
                             parameters + ">" + body + "</tt>";
    SubtitleCueList cues;
    const QStringList printed =
        capture_stdout([&] { cues = nuvra::parse_ttml(document.toUtf8()); });
    COMPARE_CUES(cues, expected);
    // No timing row may print anything, not even those where paragraphs drop out.
    QCOMPARE(printed, QStringList());
}

void TestSubtitleReaders::ttml_cues() {
    QFETCH(QString, body);
    QFETCH(SubtitleCueList, expected);
    QFETCH(int, printed_lines);

    const QByteArray document = ttml_head + body.toUtf8() + ttml_foot;
    SubtitleCueList cues;
    const QStringList printed = capture_stdout([&] { cues = nuvra::parse_ttml(document); });
    COMPARE_CUES(cues, expected);
    QCOMPARE(printed.size(), printed_lines);
}

// The XML reader decodes "&lt;i&gt;" once: the band shows the characters, not italics.
void TestSubtitleReaders::ttml_text_shows_as_written() {
    // Follows one text through parse_ttml and then convert_cue. The first escapes what the XML
    // reader decoded and the second undoes that, so the doubly escaped ampersand shows as &amp;
    // and the brace block shows as plain characters.
    const QByteArray document =
        ttml_head +
        QByteArray("<p begin=\"1s\" end=\"2s\">&lt;i&gt;Tom&lt;/i&gt; &amp;amp; "
                   "{\\an8}<span>Jerry</span></p>") +
        ttml_foot;
    const SubtitleCueList cues = nuvra::parse_ttml(document);
    QCOMPARE(cues.size(), 1);
    const nuvra::CueText shown = nuvra::convert_cue(cues.first().text);
    QCOMPARE(shown.plain, QStringLiteral("<i>Tom</i> &amp; {\\an8}Jerry"));
    QVERIFY2(!shown.rich.contains("<i>"), qPrintable(shown.rich));
}

// An encoding named in the XML declaration is not followed: the same UTF-8 bytes come after each
// prefix. Obeying the ISO-8859-1 row would turn é into two characters.
void TestSubtitleReaders::ttml_is_read_as_utf8_data() {
    QTest::addColumn<QByteArray>("prefix"); // what comes before the root element
    QTest::addColumn<bool>("well_formed");

    QTest::newRow("no declaration") << QByteArray() << true;
    QTest::newRow("UTF-8 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << true;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<?xml version='1.0'?>") << true;
    QTest::newRow("Latin-1 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") << true;
    // Single quotes and spaces around the equals sign are legal in a declaration, so whatever
    // handles the encoding value has to cope with them.
    QTest::newRow("UTF-16 declared")
        << QByteArray("<?xml version='1.0' encoding = 'UTF-16' ?>") << true;
    // The quote is not closed before the declaration ends, so this is an error in the XML itself
    // and the whole document is lost.
    QTest::newRow("unclosed declaration value")
        << QByteArray("<?xml version='1.0' encoding='x ?>") << false;
}

void TestSubtitleReaders::ttml_is_read_as_utf8() {
    QFETCH(QByteArray, prefix);
    QFETCH(bool, well_formed);
    const QByteArray document = prefix + "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body>"
                                         "<p begin=\"1s\" end=\"2s\">Café ☕</p></body></tt>";
    SubtitleCueList cues;
    const QStringList printed = capture_stdout([&] { cues = nuvra::parse_ttml(document); });
    const SubtitleCueList expected =
        well_formed ? SubtitleCueList{cue(1000, 2000, QStringLiteral("Café ☕"))}
                    : SubtitleCueList{};
    COMPARE_CUES(cues, expected);
    QCOMPARE(printed.size(), well_formed ? 0 : 1);
}

// Each row breaks at a different stage: tag nesting, decoding, namespaces, opening the file. The
// head is wrapped in QByteArray because two character arrays cannot be added.
void TestSubtitleReaders::ttml_failures_data() {
    QTest::addColumn<QByteArray>("bytes"); // empty: the file does not exist

    QTest::newRow("not well-formed")
        << QByteArray(ttml_head) + "<p begin=\"1s\" end=\"2s\">Open</div></body></tt>";
    QTest::newRow("not UTF-8") << QByteArray(ttml_head) + "<p begin=\"1s\" end=\"2s\">Caf\xe9</p>" +
                                      ttml_foot;
    QTest::newRow("undeclared prefix")
        << QByteArray(ttml_head) + "<x:p begin=\"1s\" end=\"2s\">A</x:p>" + ttml_foot;
    QTest::newRow("missing file") << QByteArray();
}

void TestSubtitleReaders::ttml_failures() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path =
        bytes.isEmpty() ? dir.filePath("gone.ttml") : write_file(dir, "broken.ttml", bytes);
    SubtitleCueList cues;
    const QStringList printed = capture_stdout([&] { cues = nuvra::read_ttml_file(path); });
    QVERIFY(cues.isEmpty());
    // Exactly one message, whatever the cause, and the cue list stays empty. No exception may
    // leave the reader, unlike with a missing SubRip file.
    QCOMPARE(printed.size(), 1);
    QVERIFY2(printed.first().startsWith("Error loading TTML file: "), qPrintable(printed.first()));
}

void TestSubtitleReaders::ass_dialogue_as_text_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<SubtitleCueList>("cues");
    // This Dialogue line stands before the [Events] section, so it has to be ignored although its
    // times are readable.
    const QString header =
        "[Script Info]\nDialogue: 0,0:00:00.00,0:00:09.00,D,,0,0,0,,not an event\n";
    // The result is sorted by start time, unlike that of the SubRip and WebVTT readers. Text is
    // the tenth and last field, so its commas belong to it. Fractions are hundredths: 0:00:05.50
    // gives 5500. \N becomes a line feed and \h a space, while the override block stays in the
    // text.
    QTest::newRow("usual format, out of order, commas and breaks in the text")
        << header + "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                    "MarginV, Effect, Text\r\n"
                    "Dialogue: 0,0:00:05.50,0:00:07.00,Default,,0,0,0,,Later, then\\Nnext\r\n"
                    "Comment: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,a comment\r\n"
                    "Dialogue: 0,1:02:03.25,1:02:04.00,Default,,0,0,0,,{\\i1}Late\\hnight\r\n"
                    "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,First\r\n"
        << SubtitleCueList{cue(1000, 2000, "First"), cue(5500, 7000, "Later, then\nnext"),
                           cue(3723250, 3724000, "{\\i1}Late night")};
    // The Format line sets which field is which, here just three. Each line after the first fails
    // in its own way: an unreadable time, an end before the start, too few fields, and text of
    // spaces alone. None of them stops the reading.
    QTest::newRow("own field order, broken lines skipped")
        << QString("[Events]\nFormat: Start, End, Text\n"
                   "Dialogue: 0:00:03.00,0:00:04.00,Three\n"
                   "Dialogue: 0:00:x,0:00:04.00,bad time\n"
                   "Dialogue: 0:00:05.00,0:00:04.00,ends before it starts\n"
                   "Dialogue: 0:00:06.00\n"
                   "Dialogue: 0:00:07.00,0:00:08.00,  \n")
        << SubtitleCueList{cue(3000, 4000, "Three")};
    QTest::newRow("no events") << QString("[Script Info]\nTitle: x\n") << SubtitleCueList{};
}

void TestSubtitleReaders::ass_dialogue_as_text() {
    QFETCH(QString, script);
    QFETCH(SubtitleCueList, cues);
    QCOMPARE(nuvra::parse_ass_dialogue(script), cues);
}

NUVRA_TEST_MAIN(TestSubtitleReaders)
#include "tst_subtitle_readers.moc"
