// Gapless playback in the window: a folder of tracks cut from one tone plays as one tone, recorded
// from a PulseAudio server of the test's own (a null sink's monitor), and the window title, the
// desktop's media controls (MPRIS, read with playerctl over a private session bus), the recent
// files and the playlist follow each change of track.

#include "test_support.h"
#include "tone_breaks.h"

#include "engine/media_engine.h"
#include "player/media_player.h"
#include "storage/app_settings.h"
#include "storage/file_manager.h"
#include "storage/settings_keys.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>

#include <memory>

using nuvra::MediaEngine;
using nuvra::test::data_file;
using nuvra::test::playerctl;
using nuvra::test::PrivateSoundServer;

namespace {

QString bus_address;
constexpr int timeout_ms = 15000;

// The halves of one 1 kHz tone cut at sample 52 931 (make-music-fixtures.sh), tagged "First
// Half" and "Second Half" (make-gapless-fixtures.sh), alone in their folder: the folder's
// playlist, which starts again at its end.
QString track(int number) {
    return QFileInfo(data_file(QStringLiteral("gapless/album/0%1.flac").arg(number)))
        .absoluteFilePath();
}

} // namespace

class TestGaplessPlaylist : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { nuvra::test::home().wipe(); }
    void folder_plays_as_one_tone();
    void window_follows_the_change();
    void track_with_a_resume_position_starts_there();

private:
    std::unique_ptr<PrivateSoundServer> sound_;
};

void TestGaplessPlaylist::initTestCase() {
    if (qgetenv("NUVRA_ENGINE") == "qt")
        QSKIP("Qt Multimedia 6.4 has no gapless playback: the window opens each file at the end "
              "of the one before");
    sound_ = std::make_unique<PrivateSoundServer>();
    if (!sound_->running())
        QSKIP("PulseAudio and its tools (pulseaudio, pulseaudio-utils) are not installed");
}

void TestGaplessPlaylist::folder_plays_as_one_tone() {
    MediaPlayer window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.session().open(track(1));
    sound_->start_recording();
    // Both tracks, and the first again: the end of the list goes on to its start.
    QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), track(2), timeout_ms);
    QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), track(1), timeout_ms);
    QTest::qWait(300);
    const std::vector<qint16> recorded = sound_->stop_recording();
    window.session().stop();

    const nuvra::test::ToneBreaks breaks =
        nuvra::test::tone_breaks(recorded, 1000, PrivateSoundServer::rate);
    const QString figures =
        QStringLiteral("tone of %1 ms, %2 breaks, longest silence %3 ms")
            .arg(breaks.sounding_ms(PrivateSoundServer::rate), 0, 'f', 1)
            .arg(breaks.jumps.size())
            .arg(1000.0 * breaks.longest_silence / PrivateSoundServer::rate, 0, 'f', 2);
    qInfo("%s", qPrintable(figures));
    // Each file had a pipeline of its own before: 17 to 24 ms of silence at each change.
    QVERIFY2(breaks.jumps.isEmpty(), qPrintable(figures));
    QVERIFY2(breaks.longest_silence < PrivateSoundServer::rate / 1000, qPrintable(figures));
    QVERIFY2(breaks.sounding_ms(PrivateSoundServer::rate) > 1500, qPrintable(figures));
}

void TestGaplessPlaylist::window_follows_the_change() {
    MediaPlayer window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.mpris_service);
    QSignalSpy started(window.session().engine(), &MediaEngine::next_source_started);
    window.session().open(track(1));
    QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(),
                              QStringLiteral("Tone Artist - First Half - Nuvra Media Player"),
                              timeout_ms);
    QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), track(2), timeout_ms);
    // Gone on to without a stop, and everything of the window follows.
    QCOMPARE(started.size(), 1);
    QCOMPARE(window.session().playlist().index(), 1);
    QTRY_COMPARE(window.windowTitle(),
                 QStringLiteral("Tone Artist - Second Half - Nuvra Media Player"));
    QCOMPARE(AppSettings().load_setting(settings_keys::recent_files).toStringList().value(0),
             track(2));
    if (bus_address.isEmpty() || QStandardPaths::findExecutable("playerctl").isEmpty())
        QSKIP("no private session bus or no playerctl: the media controls are not read");
    QTRY_COMPARE(playerctl({"metadata", "xesam:title"}), QStringLiteral("Second Half"));
    QCOMPARE(playerctl({"metadata", "xesam:album"}), QStringLiteral("One Tone"));
    window.session().stop();
}

void TestGaplessPlaylist::track_with_a_resume_position_starts_there() {
    // A track the user left in the middle is opened at its end of the one before and resumed
    // where it was, not followed from its start.
    QFile positions(FileManager::get_positions_path());
    QVERIFY(positions.open(QIODevice::WriteOnly));
    positions.write(QStringLiteral("{\"%1\": 700}").arg(track(2)).toUtf8());
    positions.close();
    MediaPlayer window;
    QSignalSpy started(window.session().engine(), &MediaEngine::next_source_started);
    window.session().open(track(1));
    QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), track(2), timeout_ms);
    QCOMPARE(started.size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() >= 700, timeout_ms);
    window.session().stop();
}

NUVRA_TEST_MAIN_ON_PRIVATE_BUS(TestGaplessPlaylist, bus_address)
#include "tst_gapless_playlist.moc"
