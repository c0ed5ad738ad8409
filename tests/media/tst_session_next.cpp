// Gapless playback in the playback session, on a fake engine: what the session tells the engine
// follows the current media, and what it does when the engine has gone on to it.

#include "test_support.h"

#include "fake_engine.h"
#include "media/playback_session.h"
#include "media/system_power_manager.h"
#include "platform/display_keep_awake.h"
#include "storage/playback_position_manager.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using nuvra::PlaybackSession;
using nuvra::test::FakeEngine;

namespace {

class NoKeepAwake : public nuvra::DisplayKeepAwake {
public:
    void request() override {}
    void release() override {}
};

// A session on a fake engine, with a folder of empty files a.ogg, b.ogg and c.ogg.
struct Rig {
    QTemporaryDir dir;
    PlaybackPositionManager positions{dir.filePath("positions.json")};
    PlaybackSession session{std::make_unique<FakeEngine>(), &positions,
                            std::make_unique<SystemPowerManager>(std::make_unique<NoKeepAwake>())};
    FakeEngine &engine = nuvra::test::fake(session.engine());

    Rig() {
        for (const char *name : {"a.ogg", "b.ogg", "c.ogg"}) {
            QFile file(path(name));
            (void)file.open(QIODevice::WriteOnly);
        }
    }
    QString path(const QString &name) const { return name.isEmpty() ? name : dir.filePath(name); }
    QUrl url(const QString &name) const {
        return name.isEmpty() ? QUrl() : QUrl::fromLocalFile(path(name));
    }
};

} // namespace

class TestSessionNext : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void what_follows_data() {
        QTest::addColumn<QString>("playing");
        QTest::addColumn<QString>("change"); // what the user does first
        QTest::addColumn<QString>("next");   // empty: nothing is handed over
        QTest::newRow("next entry") << "a.ogg"
                                    << ""
                                    << "b.ogg";
        QTest::newRow("first after the last") << "c.ogg"
                                              << ""
                                              << "a.ogg";
        QTest::newRow("the same with repeat") << "b.ogg"
                                              << "repeat"
                                              << "b.ogg";
        QTest::newRow("none without play next") << "a.ogg"
                                                << "no play next"
                                                << "";
        QTest::newRow("none for a list of one") << "a.ogg"
                                                << "no folder playlist"
                                                << "";
        // Started where it was left, after a stop.
        QTest::newRow("none with a resume position") << "a.ogg"
                                                     << "b.ogg left at 8 s"
                                                     << "";
        QTest::newRow("the list cut to its current entry") << "b.ogg"
                                                           << "list cut"
                                                           << "";
    }

    void what_follows() {
        QFETCH(QString, playing);
        QFETCH(QString, change);
        QFETCH(QString, next);
        Rig rig;
        rig.session.open(rig.path(playing));
        if (change == "repeat")
            rig.session.set_repeat(true);
        else if (change == "no play next")
            rig.session.set_play_next(false);
        else if (change == "no folder playlist")
            rig.session.set_folder_playlist(false);
        else if (change == "b.ogg left at 8 s")
            rig.positions.set_position(rig.path("b.ogg"), 8000);
        else if (change == "list cut")
            rig.session.playlist().keep_only(rig.path(playing));
        rig.engine.report_loaded(20000);
        rig.engine.report_state(nuvra::MediaEngine::State::Playing);
        // Told again while it plays, whatever changed.
        QTRY_COMPARE(rig.engine.next_source, rig.url(next));
    }

    void session_follows_the_engine() {
        Rig rig;
        rig.session.open(rig.path("b.ogg"));
        rig.engine.report_loaded(20000);
        QCOMPARE(rig.engine.next_source, rig.url("c.ogg"));
        rig.engine.take();
        QSignalSpy opened(&rig.session, &PlaybackSession::media_opened);
        QSignalSpy started(&rig.session, &PlaybackSession::media_started);
        rig.engine.report_next_started();
        QCOMPARE(rig.session.current(), rig.path("c.ogg"));
        QCOMPARE(rig.session.playlist().index(), 2);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).at(1).value<PlaybackSession::Origin>(),
                 PlaybackSession::Origin::User);
        QCOMPARE(rig.engine.take(), QStringList()); // nothing opened again
        // What follows the new media, at once.
        QCOMPARE(rig.engine.next_source, rig.url("a.ogg"));
    }
};

NUVRA_TEST_MAIN(TestSessionNext)
#include "tst_session_next.moc"
