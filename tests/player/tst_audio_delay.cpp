// The audio delay keys in the main window: Ctrl++ (and Ctrl+=) and Ctrl+- move the sound against
// the picture with an on-screen message, each file keeps its delay beside its subtitle choice, and
// the per-file choices file is written once the keys settle, not at every press.

#include "test_support.h"

#include "player/media_player.h"
#include "storage/track_choice_store.h"
#include "subtitles/subtitle_choice.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>

using nuvra::test::data_file;

namespace {

// A window, shown and active so that it gets the keys, playing a copy of `fixture` alone in
// `dir`.
QString open_film(MediaPlayer &window, const QTemporaryDir &dir, const QString &fixture) {
    const QString film = dir.filePath(fixture);
    if (!QFile::exists(film))
        QFile::copy(data_file(fixture), film);
    window.session().set_play_next(false);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return QString();
    window.session().open(film);
    return film;
}

QString message(const MediaPlayer &window) {
    return window.temp_seek_label ? window.temp_seek_label->text() : QString();
}

QJsonObject stored_choice(const QString &film) {
    const QByteArray json = nuvra::test::read_file(TrackChoiceStore::default_path());
    return QJsonDocument::fromJson(json).object().value(film).toObject();
}

} // namespace

class TestAudioDelay : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void keys_shift_the_sound_with_a_message();
    void kept_per_file_beside_the_subtitle_choice();
    void choices_written_once_the_keys_settle();
};

void TestAudioDelay::keys_shift_the_sound_with_a_message() {
    QTemporaryDir dir;
    MediaPlayer window;
    open_film(window, dir, "clip.webm");
    if (!window.session().engine()->set_audio_offset(0)) {
        // This engine cannot: the key says so and changes nothing.
        QTest::keySequence(&window, QKeySequence("Ctrl++"));
        QCOMPARE(message(window), QString("Audio delay not available"));
        QCOMPARE(window.audio_delay.ms(), qint64(0));
        QVERIFY(!window.track_choices->write_pending());
        QSKIP(qPrintable(window.session().engine()->name() + " cannot shift the sound"));
    }

    struct Step {
        const char *keys;
        const char *message;
        qint64 delay_ms;
    };
    const Step steps[] = {
        {"Ctrl++", "Audio delay: +0.1 s", 100},
        // Where + needs Shift, the key without it.
        {"Ctrl+=", "Audio delay: +0.2 s", 200},
        {"Ctrl+-", "Audio delay: +0.1 s", 100},
        {"Ctrl+-", "Audio delay: 0.0 s", 0},
        {"Ctrl+-", "Audio delay: -0.1 s", -100},
    };
    for (const Step &step : steps) {
        QTest::keySequence(&window, QKeySequence(step.keys));
        QCOMPARE(message(window), QString(step.message));
        QCOMPARE(window.audio_delay.ms(), step.delay_ms);
    }

    // Held within ten seconds either way.
    window.change_audio_delay(60000);
    QCOMPARE(window.audio_delay.ms(), qint64(10000));
    QCOMPARE(message(window), QString("Audio delay: +10.0 s"));
}

void TestAudioDelay::kept_per_file_beside_the_subtitle_choice() {
    QTemporaryDir dir;
    QString film;
    {
        MediaPlayer window;
        film = open_film(window, dir, "clip.webm");
        if (!window.session().engine()->set_audio_offset(0))
            QSKIP(qPrintable(window.session().engine()->name() + " cannot shift the sound"));
        for (int press = 0; press < 3; ++press)
            window.audio_later();
        // Choosing a subtitle and moving it keep the audio delay.
        window.choose_subtitle("off");
        window.subtitles_later();

        // Another file starts with none.
        window.session().open(data_file("tone.ogg"));
        QCOMPARE(window.audio_delay.ms(), qint64(0));
        window.session().open(film);
        QCOMPARE(window.audio_delay.ms(), qint64(300));
    }
    MediaPlayer window; // a new run
    open_film(window, dir, "clip.webm");
    QCOMPARE(window.audio_delay.ms(), qint64(300));
    QCOMPARE(window.subtitle_choice->delay_ms(), qint64(100));
    QCOMPARE(window.subtitle_choice->active(), QString("off"));
}

void TestAudioDelay::choices_written_once_the_keys_settle() {
    QTemporaryDir dir;
    MediaPlayer window;
    const QString film = open_film(window, dir, "clip.webm");
    // Ten presses of X: the file is not written at each of them.
    for (int press = 0; press < 10; ++press) {
        QTest::keySequence(&window, QKeySequence("X"));
        QVERIFY2(!QFileInfo::exists(TrackChoiceStore::default_path()),
                 qPrintable(QString("written at press %1").arg(press + 1)));
    }
    QVERIFY(window.track_choices->write_pending());
    // Closing writes what has not settled yet.
    window.close();
    QCOMPARE(stored_choice(film).value("subtitle_delay_ms").toInt(), 1000);
}

NUVRA_TEST_MAIN(TestAudioDelay)
#include "tst_audio_delay.moc"
