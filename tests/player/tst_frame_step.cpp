// Frame step in the main window: "." shows the next frame and "," the previous one, pausing a
// playing film first; an engine that cannot step says so.

#include "test_support.h"

#include "player/media_player.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

using nuvra::test::data_file;
using State = nuvra::MediaEngine::State;

class TestFrameStep : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void steps_while_paused();
};

void TestFrameStep::steps_while_paused() {
    QTemporaryDir dir;
    const QString film = dir.filePath("clip.webm");
    QVERIFY(QFile::copy(data_file("clip.webm"), film));
    MediaPlayer window;
    window.session().set_play_next(false);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.session().open(film);
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() >= 400, 10000);
    QCOMPARE(window.session().engine()->state(), State::Playing);

    // While playing, "." pauses first.
    QTest::keySequence(&window, QKeySequence("."));
    QCOMPARE(window.session().engine()->state(), State::Paused);
    QVERIFY(!window.session().is_playing());
    if (window.temp_seek_label) {
        QCOMPARE(window.temp_seek_label->text(), QString("Frame step not available"));
        QSKIP(qPrintable(window.session().engine()->name() + " cannot step frames"));
    }

    // Once paused where it is, each key moves one frame (the clip has 15 a second).
    QTest::qWait(300);
    const qint64 paused_at = window.session().engine()->position();
    QTest::keySequence(&window, QKeySequence("."));
    QTRY_VERIFY2(window.session().engine()->position() > paused_at,
                 qPrintable(QString::number(window.session().engine()->position())));
    const qint64 stepped = window.session().engine()->position();
    QVERIFY2(stepped - paused_at <= 200, qPrintable(QString::number(stepped - paused_at)));
    QTest::keySequence(&window, QKeySequence(","));
    QTRY_VERIFY2(window.session().engine()->position() < stepped,
                 qPrintable(QString::number(window.session().engine()->position())));
    QCOMPARE(window.session().engine()->state(), State::Paused);
    QVERIFY(!window.temp_seek_label);
}

NUVRA_TEST_MAIN(TestFrameStep)
#include "tst_frame_step.moc"
