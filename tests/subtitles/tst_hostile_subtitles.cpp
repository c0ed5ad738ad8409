// Damaged, foreign and oversized subtitle files through the worker: each gives its cues or none
// and the one line its reader prints, the worker ends when asked, and a good file still loads in
// the next worker.

#include "test_support.h"

#include "subtitles/subtitle_worker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using nuvra::test::capture_stdout;
using nuvra::test::random_bytes;
using nuvra::test::running_as_root;
using nuvra::test::write_file;

namespace {

enum class Damage { Bytes, Folder, Unreadable };

const char srt_good[] = "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
                        "2\n00:00:03,000 --> 00:00:04,000\nTwo\n";
const char vtt_good[] = "WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n\n00:03.000 --> 00:04.000\nTwo\n";
const char ttml_good[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>\n"
                         "<p begin=\"1s\" end=\"2s\">One</p>\n"
                         "<p begin=\"3s\" end=\"4s\">Two</p>\n"
                         "</div></body></tt>\n";

QByteArray good_text(const QString &format) {
    if (format == "srt")
        return srt_good;
    if (format == "vtt")
        return vtt_good;
    return ttml_good;
}

QByteArray read_fixture(const QString &name) {
    QFile file(nuvra::test::data_file(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts the worker and waits until it has published its cues or ended without them; false when
// that takes more than a minute.
bool run_to_the_end_of_loading(SubtitleWorker &worker) {
    worker.start();
    return QTest::qWaitFor([&] { return worker.isFinished() || worker.has_loaded(); }, 60000);
}

// Runs a worker on `path` to the end of loading and answers its cue texts; `printed` gets what it
// wrote to standard output.
QStringList load_texts(const QString &path, QStringList *printed) {
    SubtitleWorker worker(path);
    bool loaded = false;
    *printed = capture_stdout([&] {
        loaded = run_to_the_end_of_loading(worker);
        worker.stop();
    });
    if (!loaded)
        return {QStringLiteral("<loading did not end>")};
    QStringList texts;
    const auto cues = worker.subtitles();
    for (const SubtitleCue &cue : *cues)
        texts << cue.text;
    // Whatever it loaded, the worker answers positions without effect when it has nothing.
    QSignalSpy spy(&worker, &SubtitleWorker::subtitle_updated);
    worker.update_position(1500);
    if (texts.isEmpty() && spy.count() != 0)
        texts << QStringLiteral("<signal without cues>");
    return texts;
}

// A good file of the format, loaded by a new worker after the damaged one, shows its first cue.
void check_good_file_loads(const QTemporaryDir &dir, const QString &format) {
    const QString path = dir.filePath("good." + format);
    QVERIFY(write_file(path, good_text(format)));
    SubtitleWorker worker(path);
    QSignalSpy spy(&worker, &SubtitleWorker::subtitle_updated);
    worker.start();
    QVERIFY(QTest::qWaitFor([&] { return worker.subtitles()->size() == 2; }, 10000));
    worker.update_position(1500);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), QString("One"));
    worker.stop();
}

} // namespace

class TestHostileSubtitles : public QObject {
    Q_OBJECT

private slots:
    void damaged_file_data();
    void damaged_file();
    void huge_file_data();
    void huge_file();
};

void TestHostileSubtitles::damaged_file_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("damage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("texts"); // the cue texts, in order
    QTest::addColumn<QString>("printed");   // the start of the one line printed, or empty
    const int bytes = int(Damage::Bytes);
    const QString ttml_error = "Error loading TTML file: ";
    const QString worker_error = "Error in subtitle worker: ";
    const QByteArray noise = random_bytes(64 * 1024, 7);
    const QByteArray media = read_fixture("clip.webm");

    // SubRip, read by the worker's own SubRip reader.
    QTest::newRow("srt zero bytes") << "srt" << bytes << QByteArray() << QStringList() << "";
    QTest::newRow("srt truncated in a timing line")
        << "srt" << bytes << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,0")
        << QStringList{"One"} << "";
    QTest::newRow("srt truncated in a text")
        << "srt" << bytes << QByteArray(srt_good).chopped(2) << QStringList{"One", "Tw"} << "";
    QTest::newRow("srt truncated inside a character")
        << "srt" << bytes
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nCaf\xc3\xa9\n\n"
                      "2\n00:00:03,000 --> 00:00:04,000\nD\xc3")
        << QStringList{QStringLiteral("Café"), "D"} << "";
    QTest::newRow("srt random bytes") << "srt" << bytes << noise << QStringList() << "";
    QTest::newRow("srt holding a video") << "srt" << bytes << media << QStringList() << "";
    QTest::newRow("srt holding TTML")
        << "srt" << bytes << QByteArray(ttml_good) << QStringList() << "";
    // The SubRip reader takes "." before the milliseconds, so WebVTT cues read as they are.
    QTest::newRow("srt holding WebVTT")
        << "srt" << bytes << QByteArray(vtt_good) << QStringList{"One", "Two"} << "";
    QTest::newRow("srt in Latin-1")
        << "srt" << bytes
        << QByteArray("00:00:01,000 --> 00:00:02,000\nCaf\xe9 cr\xe8me br\xfbl\xe9\n")
        << QStringList{QStringLiteral("Café crème brûlé")} << "";
    QTest::newRow("srt folder") << "srt" << int(Damage::Folder) << QByteArray() << QStringList()
                                << worker_error;
    QTest::newRow("srt unreadable") << "srt" << int(Damage::Unreadable) << QByteArray(srt_good)
                                    << QStringList() << worker_error;

    // WebVTT: a file that cannot be read or is not UTF-8 gives nothing, silently.
    QTest::newRow("vtt zero bytes") << "vtt" << bytes << QByteArray() << QStringList() << "";
    QTest::newRow("vtt truncated in a timing line")
        << "vtt" << bytes << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n\n00:03.0")
        << QStringList{"One"} << "";
    QTest::newRow("vtt truncated in a text")
        << "vtt" << bytes << QByteArray(vtt_good).chopped(2) << QStringList{"One", "Tw"} << "";
    QTest::newRow("vtt truncated inside a character")
        << "vtt" << bytes
        << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\nCaf\xc3\xa9\n\n00:03.000 --> "
                      "00:04.000\nD\xc3")
        << QStringList() << "";
    QTest::newRow("vtt random bytes") << "vtt" << bytes << noise << QStringList() << "";
    QTest::newRow("vtt holding a video") << "vtt" << bytes << media << QStringList() << "";
    QTest::newRow("vtt holding TTML")
        << "vtt" << bytes << QByteArray(ttml_good) << QStringList() << "";
    QTest::newRow("vtt in Latin-1")
        << "vtt" << bytes << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\nCaf\xe9\n")
        << QStringList() << "";
    QTest::newRow("vtt folder") << "vtt" << int(Damage::Folder) << QByteArray() << QStringList()
                                << "";
    QTest::newRow("vtt unreadable")
        << "vtt" << int(Damage::Unreadable) << QByteArray(vtt_good) << QStringList() << "";

    // TTML: anything that is not well-formed UTF-8 XML prints one line and gives nothing, also
    // the cues before the damage.
    QTest::newRow("ttml zero bytes")
        << "ttml" << bytes << QByteArray() << QStringList() << ttml_error;
    QTest::newRow("ttml truncated in a paragraph")
        << "ttml" << bytes << QByteArray(ttml_good).left(QByteArray(ttml_good).indexOf("Two"))
        << QStringList() << ttml_error;
    QTest::newRow("ttml random bytes") << "ttml" << bytes << noise << QStringList() << ttml_error;
    QTest::newRow("ttml holding a video")
        << "ttml" << bytes << media << QStringList() << ttml_error;
    QTest::newRow("ttml holding SubRip")
        << "ttml" << bytes << QByteArray(srt_good) << QStringList() << ttml_error;
    QTest::newRow("ttml holding other XML")
        << "ttml" << bytes
        << QByteArray("<html xmlns=\"http://www.w3.org/1999/xhtml\"><p begin=\"1s\" "
                      "end=\"2s\">No</p></html>")
        << QStringList() << "";
    QTest::newRow("ttml in Latin-1")
        << "ttml" << bytes
        << QByteArray("<tt xmlns=\"http://www.w3.org/ns/ttml\"><p begin=\"1s\" "
                      "end=\"2s\">Caf\xe9</p></tt>")
        << QStringList() << ttml_error;
    // Each paragraph takes in the text of the paragraphs inside it: thousands nested would make
    // the work and the memory grow with the square of the depth.
    QTest::newRow("ttml paragraphs nested 20,000 deep")
        << "ttml" << bytes
        << "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body>" +
               QByteArray("<p begin=\"1s\" end=\"2s\">ab").repeated(20000) +
               QByteArray("</p>").repeated(20000) + "</body></tt>"
        << QStringList() << ttml_error;
    QTest::newRow("ttml paragraphs nested 10 deep")
        << "ttml" << bytes
        << "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body>" +
               QByteArray("<p begin=\"0s\" end=\"2s\">a").repeated(10) +
               QByteArray("</p>").repeated(10) + "</body></tt>"
        << QStringList{"aaaaaaaaaa", "aaaaaaaaa", "aaaaaaaa", "aaaaaaa", "aaaaaa",
                       "aaaaa",      "aaaa",      "aaa",      "aa",      "a"}
        << "";
    QTest::newRow("ttml folder") << "ttml" << int(Damage::Folder) << QByteArray() << QStringList()
                                 << ttml_error;
    QTest::newRow("ttml unreadable") << "ttml" << int(Damage::Unreadable) << QByteArray(ttml_good)
                                     << QStringList() << ttml_error;
}

void TestHostileSubtitles::damaged_file() {
    QFETCH(QString, format);
    QFETCH(int, damage);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, texts);
    QFETCH(QString, printed);

    QTemporaryDir dir;
    const QString path = dir.filePath("movie." + format);
    if (Damage(damage) == Damage::Folder) {
        QVERIFY(QDir(dir.path()).mkdir("movie." + format));
    } else {
        QVERIFY(write_file(path, bytes));
        if (Damage(damage) == Damage::Unreadable) {
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
            if (running_as_root())
                QSKIP("running as root, which reads a file whatever its permissions");
        }
    }

    QStringList lines;
    const QStringList actual = load_texts(path, &lines);
    QCOMPARE(actual, texts);
    if (printed.isEmpty()) {
        QCOMPARE(lines, QStringList());
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(printed), qPrintable(lines.first()));
    }

    check_good_file_loads(dir, format);
}

void TestHostileSubtitles::huge_file_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("head");   // written once
    QTest::addColumn<QByteArray>("repeat"); // written until the file holds `megabytes`
    QTest::addColumn<QByteArray>("tail");   // written once at the end
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<int>("cues_per_repeat"); // cues the whole file gives: this for every repeat,
    QTest::addColumn<QString>("last_text");   // and one more with this text, at 10 hours

    // Long texts, as in a file of lyrics, keep the count of cues moderate for the size.
    const QByteArray text = "A line of subtitle text that runs on for a while, " +
                            QByteArray("and on and on, ").repeated(20);
    const QByteArray last = "The end";
    QTest::newRow("srt 50 MB") << "srt" << QByteArray()
                               << "1\n00:00:01,000 --> 00:00:02,000\n" + text + "\n\n"
                               << "2\n10:00:00,000 --> 10:00:01,000\n" + last + "\n"
                               << 50 << 1 << QString(last);
    QTest::newRow("vtt 50 MB") << "vtt" << QByteArray("WEBVTT\n\n")
                               << "00:01.000 --> 00:02.000\n" + text + "\n\n"
                               << "10:00:00.000 --> 10:00:01.000\n" + last + "\n"
                               << 50 << 1 << QString(last);
    QTest::newRow("ttml 50 MB")
        << "ttml" << QByteArray("<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>\n")
        << "<p begin=\"1s\" end=\"2s\">" + text + "<br/>" + text + "</p>\n"
        << "<p begin=\"36000s\" end=\"36001s\">" + last + "</p></div></body></tt>\n"
        << 50 << 1 << QString(last);

    // A file whose line ends were lost: one endless line. SubRip and WebVTT find no cue in it;
    // XML does not care about lines.
    QTest::newRow("srt one endless line")
        << "srt" << QByteArray() << "1 00:00:01,000 --> 00:00:02,000 " + text + " "
        << QByteArray(" 2 10:00:00,000 --> 10:00:01,000 The end") << 30 << 0 << QString();
    QTest::newRow("vtt one endless line")
        << "vtt" << QByteArray("WEBVTT ") << "00:01.000 --> 00:02.000 " + text + " "
        << QByteArray(" 10:00:00.000 --> 10:00:01.000 The end") << 30 << 0 << QString();
    QTest::newRow("ttml one endless line")
        << "ttml" << QByteArray("<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>")
        << "<p begin=\"1s\" end=\"2s\">" + text + "</p>"
        << "<p begin=\"36000s\" end=\"36001s\">" + last + "</p></div></body></tt>" << 30 << 1
        << QString(last);
}

void TestHostileSubtitles::huge_file() {
    QFETCH(QString, format);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, repeat);
    QFETCH(QByteArray, tail);
    QFETCH(int, megabytes);
    QFETCH(int, cues_per_repeat);
    QFETCH(QString, last_text);

    QTemporaryDir dir;
    const QString path = dir.filePath("huge." + format);
    const int repeats = int(qint64(megabytes) * 1024 * 1024 / repeat.size());
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray chunk = repeat.repeated(1000);
        file.write(head);
        for (int written = 0; written < repeats; written += 1000)
            file.write(written + 1000 <= repeats ? chunk : repeat.repeated(repeats - written));
        file.write(tail);
    }
    QVERIFY(QFileInfo(path).size() >= qint64(megabytes) * 1024 * 1024 - repeat.size());

    qint64 elapsed = 0;
    SubtitleWorker worker(path);
    QSignalSpy spy(&worker, &SubtitleWorker::subtitle_updated);
    QElapsedTimer clock;
    bool loaded = false;
    const QStringList lines = capture_stdout([&] {
        clock.start();
        loaded = run_to_the_end_of_loading(worker);
        elapsed = clock.elapsed();
        worker.stop();
    });
    QVERIFY(loaded);
    qInfo("%s: loaded in %lld ms", QTest::currentDataTag(), elapsed);
    QCOMPARE(lines, QStringList());

    const auto cues = worker.subtitles();
    const qsizetype expected = last_text.isEmpty() ? 0 : qsizetype(repeats) * cues_per_repeat + 1;
    QCOMPARE(cues->size(), expected);
    worker.update_position(36000500);
    if (last_text.isEmpty()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), last_text);
    }
    check_good_file_loads(dir, format);
}

NUVRA_TEST_MAIN(TestHostileSubtitles)
#include "tst_hostile_subtitles.moc"
