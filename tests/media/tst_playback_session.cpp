// The playback session on a fake engine, without a window: the playlist a started file gets,
// next and previous, the end of a media, the stored and resumed positions, the failure told once,
// keep-awake, volume, mute, rate and repeat.

#include "test_support.h"

#include "fake_engine.h"
#include "media/playback_session.h"
#include "media/system_power_manager.h"
#include "platform/display_keep_awake.h"
#include "storage/playback_position_manager.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using nuvra::MediaEngine;
using nuvra::PlaybackSession;
using nuvra::test::FakeEngine;
using State = MediaEngine::State;

namespace {

class NoKeepAwake : public nuvra::DisplayKeepAwake {
public:
    void request() override {}
    void release() override {}
};

QStringList names_of(const QStringList &paths) {
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// A session on a fake engine, its positions in a file of its own.
struct Rig {
    QTemporaryDir dir;
    PlaybackPositionManager positions{dir.filePath("positions.json")};
    PlaybackSession session{std::make_unique<FakeEngine>(), &positions,
                            std::make_unique<SystemPowerManager>(std::make_unique<NoKeepAwake>())};
    FakeEngine &engine = nuvra::test::fake(session.engine());

    // Empty files of these names in the rig's folder; the fake engine reads none of them.
    void fill(const QStringList &names) {
        for (const QString &name : names) {
            QFile file(path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QString url(const QString &name) const { return QUrl::fromLocalFile(path(name)).toString(); }
    // Opens `name` and lets the engine say it has loaded it.
    void start(const QString &name, qint64 duration_ms = 20000) {
        session.open(path(name));
        engine.report_loaded(duration_ms);
    }
};

} // namespace

class TestPlaybackSession : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void opening_builds_the_folder_playlist_data();
    void opening_builds_the_folder_playlist();
    void next_and_previous_data();
    void next_and_previous();
    void end_of_media_data();
    void end_of_media();
    void late_end_of_the_media_before_keeps_the_new_one_playing();
    void engine_moved_on_to_the_next_entry();
    void outgoing_position_is_stored_and_resumed();
    void periodic_save_while_playing();
    void resume_is_dropped_when_another_file_starts();
    void no_position_without_a_known_duration();
    void failure_is_told_once_for_each_start();
    void keep_awake_follows_playing();
    void volume_mute_rate_and_repeat();
};

void TestPlaybackSession::opening_builds_the_folder_playlist_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("folder_playlist");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("index");
    const QStringList mixed = {"b.MP4", "A.mkv", "c.txt", "D.flac"};
    QTest::newRow("media of the folder in name order")
        << mixed << "b.MP4" << true << QStringList{"A.mkv", "b.MP4", "D.flac"} << 1;
    QTest::newRow("automatic playlist off")
        << mixed << "b.MP4" << false << QStringList{"b.MP4"} << 0;
    QTest::newRow("opened file whatever its extension")
        << QStringList{"x.foo", "a.mp4"} << "x.foo" << true << QStringList{"a.mp4", "x.foo"} << 1;
    QTest::newRow("only media file")
        << QStringList{"song.ogg", "c.txt"} << "song.ogg" << true << QStringList{"song.ogg"} << 0;
}

void TestPlaybackSession::opening_builds_the_folder_playlist() {
    QFETCH(QStringList, files);
    QFETCH(QString, opened);
    QFETCH(bool, folder_playlist);
    QFETCH(QStringList, expected);
    QFETCH(int, index);
    Rig rig;
    rig.fill(files);
    rig.session.set_folder_playlist(folder_playlist);
    rig.session.playlist().set_entries({"/left/over.mp3", "/left/behind.mp3"}, 1);
    QSignalSpy changed(&rig.session, &PlaybackSession::playlist_changed);
    rig.session.open(rig.path(opened));
    QCOMPARE(names_of(rig.session.playlist().entries()), expected);
    QCOMPARE(rig.session.playlist().index(), index);
    QCOMPARE(rig.session.playlist().current(), rig.path(opened));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(rig.engine.take(), QStringList({"open " + rig.url(opened), "play"}));
    QVERIFY(rig.session.is_playing());
}

void TestPlaybackSession::next_and_previous_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("start"); // index of the opened file; -1: index cleared afterwards
    QTest::addColumn<bool>("next");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<QString>("outcome"); // a file name that plays, or paused/restarted/nothing

    QTest::newRow("next in the middle") << 3 << 1 << true << false << "c.ogg";
    QTest::newRow("previous in the middle") << 3 << 1 << false << false << "a.ogg";
    QTest::newRow("next from the first") << 3 << 0 << true << false << "b.webm";
    QTest::newRow("previous from the last") << 3 << 2 << false << false << "b.webm";
    QTest::newRow("next at the last does not wrap") << 3 << 2 << true << false << "nothing";
    QTest::newRow("previous at the first") << 3 << 0 << false << false << "nothing";
    QTest::newRow("last entry with repeat on") << 3 << 2 << true << true << "nothing";
    QTest::newRow("next without a current entry") << 3 << -1 << true << false << "a.ogg";
    QTest::newRow("previous without a current entry") << 3 << -1 << false << false << "nothing";
    QTest::newRow("one entry, next, repeat off") << 1 << 0 << true << false << "paused";
    QTest::newRow("one entry, previous, repeat off") << 1 << 0 << false << false << "paused";
    QTest::newRow("one entry, next, repeat on") << 1 << 0 << true << true << "restarted";
    QTest::newRow("one entry, previous, repeat on") << 1 << 0 << false << true << "restarted";
    QTest::newRow("empty playlist, next") << 0 << -1 << true << false << "nothing";
    QTest::newRow("empty playlist, previous") << 0 << -1 << false << false << "nothing";
}

void TestPlaybackSession::next_and_previous() {
    QFETCH(int, entries);
    QFETCH(int, start);
    QFETCH(bool, next);
    QFETCH(bool, repeat);
    QFETCH(QString, outcome);

    Rig rig;
    const QStringList names = {"a.ogg", "b.webm", "c.ogg"};
    rig.fill(names);
    PlaybackSession &session = rig.session;
    session.set_play_next(false);
    session.set_repeat(repeat);
    session.set_folder_playlist(entries != 1);

    QString opened;
    if (entries > 0) {
        const QString name = entries == 1 || start < 0 ? "b.webm" : names.at(start);
        opened = rig.path(name);
        rig.start(name);
        QCOMPARE(session.playlist().size(), entries);
        if (start == -1)
            session.playlist().set_index(-1);
    }
    if (outcome == "restarted") {
        rig.engine.report_position(600);
        session.toggle_play();
        QVERIFY(!session.is_playing());
    }
    const QStringList playlist_before = session.playlist().entries();
    const int index_before = session.playlist().index();
    rig.engine.take();

    next ? session.next() : session.previous();

    if (outcome == "nothing") {
        QCOMPARE(session.current(), opened);
        QCOMPARE(session.playlist().entries(), playlist_before);
        QCOMPARE(session.playlist().index(), index_before);
        QCOMPARE(rig.engine.take(), QStringList());
    } else if (outcome == "paused") {
        QCOMPARE(rig.engine.take(), QStringList{"pause"});
        QVERIFY(!session.is_playing());
        QCOMPARE(session.current(), opened);
    } else if (outcome == "restarted") {
        QCOMPARE(rig.engine.take(), QStringList({"seek 0", "play"}));
        QVERIFY(session.is_playing());
        QCOMPARE(session.current(), opened);
    } else {
        const QString expected = rig.path(outcome);
        QCOMPARE(session.current(), expected);
        QCOMPARE(rig.engine.take(), QStringList({"open " + rig.url(outcome), "play"}));
        QCOMPARE(names_of(session.playlist().entries()), names);
        QCOMPARE(session.playlist().index(), int(names.indexOf(outcome)));
        QVERIFY(session.is_playing());
    }
}

void TestPlaybackSession::end_of_media_data() {
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("play_next");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("playing");
    QTest::newRow("continues with the next file") << "a.ogg" << false << true << "b.ogg" << true;
    QTest::newRow("last file wraps to the first") << "c.ogg" << false << true << "a.ogg" << true;
    QTest::newRow("repeat comes first") << "c.ogg" << true << true << "c.ogg" << true;
    QTest::newRow("continuation off stops") << "a.ogg" << false << false << "a.ogg" << false;
}

void TestPlaybackSession::end_of_media() {
    QFETCH(QString, opened);
    QFETCH(bool, repeat);
    QFETCH(bool, play_next);
    QFETCH(QString, then);
    QFETCH(bool, playing);

    Rig rig;
    rig.fill({"a.ogg", "b.ogg", "c.ogg"});
    rig.session.set_repeat(repeat);
    rig.session.set_play_next(play_next);
    rig.start(opened);
    QSignalSpy playing_changes(&rig.session, &PlaybackSession::playing_changed);
    rig.engine.take();
    rig.engine.report_end();

    const QString expected = rig.path(then);
    QCOMPARE(rig.session.current(), expected);
    QCOMPARE(rig.session.playlist().index(),
             int(rig.session.playlist().entries().indexOf(expected)));
    QCOMPARE(names_of(rig.session.playlist().entries()), QStringList({"a.ogg", "b.ogg", "c.ogg"}));
    QCOMPARE(rig.session.is_playing(), playing);
    const QStringList calls = rig.engine.take();
    if (repeat)
        QCOMPARE(calls, QStringList({"seek 0", "play"}));
    else if (playing)
        QCOMPARE(calls, QStringList({"open " + rig.url(then), "play"}));
    else
        QCOMPARE(calls, QStringList());
    QCOMPARE(playing_changes.last().first().toBool(), playing);
}

// The end of the file before can come after the next one was handed over: the new one plays on.
void TestPlaybackSession::late_end_of_the_media_before_keeps_the_new_one_playing() {
    Rig rig;
    rig.fill({"a.ogg", "b.ogg"});
    rig.start("a.ogg");
    rig.session.open(rig.path("b.ogg"));
    rig.engine.take();
    rig.engine.report_end(); // b.ogg not loaded yet: the end is a.ogg's
    QCOMPARE(rig.engine.take(), QStringList{"play"});
    QCOMPARE(rig.session.current(), rig.path("b.ogg"));
    QVERIFY(rig.session.is_playing());
}

// Handed to the engine ahead of time, the next entry only becomes current.
void TestPlaybackSession::engine_moved_on_to_the_next_entry() {
    Rig rig;
    rig.fill({"a.ogg", "b.ogg", "c.ogg"});
    rig.start("b.ogg");
    QCOMPARE(rig.session.playlist().peek_next(), rig.path("c.ogg"));
    QCOMPARE(rig.session.playlist().index(), 1);
    QSignalSpy started(&rig.session, &PlaybackSession::media_started);
    rig.engine.take();
    rig.session.media_ended(true);
    QCOMPARE(rig.session.current(), rig.path("c.ogg"));
    QCOMPARE(rig.session.playlist().index(), 2);
    QCOMPARE(started.size(), 1);
    QCOMPARE(rig.engine.take(), QStringList()); // nothing opened again
}

void TestPlaybackSession::outgoing_position_is_stored_and_resumed() {
    Rig rig;
    rig.fill({"a.ogg", "b.ogg"});
    rig.start("a.ogg");
    rig.engine.report_position(8000);
    rig.session.open(rig.path("b.ogg"));
    QCOMPARE(rig.positions.get_position(rig.path("a.ogg")), qint64(8000));

    rig.engine.take();
    rig.start("a.ogg");
    QCOMPARE(rig.engine.take(), QStringList({"open " + rig.url("a.ogg"), "play"}));
    // The resume seek comes half a second after the start.
    QTRY_COMPARE_WITH_TIMEOUT(rig.engine.calls, QStringList{"seek 8000"}, 2000);

    // Without remembered positions neither is done.
    rig.session.set_remember_positions(false);
    rig.engine.report_position(12000);
    rig.session.open(rig.path("b.ogg"));
    QCOMPARE(rig.positions.get_position(rig.path("a.ogg")), qint64(8000));
}

void TestPlaybackSession::periodic_save_while_playing() {
    Rig rig;
    rig.fill({"a.ogg"});
    rig.start("a.ogg");
    rig.engine.report_position(4000); // not more than 5 s from the last save
    QTest::qWait(300);
    QCOMPARE(rig.positions.get_position(rig.path("a.ogg")), qint64(0));
    rig.engine.report_position(9000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.positions.get_position(rig.path("a.ogg")), qint64(9000), 2000);
    // Paused, nothing is saved.
    rig.session.toggle_play();
    rig.engine.report_position(15000);
    QTest::qWait(300);
    QCOMPARE(rig.positions.get_position(rig.path("a.ogg")), qint64(9000));
}

void TestPlaybackSession::resume_is_dropped_when_another_file_starts() {
    Rig rig;
    rig.fill({"first.ogg", "second.ogg"});
    rig.positions.set_position(rig.path("first.ogg"), 12000);
    rig.start("first.ogg");
    rig.start("second.ogg"); // within the 500 ms of the first one's resume
    rig.engine.take();
    QTest::qWait(900);
    QCOMPARE(rig.engine.take(), QStringList());
    QCOMPARE(rig.session.current(), rig.path("second.ogg"));
}

void TestPlaybackSession::no_position_without_a_known_duration() {
    Rig rig;
    rig.fill({"a.ogg", "b.ogg"});
    rig.session.open(rig.path("a.ogg")); // loading, its length not told yet
    rig.engine.report_position(8000);
    rig.session.store_position();
    rig.session.open(rig.path("b.ogg"));
    QCOMPARE(rig.positions.get_position(rig.path("a.ogg")), qint64(0));
}

void TestPlaybackSession::failure_is_told_once_for_each_start() {
    Rig rig;
    rig.fill({"a.ogg"});
    rig.start("a.ogg");
    QSignalSpy failed(&rig.session, &PlaybackSession::media_failed);
    bool playing_while_told = true;
    connect(&rig.session, &PlaybackSession::media_failed, this,
            [&] { playing_while_told = rig.session.is_playing() || !rig.session.showing_error(); });
    rig.engine.take();
    rig.engine.report_error(MediaEngine::Error::Format);
    rig.engine.report_error(MediaEngine::Error::Format);
    QCOMPARE(failed.size(), 1);
    QVERIFY(!playing_while_told); // the engine still says Playing, the session does not
    QVERIFY(!rig.session.showing_error());
    // Stopped once the engine is done with its own handling.
    QTRY_COMPARE(rig.engine.calls, QStringList{"stop"});
    rig.engine.report_error(MediaEngine::Error::Format);
    QCOMPARE(failed.size(), 1);

    // The user starts it again: a new failure is told again.
    rig.session.toggle_play();
    rig.engine.report_error(MediaEngine::Error::Format);
    QCOMPARE(failed.size(), 2);
}

void TestPlaybackSession::keep_awake_follows_playing() {
    Rig rig;
    rig.fill({"a.ogg"});
    rig.start("a.ogg");
    QVERIFY(rig.session.power().preventing_sleep);
    rig.session.toggle_play();
    QVERIFY(!rig.session.power().preventing_sleep);
    rig.session.toggle_play();
    QVERIFY(rig.session.power().preventing_sleep);
    rig.session.set_keep_awake(false);
    QVERIFY(!rig.session.power().preventing_sleep);
    rig.engine.report_state(State::Paused);
    rig.engine.report_state(State::Playing);
    QVERIFY(!rig.session.power().preventing_sleep);
}

void TestPlaybackSession::volume_mute_rate_and_repeat() {
    Rig rig;
    QSignalSpy volumes(&rig.session, &PlaybackSession::volume_changed);
    QSignalSpy mutes(&rig.session, &PlaybackSession::muted_changed);
    QSignalSpy rates(&rig.session, &PlaybackSession::rate_changed);
    QSignalSpy repeats(&rig.session, &PlaybackSession::repeat_changed);

    rig.session.set_volume(70);
    rig.session.set_muted(true);
    // Muted by the engine, its level kept.
    QCOMPARE(rig.engine.take(), QStringList({"volume 0.7", "muted 1"}));
    rig.session.set_volume(0); // dragged to nothing: still muted
    QVERIFY(rig.session.is_muted());
    rig.session.set_volume(40); // any level above nothing unmutes
    QVERIFY(!rig.session.is_muted());
    QCOMPARE(rig.engine.take(), QStringList({"volume 0", "volume 0.4", "muted 0"}));
    QCOMPARE(volumes.size(), 3);
    QCOMPARE(mutes.size(), 2);

    rig.session.set_rate(1.5);
    rig.session.set_rate(0); // not a speed
    QCOMPARE(rig.session.rate(), 1.5);
    QCOMPARE(rig.engine.take(), QStringList{"rate 1.5"});
    QCOMPARE(rates.size(), 1);

    rig.session.set_repeat(true);
    QVERIFY(rig.session.repeat());
    QCOMPARE(repeats.size(), 1);
    QCOMPARE(PlaybackSession::rates().first(), 0.25);
    QCOMPARE(nuvra::rate_text(1.0), QString("1.0x"));
    QCOMPARE(nuvra::rate_text(0.25), QString("0.25x"));
    QCOMPARE(nuvra::rate_of_text("1.5x"), 1.5);
    QCOMPARE(nuvra::rate_of_text("fast"), 0.0);
}

NUVRA_TEST_MAIN(TestPlaybackSession)
#include "tst_playback_session.moc"
