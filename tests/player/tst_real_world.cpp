// Files as users have them, through the window on each engine: cut files play what they hold and
// end (the next file follows) or get the error box when nothing in them decodes, and a slow or
// hung disk never stops the window. The slow disk is tests/support/slow_io.c, preloaded into this
// program by CTest; the files come from scripts/make-real-world-fixtures.sh.

#include "test_support.h"

#include "engine/media_engine.h"
#include "player/media_player.h"
#include "slow_io.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>

using nuvra::MediaEngine;
using nuvra::test::data_file;

Q_DECLARE_METATYPE(nuvra::MediaEngine::Status)
Q_DECLARE_METATYPE(nuvra::MediaEngine::State)

namespace {

// The slow disk's controls, when the library is preloaded (not in sanitizer builds).
struct SlowDisk {
    decltype(&nuvra_slow_io_set) set = nullptr;
    decltype(&nuvra_slow_io_hang) hang = nullptr;
    decltype(&nuvra_slow_io_opens) opens = nullptr;
    SlowDisk() {
        set = reinterpret_cast<decltype(set)>(dlsym(RTLD_DEFAULT, "nuvra_slow_io_set"));
        hang = reinterpret_cast<decltype(hang)>(dlsym(RTLD_DEFAULT, "nuvra_slow_io_hang"));
        opens = reinterpret_cast<decltype(opens)>(dlsym(RTLD_DEFAULT, "nuvra_slow_io_opens"));
    }
    bool present() const { return set && hang && opens; }
    void reset() const {
        if (!present())
            return;
        hang(0);
        set("", 0, 0);
    }
};

const SlowDisk &slow_disk() {
    static const SlowDisk disk;
    return disk;
}

// The longest time the GUI thread did not answer while it lives: a 5 ms timer's longest gap.
class StallWatch : public QObject {
public:
    StallWatch() {
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this,
                [this] { worst_ms_ = std::max(worst_ms_, clock_.restart()); });
        clock_.start();
        timer_.start();
    }
    qint64 worst_ms() { return std::max(worst_ms_, clock_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 worst_ms_ = 0;
};

enum class Outcome {
    Ends,     // plays `played_ms` of sound and picture, ends, and the next file of the folder plays
    ErrorBox, // the error box, with `reason` in its text
    Plays     // plays (a whole file, slowly read)
};

// A GUI thread that stops for this long has been waiting for something; the test's own load
// (several players on the machine) gives well under it. The target is in bench/run. The
// sanitizer build runs several times slower, a whole suite of it at once: 418 ms was seen there.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 stall_limit_ms = 1000;
#else
constexpr qint64 stall_limit_ms = 400;
#endif

bool is_qt(const QString &engine) {
    return engine == QLatin1String("qt");
}

QString engine_name(const MediaPlayer &window) {
    return window.session().engine()->name();
}

} // namespace

class TestRealWorld : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() {
        nuvra::test::home().wipe();
        slow_disk().reset();
    }
    void cleanup() { slow_disk().reset(); }

    void file_gets_an_answer_data();
    void file_gets_an_answer();
    void hung_mount_leaves_the_window_usable_data();
    void hung_mount_leaves_the_window_usable();
};

void TestRealWorld::initTestCase() {
    qRegisterMetaType<MediaEngine::Status>();
    qRegisterMetaType<MediaEngine::State>();
}

void TestRealWorld::file_gets_an_answer_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("open_ms"); // each open of the file waits this long
    QTest::addColumn<int>("read_ms"); // each read of it
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("played_ms");
    QTest::addColumn<QString>("reason"); // a pattern of the box's text

    const int ends = int(Outcome::Ends);
    for (const QString &engine : nuvra::available_media_engines()) {
        auto row = [&engine](const char *name) {
            return &QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)));
        };
        // The lengths are where ffmpeg's decode of the cut file ends its sound (printed by the
        // fixture script).
        *row("Matroska cut in half") << engine << "cut_half.mkv" << 0 << 0 << ends << 1914 << "";
        *row("MP4 cut inside its 64-bit box")
            << engine << "cut_box.mp4" << 0 << 0 << ends << 1811 << "";
        // GStreamer 1.22 says the file is damaged, or now and then nothing at all (its
        // demuxer's error gets lost): the bound on a pipeline without progress answers then.
        *row("MP4 cut in its 64-bit media data, the index behind it")
            << engine << "cut_data.mp4" << 0 << 0 << int(Outcome::ErrorBox) << 0
            << "damaged|decoded";
        *row("audiobook cut after its index")
            << engine << "cut_index.m4b" << 0 << 0 << ends << 2113 << "";
        *row("M4A of its index alone")
            << engine << "index_only.m4a" << 0 << 0 << int(Outcome::ErrorBox) << 0 << "decoded";
        *row("each open 2 s") << engine << "steps.mp4" << 2000 << 0 << int(Outcome::Plays) << 0
                              << "";
        *row("each read 150 ms") << engine << "steps.mp4" << 0 << 150 << int(Outcome::Plays) << 0
                                 << "";
    }
}

void TestRealWorld::file_gets_an_answer() {
    QFETCH(QString, engine);
    QFETCH(QString, fixture);
    QFETCH(int, open_ms);
    QFETCH(int, read_ms);
    QFETCH(int, outcome);
    QFETCH(int, played_ms);
    QFETCH(QString, reason);
    if ((open_ms || read_ms) && !slow_disk().present())
        QSKIP("the slow-disk library is not preloaded (a sanitizer build)");
    // Qt Multimedia 6.4 opens the file in QMediaPlayer::setSource, on the thread that owns the
    // player (three opens: 6 s of a window that does not answer for opens of 2 s), and reports
    // nothing, neither an error nor progress, for a file of which nothing decodes.
    if (is_qt(engine) && (open_ms > 0 || outcome == int(Outcome::ErrorBox)))
        QSKIP("Qt Multimedia 6.4 opens files on the GUI thread and leaves some unanswered");

    // The file first in a folder of its own, a short tune after it.
    QTemporaryDir dir;
    const QString path = dir.filePath("a " + fixture);
    const QString next = dir.filePath("b next.ogg");
    QVERIFY(QFile::copy(data_file("real_world/" + fixture), path));
    QVERIFY(QFile::copy(data_file("tone.ogg"), next));
    if (open_ms || read_ms)
        slow_disk().set(qPrintable(path), open_ms, read_ms);

    qputenv("NUVRA_ENGINE", engine.toUtf8());
    MediaPlayer window;
    qunsetenv("NUVRA_ENGINE");
    QCOMPARE(engine_name(window), engine);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy states(window.session().engine(), &MediaEngine::state_changed);
    QSignalSpy statuses(window.session().engine(), &MediaEngine::status_changed);
    QElapsedTimer playing;
    connect(window.session().engine(), &MediaEngine::state_changed, this,
            [&](MediaEngine::State state) {
                if (state == MediaEngine::State::Playing && !playing.isValid())
                    playing.start();
            });
    qint64 played = -1;
    connect(window.session().engine(), &MediaEngine::status_changed, this,
            [&](MediaEngine::Status status) {
                if (status == MediaEngine::Status::EndOfMedia && played < 0 && playing.isValid())
                    played = playing.elapsed();
            });

    nuvra::test::ModalWatcher box(30000);
    StallWatch stalls;
    window.session().open(path);
    switch (Outcome(outcome)) {
    case Outcome::Ends:
        QTRY_VERIFY2_WITH_TIMEOUT(played >= 0, "never ends", 15000);
        // Played on the clock from the first frame or sound to the end; a loaded machine only
        // makes it longer.
        QVERIFY2(played >= played_ms - 300 && played <= played_ms + 1500,
                 qPrintable(QString::number(played)));
        QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), next, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->state(), MediaEngine::State::Playing,
                                  10000);
        QCOMPARE(box.count(), 0);
        break;
    case Outcome::ErrorBox:
        QVERIFY2(box.wait(15000), "no error box");
        // Qt Multimedia's engine gives GStreamer's own words.
        QVERIFY2(is_qt(engine) || box.text().contains(QRegularExpression(reason)),
                 qPrintable(box.text()));
        // It never said it played.
        for (const QList<QVariant> &state : states)
            QVERIFY(state.first().value<MediaEngine::State>() != MediaEngine::State::Playing);
        break;
    case Outcome::Plays:
        QTRY_VERIFY2_WITH_TIMEOUT(window.session().engine()->position() > 500, "does not play",
                                  30000);
        QCOMPARE(window.session().engine()->state(), MediaEngine::State::Playing);
        QCOMPARE(box.count(), 0);
        break;
    }
    QVERIFY2(stalls.worst_ms() < stall_limit_ms,
             qPrintable(QString("the window did not answer for %1 ms").arg(stalls.worst_ms())));
}

void TestRealWorld::hung_mount_leaves_the_window_usable_data() {
    QTest::addColumn<QString>("engine");
    for (const QString &engine : nuvra::available_media_engines())
        QTest::newRow(qPrintable(engine)) << engine;
}

void TestRealWorld::hung_mount_leaves_the_window_usable() {
    QFETCH(QString, engine);
    if (!slow_disk().present())
        QSKIP("the slow-disk library is not preloaded (a sanitizer build)");
    if (is_qt(engine))
        QSKIP("Qt Multimedia 6.4 opens files on the GUI thread: a hung mount stops the window");
    QTemporaryDir dir;
    const QString path = dir.filePath("hung/film.mp4");
    QVERIFY(QDir().mkpath(dir.filePath("hung")));
    QVERIFY(QFile::copy(data_file("real_world/steps.mp4"), path));
    slow_disk().set(qPrintable(path), 0, 0);
    slow_disk().hang(1);

    qputenv("NUVRA_ENGINE", engine.toUtf8());
    auto window = std::make_unique<MediaPlayer>();
    qunsetenv("NUVRA_ENGINE");
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    {
        nuvra::test::ModalWatcher box(30000);
        StallWatch stalls;
        window->session().open(path);
        QTRY_VERIFY_WITH_TIMEOUT(
            slow_disk().opens() > 0 || window->session().engine()->position() > 0, 5000);
        QTest::qWait(300);
        window->session().stop();
        QCOMPARE(window->session().engine()->state() == MediaEngine::State::Playing, false);
        // Another file plays.
        window->session().open(data_file("long.ogg"));
        QTRY_VERIFY_WITH_TIMEOUT(window->session().engine()->position() > 300, 15000);
        QVERIFY2(stalls.worst_ms() < stall_limit_ms,
                 qPrintable(QString("the window did not answer for %1 ms").arg(stalls.worst_ms())));
        QCOMPARE(box.count(), 0);
    }
    // Quit: the window and its engine go in a bounded time, the hung file's pipeline left behind.
    QElapsedTimer quitting;
    quitting.start();
    window.reset();
    QVERIFY2(quitting.elapsed() < 6000, qPrintable(QString::number(quitting.elapsed())));
    slow_disk().hang(0);
}

NUVRA_TEST_MAIN(TestRealWorld)
#include "tst_real_world.moc"
