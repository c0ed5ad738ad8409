// Opens 500 files in a row, each with a subtitle file beside it, as fast as the window takes
// them (the engine has loaded each before the next comes): every file starts a subtitle worker and
// stops the one before. Afterwards the process has as many threads of its own as when it started
// playing (GLib's shared workers aside), and its memory has stopped growing. The GStreamer engine
// takes the files in seconds; Qt 6.4's needs about a third of a second to let go of a playing
// file, so on that engine the run takes a few minutes.

#include "player/media_player.h"
#include "playlist_steps.h"
#include "subtitles/subtitle_worker.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kFiles = 500;

// The process's threads, and how many of them are GLib's shared workers ("pool-<program>"):
// GStreamer hands short jobs to that pool, which keeps a thread or two waiting for the next
// job, whatever the number of files played.
struct Threads {
    int all = 0;
    int pool = 0;
    QStringList names;
    int own() const { return all - pool; }
};

Threads threads_now() {
    Threads threads;
    const QStringList ids = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile comm("/proc/self/task/" + id + "/comm");
        if (!comm.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        ++threads.all;
        const QByteArray name = comm.readAll().trimmed();
        threads.names << QString::fromUtf8(name);
        if (name.startsWith("pool-"))
            ++threads.pool;
    }
    return threads;
}

QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

} // namespace

class TestEndurance : public QObject {
    Q_OBJECT

private slots:
    void five_hundred_files_in_a_row();
};

void TestEndurance::five_hundred_files_in_a_row() {
    nuvra::test::home().wipe();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString clip = nuvra::test::data_file("clip.webm");
    QStringList files;
    for (int i = 0; i < kFiles; ++i) {
        const QString base =
            QDir(folder.path()).filePath(QString("clip %1").arg(i, 3, 10, QChar('0')));
        QVERIFY(QFile::link(clip, base + ".webm"));
        QFile subtitle(base + ".srt");
        QVERIFY(subtitle.open(QIODevice::WriteOnly));
        subtitle.write(QString("1\n00:00:00,000 --> 00:00:05,000\nfile %1\n").arg(i).toUtf8());
        files << base + ".webm";
    }

    MediaPlayer window;
    window.show();
    window.session().open(files.first());
    QVERIFY(nuvra::test::engine_settled(window));
    const Threads threads_at_start = threads_now();
    const qint64 rss_at_start = nuvra::test::process_status_value("VmRSS");

    QElapsedTimer elapsed;
    elapsed.start();
    qint64 rss_at_100 = 0;
    for (int i = 1; i < kFiles; ++i) {
        window.session().open(files[i]);
        QVERIFY2(nuvra::test::engine_took_file(window), qPrintable(files[i]));
        if (i == 100) {
            QVERIFY(nuvra::test::engine_settled(window));
            rss_at_100 = nuvra::test::process_status_value("VmRSS");
        }
    }
    const qint64 loop_ms = elapsed.elapsed();
    // Checked before the settling wait: the 1.5 s clip may end during it, and the folder's first
    // file comes after its last.
    QCOMPARE(window.session().current(), files.last());
    QVERIFY(nuvra::test::engine_settled(window));
    // Threads that the engine ends asynchronously may take a moment longer to go: each file's
    // pipeline stops on its own thread, all at once now that a new one no longer waits for the
    // one before, and on a machine busy with other tests the last ones took 22 s.
    QElapsedTimer ending;
    ending.start();
    while (threads_now().own() != threads_at_start.own() && ending.elapsed() < 40000)
        QTest::qWait(50);
    const Threads threads_at_end = threads_now();
    QVERIFY2(threads_at_end.own() == threads_at_start.own(),
             qPrintable(QString("threads at the start: %1; at the end: %2")
                            .arg(sorted(threads_at_start.names).join(' '),
                                 sorted(threads_at_end.names).join(' '))));
    QVERIFY2(threads_at_end.pool <= 2, qPrintable(QString::number(threads_at_end.pool)));
    const qint64 rss_at_end = nuvra::test::process_status_value("VmRSS");

    qInfo("%d files in %lld ms; threads %d at the start, %d at the end (%d and %d of them "
          "GLib's workers); "
          "resident memory %lld kB at the start, %lld kB after 100 files, %lld kB after %d",
          kFiles, loop_ms, threads_at_start.all, threads_at_end.all, threads_at_start.pool,
          threads_at_end.pool, rss_at_start, rss_at_100, rss_at_end, kFiles);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer holds freed memory back; the memory figures are reported only");
#endif
    // Flat after the first hundred: less than 10 % more for the next four hundred files.
    QVERIFY2(rss_at_end < rss_at_100 + rss_at_100 / 10,
             qPrintable(QString("%1 kB -> %2 kB").arg(rss_at_100).arg(rss_at_end)));
}

NUVRA_TEST_MAIN(TestEndurance)
#include "tst_endurance.moc"
