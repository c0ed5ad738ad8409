// The subtitle worker: the reader picked by extension, the hand-over of the cue list from its
// thread, the position lookup and stopping.

#include "test_support.h"

#include "subtitles/subtitle_worker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <memory>

using nuvra::test::capture_stdout;

namespace {

// Gives the path of the new file, or an empty string if opening or writing failed. A worker given
// an empty path ends without cues, so such a failure shows up as start_and_load() returning false.
// The file is closed on return, before a worker can open it.
QString write_file(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Starts the worker and waits until its cue list is published.
bool start_and_load(SubtitleWorker &worker) {
    // A list with something in it is the sign that loading is over, so this suits just files with
    // at least one cue; with none it would wait the full ten seconds and return false. The list
    // can be asked for before it is published and is then empty, not null.
    worker.start();
    return QTest::qWaitFor([&] { return !worker.subtitles()->isEmpty(); }, 10000);
}

// Writes a time the SubRip way. 3723004 ms becomes "01:02:03,004": 1 whole hour, 62 minutes of
// which 2 remain, 3723 seconds of which 3 remain, and 4 ms.
QByteArray clock(qint64 ms) {
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60,
                             ms / 1000 % 60, ms % 1000)
        .toLatin1();
}

// Cue i runs from i s to i s + 900 ms.
QByteArray large_srt(int cues) {
    QByteArray text;
    // With six-digit numbers a cue takes 56 bytes, so 64 for each lets the text grow without being
    // moved.
    text.reserve(cues * 64);
    for (int i = 0; i < cues; ++i) {
        text += QByteArray::number(i + 1) + "\n" + clock(i * 1000LL) + " --> " +
                clock(i * 1000LL + 900) + "\nCue number " + QByteArray::number(i + 1) + "\n\n";
    }
    return text;
}

// The three samples hold the same cue, from 1 s to 2 s, and differ in the text, which tells which
// reader took the file.
const char srt_text[] = "1\n00:00:01,000 --> 00:00:02,000\nFrom SubRip\n";
const char vtt_text[] = "WEBVTT\n\n00:01.000 --> 00:02.000\nFrom WebVTT\n";
const char ttml_text[] = "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body>"
                         "<p begin=\"1s\" end=\"2s\">From TTML</p></body></tt>";

} // namespace

// Drives a real worker thread from the test's own thread. The usual path is start(), a wait for
// the published list, then update_position(), which looks up the text and emits subtitle_updated
// when it changes. The signal comes during that call, so a spy can be read straight after it
// without running an event loop. stop() returns once the thread has finished, which is why
// isFinished() is checked right behind it.
class TestSubtitleWorker : public QObject {
    Q_OBJECT

private slots:
    void reader_follows_the_extension_data();
    void reader_follows_the_extension();
    void position_lookup_data();
    void position_lookup();
    void nothing_before_the_list_is_published();
    void stop_during_a_parse_abandons_it_data();
    void stop_during_a_parse_abandons_it();
    void chosen_encoding_reads_the_file_data();
    void chosen_encoding_reads_the_file();
    void unreadable_subrip_file_prints_and_ends();
    void idles_until_stopped();
    void empty_path_ends_at_once();
};

void TestSubtitleWorker::reader_follows_the_extension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");

    QTest::newRow("srt") << "movie.srt" << QByteArray(srt_text) << "From SubRip";
    QTest::newRow("upper-case SRT") << "movie.SRT" << QByteArray(srt_text) << "From SubRip";
    QTest::newRow("vtt") << "movie.Vtt" << QByteArray(vtt_text) << "From WebVTT";
    QTest::newRow("ttml") << "movie.ttml" << QByteArray(ttml_text) << "From TTML";
    QTest::newRow("upper-case XML") << "movie.XML" << QByteArray(ttml_text) << "From TTML";
    // Text files and files without an extension both go to the SubRip reader.
    QTest::newRow("txt as SubRip") << "movie.txt" << QByteArray(srt_text) << "From SubRip";
    // An ASS/SSA script's dialogue as text (the secondary subtitle; libass draws the first).
    QTest::newRow("ssa as text")
        << "movie.SSA"
        << QByteArray("[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,From ASS\n")
        << "From ASS";
    QTest::newRow("no extension") << "movie" << QByteArray(srt_text) << "From SubRip";
}

void TestSubtitleWorker::reader_follows_the_extension() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, text);

    QTemporaryDir dir;
    SubtitleWorker worker(write_file(dir, name, content));
    QVERIFY(start_and_load(worker));
    const auto cues = worker.subtitles();
    QCOMPARE(cues->size(), 1);
    // Times are in milliseconds, and the text comes without its line end.
    QCOMPARE(cues->first(), (SubtitleCue{1000, 2000, text}));
    worker.stop();
    QVERIFY(worker.isFinished());
}

// Each row is a sequence for one worker, because what is emitted depends on the text shown before.
// The last column lists the changes, not one entry per position.
void TestSubtitleWorker::position_lookup_data() {
    QTest::addColumn<QByteArray>("srt");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QStringList>("emitted");

    const QByteArray one = "00:00:01,000 --> 00:00:04,000\nA\n";
    // 999 emits nothing, 1000 emits "A", 2500 and 4000 change nothing, 4001 emits the empty text
    // that clears the screen, and 4002 stays silent.
    QTest::newRow("both ends inclusive, then empty once")
        << one << QList<int>{999, 1000, 2500, 4000, 4001, 4002} << QStringList{"A", ""};
    QTest::newRow("nothing before the first cue")
        << one << QList<int>{0, 500, 999} << QStringList{};
    QTest::newRow("overlap: both, the earlier start on top")
        << QByteArray("00:00:01,000 --> 00:00:05,000\nA\n\n00:00:03,000 --> 00:00:06,000\nB\n")
        << QList<int>{2000, 4000, 5500} << QStringList{"A", "A\nB", "B"};
    // At 3500 all three cues are active: A comes first for its earlier start, and B and C, which
    // both start at 3000, keep their order in the file. At 4500 C is over.
    QTest::newRow("overlap: start order, not file order")
        << QByteArray("00:00:03,000 --> 00:00:06,000\nB\n\n00:00:01,000 --> 00:00:05,000\nA\n"
                      "\n00:00:03,000 --> 00:00:04,000\nC\n")
        << QList<int>{2000, 3500, 4500} << QStringList{"A", "A\nB\nC", "A\nB"};
    // Both ends are inclusive, so 2000 lies in both cues. Just A is shown there, so that cues
    // which merely touch do not appear together for a moment; B follows at 2001.
    QTest::newRow("shared boundary belongs to the earlier cue")
        << QByteArray("00:00:01,000 --> 00:00:02,000\nA\n\n00:00:02,000 --> 00:00:03,000\nB\n")
        << QList<int>{2000, 2001} << QStringList{"A", "B"};
    // Text is compared, not cues: the second position lies in another cue, but with the same "X"
    // there is nothing to redraw.
    QTest::newRow("same text in a row emits once")
        << QByteArray("00:00:01,000 --> 00:00:02,000\nX\n\n00:00:02,001 --> 00:00:03,000\nX\n")
        << QList<int>{1500, 2500} << QStringList{"X"};
    // The gap emits the empty text once for its two positions. Going back to 1200 must find the
    // first cue again, so the lookup cannot assume that positions grow.
    QTest::newRow("gap, then the next cue, then a seek back")
        << QByteArray("00:00:01,000 --> 00:00:02,000\nA\n\n00:00:03,000 --> 00:00:04,000\nB\n")
        << QList<int>{1500, 2500, 2600, 3500, 1200} << QStringList{"A", "", "B", "A"};
}

void TestSubtitleWorker::position_lookup() {
    QFETCH(QByteArray, srt);
    QFETCH(QList<int>, positions);
    QFETCH(QStringList, emitted);

    QTemporaryDir dir;
    SubtitleWorker worker(write_file(dir, "movie.srt", srt));
    QVERIFY(start_and_load(worker));
    // Set up after loading and before the first position, so it records the whole sequence of
    // changes.
    QSignalSpy spy(&worker, &SubtitleWorker::subtitle_updated);
    for (int position : positions)
        worker.update_position(position);
    QStringList actual;
    for (const QList<QVariant> &arguments : spy)
        actual << arguments.first().toString();
    QCOMPARE(actual, emitted);
}

void TestSubtitleWorker::nothing_before_the_list_is_published() {
    QTemporaryDir dir;
    SubtitleWorker worker(write_file(dir, "movie.srt", "00:00:01,000 --> 00:00:04,000\nA\n"));
    QSignalSpy spy(&worker, &SubtitleWorker::subtitle_updated);
    // Neither report may leave a trace. If 1500 were remembered as already shown, the same
    // position after loading would emit nothing and the last count would be 0.
    worker.update_position(1500);
    worker.update_position(5000);
    QCOMPARE(spy.count(), 0);

    QVERIFY(start_and_load(worker));
    QCOMPARE(spy.count(), 0); // the signal comes from position reports only
    worker.update_position(1500);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), QString("A"));
}

void TestSubtitleWorker::stop_during_a_parse_abandons_it_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Large enough that the parse is still going on when stop() is called right after start().
    // With a small file the list could be published first, and the test would fail by chance.
    constexpr int count = 300000;
    QTest::newRow("SubRip") << "long.srt" << large_srt(count);
    QByteArray vtt = "WEBVTT\r\n\r\n";
    QByteArray ttml = "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>";
    for (int i = 0; i < count; ++i) {
        // The first arg() fills both places marked %1, the second the one marked %2.
        vtt += QStringLiteral("00:%1.000 --> 00:%1.900\r\nCue %2\r\n\r\n").arg(i).arg(i).toUtf8();
        ttml += QStringLiteral("<p begin=\"%1s\" dur=\"1s\">Cue %2</p>").arg(i).arg(i).toUtf8();
    }
    QTest::newRow("WebVTT") << "long.vtt" << vtt;
    QTest::newRow("TTML") << "long.ttml" << ttml + "</div></body></tt>";
}

void TestSubtitleWorker::stop_during_a_parse_abandons_it() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = write_file(dir, name, bytes);
    SubtitleWorker worker(path);
    // There is no wait between start() and stop(), since waiting for the list would let the parse
    // finish.
    worker.start();
    // The parse of several megabytes is far from done: stop() ends it instead of waiting for it,
    // and nothing incomplete is published.
    worker.stop();
    QVERIFY(worker.isFinished());
    QVERIFY(worker.subtitles()->isEmpty());
    QSignalSpy spy(&worker, &SubtitleWorker::subtitle_updated);
    // 1500 lies inside a cue of the long file, in SubRip the one from 1000 to 1900, so a list
    // published by mistake would emit its text here.
    worker.update_position(1500);
    QCOMPARE(spy.count(), 0);
}

void TestSubtitleWorker::chosen_encoding_reads_the_file_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("timing");
    QTest::addColumn<QByteArray>("encoding");
    const QByteArray srt_timing = "00:00:01,000 --> 00:00:02,000";
    const QByteArray vtt_timing = "00:01.000 --> 00:02.000";
    QTest::newRow("SubRip, Greek")
        << "greek.srt" << QByteArray() << srt_timing << QByteArray("windows-1253");
    QTest::newRow("WebVTT, Greek")
        << "greek.vtt" << QByteArray("WEBVTT\n\n") << vtt_timing << QByteArray("windows-1253");
    // The choice wins over detection even when detection reads the file well.
    QTest::newRow("SubRip, read as Cyrillic")
        << "greek.srt" << QByteArray() << srt_timing << QByteArray("windows-1251");
}

// The file's bytes are the same Greek text in windows-1253 for each row; just the encoding given
// to the worker changes. The expected text is those bytes decoded with that encoding, so the
// Cyrillic row expects wrong-looking letters on purpose: they show that the choice was obeyed.
void TestSubtitleWorker::chosen_encoding_reads_the_file() {
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, timing);
    QFETCH(QByteArray, encoding);
    QStringEncoder encoder("windows-1253");
    // Qt may be built without converters for these code pages; the test then fails here and not
    // with a puzzling difference in the text.
    QVERIFY(encoder.isValid());
    const QByteArray greek = encoder.encode(QStringLiteral("Καλημέρα σας"));
    QStringDecoder decoder(encoding.constData());
    QVERIFY(decoder.isValid());
    const QString expected = decoder.decode(greek);
    QTemporaryDir dir;
    const QString path = write_file(dir, name, head + timing + "\n" + greek + "\n");

    SubtitleWorker worker(path, encoding);
    QVERIFY(start_and_load(worker));
    QCOMPARE(worker.subtitles()->first().text, expected);
    worker.stop();
}

void TestSubtitleWorker::unreadable_subrip_file_prints_and_ends() {
    QTemporaryDir dir;
    SubtitleWorker worker(dir.filePath("gone.srt"));
    QSignalSpy spy(&worker, &SubtitleWorker::subtitle_updated);
    bool ended = false;
    // The wait belongs inside the capture, because the message is printed by the worker's thread
    // and could otherwise come after the capture has ended. The result is checked outside, since a
    // failing QVERIFY in the lambda would leave just the lambda.
    const QStringList printed = capture_stdout([&] {
        worker.start();
        ended = worker.wait(10000); // ends by itself, without stop()
    });
    QVERIFY(ended);
    QCOMPARE(printed.size(), 1);
    QVERIFY2(printed.first().startsWith("Error in subtitle worker: "), qPrintable(printed.first()));
    QVERIFY(worker.subtitles()->isEmpty());
    worker.update_position(1000);
    QCOMPARE(spy.count(), 0);
    worker.stop(); // harmless afterwards
}

void TestSubtitleWorker::idles_until_stopped() {
    QTemporaryDir dir;
    auto worker = std::make_unique<SubtitleWorker>(
        write_file(dir, "movie.srt", "00:00:01,000 --> 00:00:04,000\nA\n"));
    QVERIFY(start_and_load(*worker));
    // Time enough for a worker that ends after publishing its list to do so; it has to stay alive
    // until it is told to stop.
    QTest::qWait(250);
    QVERIFY(worker->isRunning());

    QElapsedTimer clock;
    clock.start();
    worker->stop();
    QVERIFY(worker->isFinished());
    // Idling must not delay the end: stop() has one second to wake the thread and join it.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));

    // Destroying a worker that still runs joins its thread first.
    auto running = std::make_unique<SubtitleWorker>(worker->subtitle_file());
    QVERIFY(start_and_load(*running));
    // Qt aborts the program when a QThread is destroyed while running, so reaching the end of this
    // test is the check.
    running.reset();
}

void TestSubtitleWorker::empty_path_ends_at_once() {
    // Braces are needed: with round brackets this line would declare a function and not a worker.
    SubtitleWorker worker{QString()};
    worker.start();
    // The thread ends without stop(), and the list is still there to be read, empty.
    QVERIFY(worker.wait(5000));
    QVERIFY(worker.subtitles()->isEmpty());
}

NUVRA_TEST_MAIN(TestSubtitleWorker)
#include "tst_subtitle_worker.moc"
