// Files the engine cannot play, and awkward paths it must play, opened through the window with the
// real engine: a file that cannot be played gets the error box, one that can plays, and either way
// the window stays usable and the next good file plays.

#include "test_support.h"

#include "media/system_power_manager.h"
#include "player/media_player.h"
#include "player/mpris.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using nuvra::test::data_file;
using nuvra::test::random_bytes;
using nuvra::test::read_file;
using nuvra::test::running_as_root;
using nuvra::test::write_file;

namespace {

enum class Fixture { Bytes, Copy, Folder, Unreadable };

// What opening the file gives: the error box, normal playback, or whatever the engine makes of
// it (the window has no say when the engine reports neither an error nor progress).
enum class Outcome { ErrorBox, Plays, EngineDecides };

// The committed MP4 (H.264 and AAC, its index at the front) cut after the header of its media
// data: every box that describes the streams, none of the data they point into.
QByteArray mp4_header_only() {
    const QByteArray mp4 =
        read_file(QFileInfo(data_file("clip.webm")).dir().filePath("../../demo/demo.mp4"));
    const qsizetype data_box = mp4.indexOf("mdat");
    return data_box < 0 ? QByteArray() : mp4.left(data_box + 4);
}

bool same_icon(const QIcon &a, const QIcon &b) {
    return a.cacheKey() == b.cacheKey();
}

// Playing for real: the engine says so and the position moves.
bool plays(MediaPlayer &window) {
    return QTest::qWaitFor(
        [&] {
            return window.session().engine()->state() == nuvra::MediaEngine::State::Playing &&
                   window.session().engine()->position() > 0;
        },
        15000);
}

// The window is not stuck on the file that failed: a good file (20 s, so that it does not end
// while the test looks) plays and names the window.
void check_next_good_file_plays(MediaPlayer &window) {
    nuvra::test::ModalWatcher box(15000);
    window.session().open(data_file("long.ogg"));
    QVERIFY(plays(window));
    QVERIFY(window.session().is_playing());
    QVERIFY(same_icon(window.play_btn->icon(), window.pause_icon));
    QCOMPARE(window.windowTitle(), QString("long.ogg - Nuvra Media Player"));
    QCOMPARE(box.count(), 0);
}

} // namespace

class TestHostileMedia : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void hostile_file_data();
    void hostile_file();
    void file_deleted_while_it_plays();
    void damaged_subtitle_beside_the_media_data();
    void damaged_subtitle_beside_the_media();
};

void TestHostileMedia::hostile_file_data() {
    QTest::addColumn<int>("fixture");
    QTest::addColumn<QString>("name"); // inside a folder of its own, so nothing else plays after
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("outcome");

    const int bytes = int(Fixture::Bytes);
    const int copy = int(Fixture::Copy); // of clip.webm unless `bytes` names another fixture
    const int error_box = int(Outcome::ErrorBox);
    const int playing = int(Outcome::Plays);
    QTest::newRow("zero bytes") << bytes << "empty.mp4" << QByteArray() << error_box;
    // Qt 6.4's GStreamer engine reports it playing at 0 ms for good, without an error.
    QTest::newRow("MP4 cut after its header")
        << bytes << "cut.mp4" << mp4_header_only() << int(Outcome::EngineDecides);
    // A Matroska file whose one stream, a video, no decoder knows.
    QTest::newRow("unknown video codec")
        << int(Fixture::Copy) << "unknown.mkv" << QByteArray("undecodable/unknown_codec.mkv")
        << error_box;
    QTest::newRow("random bytes named .mkv")
        << bytes << "noise.mkv" << random_bytes(256 * 1024, 42) << error_box;
    QTest::newRow("a folder") << int(Fixture::Folder) << "Films" << QByteArray() << error_box;
    QTest::newRow("unreadable") << int(Fixture::Unreadable) << "locked.webm" << QByteArray()
                                << error_box;
    // The engine goes by the content, not by the name.
    QTest::newRow("WebM named .mp3") << copy << "clip.mp3" << QByteArray() << playing;
    QTest::newRow("no extension") << copy << "clip" << QByteArray() << playing;
    // Characters that mean something in a URL or a shell stay part of the path.
    QTest::newRow("spaces") << copy << "my clips/a  clip .webm" << QByteArray() << playing;
    QTest::newRow("quotes") << copy << "it's \"the\" clip/'clip'.webm" << QByteArray() << playing;
    QTest::newRow("ampersand") << copy << "rock & roll/a&b&amp;.webm" << QByteArray() << playing;
    QTest::newRow("hash") << copy << "#1 hits/clip #2.webm" << QByteArray() << playing;
    QTest::newRow("percent-encoded look")
        << copy << "a%20b/c%20d%2F%%.webm" << QByteArray() << playing;
    QTest::newRow("question mark and semicolon")
        << copy << "what?/a;b?c=d.webm" << QByteArray() << playing;
    QTest::newRow("non-Latin letters")
        << copy << QStringLiteral("Фильмы 映画/فيلم 영화 ✓.webm") << QByteArray() << playing;
}

void TestHostileMedia::hostile_file() {
    QFETCH(int, fixture);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);

    QTemporaryDir dir;
    const QString folder = dir.filePath("own");
    const QString path = QDir(folder).filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    switch (Fixture(fixture)) {
    case Fixture::Bytes:
        QVERIFY(write_file(path, bytes));
        break;
    case Fixture::Copy: // of clip.webm, or of the fixture named in `bytes`
        QVERIFY(QFile::copy(data_file(bytes.isEmpty() ? "clip.webm" : QString(bytes)), path));
        break;
    case Fixture::Folder:
        QVERIFY(QDir().mkpath(path));
        break;
    case Fixture::Unreadable:
        QVERIFY(QFile::copy(data_file("clip.webm"), path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        if (running_as_root())
            QSKIP("running as root, which reads a file whatever its permissions");
        break;
    }

    MediaPlayer window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    {
        nuvra::test::ModalWatcher box(20000);
        window.session().open(path);
        QCOMPARE(window.session().current(), path);
        QCOMPARE(window.windowTitle(), QFileInfo(path).fileName() + " - Nuvra Media Player");
        switch (Outcome(outcome)) {
        case Outcome::ErrorBox:
            QVERIFY2(box.wait(20000), "no error box");
            QCOMPARE(box.title(), QString("Playback Error"));
            QVERIFY2(box.text().startsWith("The file could not be played. "),
                     qPrintable(box.text()));
            // Nothing plays: neither the play button, the desktop's media controls nor the
            // keep-awake request says otherwise.
            QTRY_VERIFY_WITH_TIMEOUT(!window.session().is_playing(), 5000);
            QVERIFY(same_icon(window.play_btn->icon(), window.play_icon));
            QTRY_COMPARE_WITH_TIMEOUT(
                window.mpris_service->findChild<MprisPlayerAdaptor *>()->playback_status(),
                QString("Stopped"), 5000);
            QVERIFY(!window.session().power().preventing_sleep);
            QCOMPARE(box.count(), 1);
            break;
        case Outcome::Plays:
            QVERIFY2(plays(window), "does not play");
            QVERIFY(window.session().is_playing());
            QCOMPARE(box.count(), 0);
            break;
        case Outcome::EngineDecides:
            if (box.wait(3000))
                QCOMPARE(box.title(), QString("Playback Error"));
            break;
        }
    }
    check_next_good_file_plays(window);
}

// The engine holds the file open, so it plays on after the file is deleted; the deleted file
// is then simply gone from the player's point of view.
void TestHostileMedia::file_deleted_while_it_plays() {
    QTemporaryDir dir;
    const QString path = dir.filePath("own/long.ogg");
    QVERIFY(QDir().mkpath(dir.filePath("own")));
    QVERIFY(QFile::copy(data_file("long.ogg"), path));

    MediaPlayer window;
    {
        nuvra::test::ModalWatcher box(30000);
        window.session().open(path);
        QVERIFY(plays(window));
        QVERIFY(QFile::remove(path));
        const qint64 at_removal = window.session().engine()->position();
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > at_removal + 500, 5000);
        window.session().engine()->seek(15000);
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 15100, 5000);
        QVERIFY(window.session().is_playing());
        window.session().toggle_play();
        QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->state(),
                                  nuvra::MediaEngine::State::Paused, 5000);
        window.session().toggle_play();
        QVERIFY(plays(window));
        QCOMPARE(box.count(), 0);
    }
    check_next_good_file_plays(window);

    // Opened again, the deleted file is one the engine cannot open.
    {
        nuvra::test::ModalWatcher box(20000);
        window.session().open(path);
        QVERIFY2(box.wait(20000), "no error box");
        QCOMPARE(box.title(), QString("Playback Error"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.session().is_playing(), 5000);
        // GStreamer goes on posting errors of the failed start for a moment, with nothing to
        // wait for; one that comes after the next file was handed over is taken for that file's.
        QTest::qWait(1000);
    }
    check_next_good_file_plays(window);
}

void TestHostileMedia::damaged_subtitle_beside_the_media_data() {
    QTest::addColumn<QString>("name"); // beside "clip.webm"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("folder");

    QTest::newRow("random bytes as SubRip") << "clip.srt" << random_bytes(64 * 1024, 9) << false;
    QTest::newRow("a folder named like SubRip") << "clip.srt" << QByteArray() << true;
    QTest::newRow("zero-byte WebVTT") << "clip.vtt" << QByteArray() << false;
    QTest::newRow("TTML cut short")
        << "clip.ttml"
        << QByteArray("<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><p begin=\"0s\" end=\"9s\">Cu")
        << false;
}

// A subtitle file beside the media that yields nothing leaves an empty band, and the media
// plays without a box; the next file without subtitles hides the band again.
void TestHostileMedia::damaged_subtitle_beside_the_media() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, folder);

    QTemporaryDir dir;
    const QString media = dir.filePath("clip.webm");
    QVERIFY(QFile::copy(data_file("clip.webm"), media));
    if (folder)
        QVERIFY(QDir(dir.path()).mkdir(name));
    else
        QVERIFY(write_file(dir.filePath(name), bytes));

    MediaPlayer window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    nuvra::test::ModalWatcher box(15000);
    nuvra::test::StdoutCapture quiet; // the readers' one-line messages
    window.session().open(media);
    QVERIFY(plays(window));
    QVERIFY(window.has_subtitles);
    QVERIFY(window.subtitle_container->isVisible());
    QVERIFY(window.subtitle_label->text().isEmpty());
    QCOMPARE(box.count(), 0);

    check_next_good_file_plays(window);
    QVERIFY(!window.has_subtitles);
    QVERIFY(window.subtitle_container->isHidden());
}

NUVRA_TEST_MAIN(TestHostileMedia)
#include "tst_hostile_media.moc"
