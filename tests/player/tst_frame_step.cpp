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
    window.auto_play_next = false;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.play_media(film);
    QTRY_VERIFY_WITH_TIMEOUT(window.engine->position() >= 400, 10000);
    QCOMPARE(window.engine->state(), State::Playing);

    // While playing, "." pauses first.
    QTest::keySequence(&window, QKeySequence("."));
    QCOMPARE(window.engine->state(), State::Paused);
    QVERIFY(!window.is_playing);
    if (window.temp_seek_label) {
        QCOMPARE(window.temp_seek_label->text(), QString("Frame step not available"));
        QSKIP(qPrintable(window.engine->name() + " cannot step frames"));
    }

    // Once paused where it is, each key moves one frame (the clip has 15 a second).
    QTest::qWait(300);
    const qint64 paused_at = window.engine->position();
    QTest::keySequence(&window, QKeySequence("."));
    QTRY_VERIFY2(window.engine->position() > paused_at,
                 qPrintable(QString::number(window.engine->position())));
    const qint64 stepped = window.engine->position();
    QVERIFY2(stepped - paused_at <= 200, qPrintable(QString::number(stepped - paused_at)));
    QTest::keySequence(&window, QKeySequence(","));
    QTRY_VERIFY2(window.engine->position() < stepped,
                 qPrintable(QString::number(window.engine->position())));
    QCOMPARE(window.engine->state(), State::Paused);
    QVERIFY(!window.temp_seek_label);
}

NUVRA_TEST_MAIN(TestFrameStep)
#include "tst_frame_step.moc"
