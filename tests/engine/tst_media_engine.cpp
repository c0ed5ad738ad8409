// The media engine contract: the same cases against every engine this build has, so that the
// table shows where the engines differ (the rows an engine cannot satisfy say why).

#include "engine/media_engine.h"
#include "test_support.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

#include <memory>

using nuvra::EngineChapter;
using nuvra::EngineCue;
using nuvra::MediaEngine;
using nuvra::test::data_file;

// The signal spies hold each signal argument as a QVariant, and the cases read it back with
// value<T>(). For that these enums must be known to Qt's metatype system, here and in
// initTestCase().
Q_DECLARE_METATYPE(nuvra::MediaEngine::Status)
Q_DECLARE_METATYPE(nuvra::MediaEngine::State)
Q_DECLARE_METATYPE(nuvra::MediaEngine::Error)

namespace {

// The longest wait for anything an engine does asynchronously. The waits end as soon as their
// condition holds, so a passing run does not pay for it.
constexpr int load_timeout_ms = 10000;

// An engine with a video sink that counts the frames it is given.
struct Harness {
    // Null when create_media_engine() gives no engine for the name. Apart from the constructor,
    // the helpers here use it unchecked.
    std::unique_ptr<MediaEngine> engine;
    QVideoSink sink;
    std::unique_ptr<QSignalSpy> frames;

    // The sink is attached before any media is opened, so the first picture is counted too. The
    // spy watches the sink and not the engine: it keeps counting, and can show a count of zero,
    // after a case has taken the sink away from the engine.
    explicit Harness(const QString &name) : engine(nuvra::create_media_engine(name)) {
        if (engine)
            engine->set_video_sink(&sink);
        frames = std::make_unique<QSignalSpy>(&sink, &QVideoSink::videoFrameChanged);
    }

    // The wait looks at the present status, not at a signal. With a file already loaded, the
    // result speaks for the new file only if open() has left Loaded by the time it returns.
    bool open_and_load(const QString &path) {
        engine->open(QUrl::fromLocalFile(path));
        return wait_status(MediaEngine::Status::Loaded);
    }

    // Polls by hand because the QTRY macros leave the calling function without a value, which a
    // function returning bool cannot do. A status that comes and goes between two polls is missed,
    // so wait for one that lasts.
    bool wait_status(MediaEngine::Status status, int timeout_ms = load_timeout_ms) {
        QElapsedTimer clock;
        clock.start();
        // qWait() runs the event loop, which the engine's queued signals and timers need to make
        // progress. A plain sleep would hold them up until the timeout.
        while (engine->status() != status && clock.elapsed() < timeout_ms)
            QTest::qWait(10);
        return engine->status() == status;
    }
};

// One row for each engine of this build, tagged with its name. The column name must stay "engine",
// since the cases fetch it with QFETCH(QString, engine).
void add_engine_rows() {
    QTest::addColumn<QString>("engine");
    for (const QString &name : nuvra::available_media_engines())
        QTest::newRow(qPrintable(name)) << name;
}

// Picks out the rows where Qt Multimedia lacks a feature. Those cases check the refusal where
// there is one, then skip with the reason.
bool is_qt(const QString &engine) {
    return engine == QLatin1String("qt");
}

} // namespace

// Qt Test runs the private slots in the order declared and calls the slot of the same name ending
// in _data first, to fill the rows. Each case builds its own Harness for each row, so no engine
// state passes from one row to another.
class TestMediaEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void open_loads_paused_data() { add_engine_rows(); }
    void open_loads_paused();
    void play_advances_and_shows_frames_data() { add_engine_rows(); }
    void play_advances_and_shows_frames();
    void pause_holds_position_and_picture_data() { add_engine_rows(); }
    void pause_holds_position_and_picture();
    void seek_is_accurate_data() { add_engine_rows(); }
    void seek_is_accurate();
    void back_to_back_seeks_end_at_the_last_data();
    void back_to_back_seeks_end_at_the_last();
    void seek_while_loading_applies_after_load_data() { add_engine_rows(); }
    void seek_while_loading_applies_after_load();
    void end_of_media_data() { add_engine_rows(); }
    void end_of_media();
    void next_file_while_playing_data() { add_engine_rows(); }
    void next_file_while_playing();
    void short_files_with_many_tracks_in_a_row_data() { add_engine_rows(); }
    void short_files_with_many_tracks_in_a_row();
    void bad_media_is_invalid_data();
    void bad_media_is_invalid();
    void rate_speeds_up_data() { add_engine_rows(); }
    void rate_speeds_up();
    void volume_and_mute_data() { add_engine_rows(); }
    void volume_and_mute();
    void audio_tracks_with_languages_data() { add_engine_rows(); }
    void audio_tracks_with_languages();
    void text_cue_times_data();
    void text_cue_times();
    void cues_only_while_a_track_is_on_data() { add_engine_rows(); }
    void cues_only_while_a_track_is_on();
    void chapters_data() { add_engine_rows(); }
    void chapters();
    void step_frame_data() { add_engine_rows(); }
    void step_frame();
    void frame_steps_on_a_film_with_sound_data() { add_engine_rows(); }
    void frame_steps_on_a_film_with_sound();
    void another_media_clears_the_picture_data() { add_engine_rows(); }
    void another_media_clears_the_picture();
    void no_frames_without_sink_data() { add_engine_rows(); }
    void no_frames_without_sink();
};

// Runs once before the cases. If it fails, Qt Test runs none of them.
void TestMediaEngine::initTestCase() {
    qRegisterMetaType<nuvra::EngineCue>();
    qRegisterMetaType<MediaEngine::Status>();
    qRegisterMetaType<MediaEngine::State>();
    qRegisterMetaType<MediaEngine::Error>();
    // The cases take their rows from this list, so an empty one would leave the contract untested.
    QVERIFY(!nuvra::available_media_engines().isEmpty());
}

void TestMediaEngine::open_loads_paused() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.engine);
    // Both spies are made before open(), or the change to Loading could be over before anyone
    // listens.
    QSignalSpy statuses(h.engine.get(), &MediaEngine::status_changed);
    QSignalSpy states(h.engine.get(), &MediaEngine::state_changed);
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    QCOMPARE(statuses.first().first().value<MediaEngine::Status>(), MediaEngine::Status::Loading);
    // A freshly loaded file counts as Stopped, not Paused, and getting there must not emit a state
    // change.
    QCOMPARE(h.engine->state(), MediaEngine::State::Stopped);
    QVERIFY(states.isEmpty());
    // Duration and video may be known a little after Loaded, so both are polled. The length may be
    // off by 100 ms: 5900 to 6100 passes.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(h.engine->duration() - 6000) <= 100, load_timeout_ms);
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->has_video(), load_timeout_ms);
    QVERIFY(h.engine->is_seekable());
    QCOMPARE(h.engine->position(), 0);
    QCOMPARE(h.engine->source(), QUrl::fromLocalFile(data_file("cues.mkv")));
}

void TestMediaEngine::play_advances_and_shows_frames() {
    QFETCH(QString, engine);
    Harness h(engine);
    QSignalSpy positions(h.engine.get(), &MediaEngine::position_changed);
    // play() straight after open(): the media starts once it is loaded.
    h.engine->open(QUrl::fromLocalFile(data_file("cues.mkv")));
    h.engine->play();
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->state(), MediaEngine::State::Playing, load_timeout_ms);
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 500, load_timeout_ms);
    QVERIFY(!positions.isEmpty());
    // At 10 frames a second, half a second of film brings about five frames, so more than three
    // shows a running picture and not just the first frame.
    QTRY_VERIFY_WITH_TIMEOUT(h.frames->count() > 3, load_timeout_ms);
    const QVideoFrame frame = h.sink.videoFrame();
    QCOMPARE(frame.size(), QSize(64, 48));
}

void TestMediaEngine::pause_holds_position_and_picture() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 300, load_timeout_ms);
    // Made once playback runs, so the change to Playing is not in the count and the single signal
    // expected below is the pause.
    QSignalSpy states(h.engine.get(), &MediaEngine::state_changed);
    h.frames->clear();
    h.engine->pause();
    // Read without waiting: pause() must have changed the state by the time it returns.
    QCOMPARE(h.engine->state(), MediaEngine::State::Paused);
    QCOMPARE(states.count(), 1);
    // What was under way when the pause came settles first: a frame already on its way at most,
    // not the next one the sink prerolls on.
    QTest::qWait(300);
    QVERIFY2(h.frames->count() <= 1, qPrintable(QString::number(h.frames->count())));
    // Taken after the settling time, since the position may still move slightly while the pause
    // takes hold.
    const qint64 paused_at = h.engine->position();
    QSignalSpy positions(h.engine.get(), &MediaEngine::position_changed);
    h.frames->clear();
    // At 10 frames a second 800 ms is eight frames' worth, enough for an engine that secretly runs
    // on to show itself in the position, the signals or the frames.
    QTest::qWait(800);
    QCOMPARE(h.engine->position(), paused_at);
    QCOMPARE(positions.count(), 0);
    QCOMPARE(h.frames->count(), 0);
}

void TestMediaEngine::seek_is_accurate() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->is_seekable(), load_timeout_ms);
    // Spy and frame count start afresh just before the seek, so what they hold afterwards comes
    // from the seek and not from loading.
    QSignalSpy positions(h.engine.get(), &MediaEngine::position_changed);
    h.frames->clear();
    // 2550 lies between two frames, 100 ms apart at 2500 and 2600. The position must read the
    // exact target, not the time of the nearest frame.
    h.engine->seek(2550);
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), load_timeout_ms);
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->position(), 2550, load_timeout_ms);
    // The picture at the new place is shown while paused.
    QTRY_VERIFY_WITH_TIMEOUT(h.frames->count() > 0, load_timeout_ms);
    // Playback goes on from the new place: passing 2700 takes 150 ms of film from here.
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 2700, load_timeout_ms);
}

// Two rows for each engine, because a seek may be answered along a different path when paused than
// when playing.
void TestMediaEngine::back_to_back_seeks_end_at_the_last_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("playing");
    for (const QString &name : nuvra::available_media_engines()) {
        QTest::newRow(qPrintable(name + QLatin1String(" paused"))) << name << false;
        QTest::newRow(qPrintable(name + QLatin1String(" playing"))) << name << true;
    }
}

void TestMediaEngine::back_to_back_seeks_end_at_the_last() {
    // A second seek made before the first is answered: the answer to the first must not end
    // the second, or the position reads the first target for a moment (a chapter mark, the
    // seek bar and a resume position jump back).
    QFETCH(QString, engine);
    QFETCH(bool, playing);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->is_seekable(), load_timeout_ms);
    if (playing) {
        h.engine->play();
        QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 200, load_timeout_ms);
    }
    // The first answer comes a few milliseconds after the first seek: the second is made
    // at several moments around it.
    for (int gap_ms : {0, 3, 6, 10, 15}) {
        h.engine->seek(1000);
        QTest::qWait(gap_ms);
        // Made between the two seeks, so reports of 1000 that came rightly before the second seek
        // are not held against it.
        QSignalSpy positions(h.engine.get(), &MediaEngine::position_changed);
        h.engine->seek(4000);
        QList<qint64> read;
        QElapsedTimer clock;
        clock.start();
        // Reads the position about every 5 ms for 300 ms, long enough for a late answer to the
        // first seek to come in.
        while (clock.elapsed() < 300) {
            read << h.engine->position();
            QTest::qWait(5);
        }
        // A wrong position may last less than one poll, so the values the signals carried are
        // checked along with the ones read.
        for (const QList<QVariant> &signal : std::as_const(positions))
            read << signal.first().toLongLong();
        // The first target, 1000, falls far below the limit, while 10 ms of rounding under 4000 is
        // let through. There is no upper limit, as the playing rows move on past 4000.
        for (qint64 ms : std::as_const(read))
            QVERIFY2(ms >= 3990,
                     qPrintable(QStringLiteral("%1 ms read, the second seek %2 ms after the first")
                                    .arg(ms)
                                    .arg(gap_ms)));
    }
}

void TestMediaEngine::seek_while_loading_applies_after_load() {
    QFETCH(QString, engine);
    Harness h(engine);
    h.engine->open(QUrl::fromLocalFile(data_file("cues.mkv")));
    // Asked for before the file has loaded: the engine has to keep the target and the play
    // request, and carry out both later.
    h.engine->seek(3000);
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 3100, load_timeout_ms);
    // The film is about 6000 ms long, so this rules out a position thrown to its end.
    QVERIFY(h.engine->position() < 5500);
}

void TestMediaEngine::end_of_media() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    QSignalSpy states(h.engine.get(), &MediaEngine::state_changed);
    // Leaves about 800 ms to play, so the end comes without sitting through the whole film.
    h.engine->seek(5200);
    h.engine->play();
    QVERIFY(h.wait_status(MediaEngine::Status::EndOfMedia));
    QCOMPARE(h.engine->state(), MediaEngine::State::Stopped);
    // The spy has also seen the change to Playing, so the last signal is the one that counts.
    QCOMPARE(states.last().first().value<MediaEngine::State>(), MediaEngine::State::Stopped);
    // Playing again starts from the beginning.
    h.engine->play();
    // play() at the end must report Playing at once, though the jump back to the start may take
    // longer.
    QCOMPARE(h.engine->state(), MediaEngine::State::Playing);
    // The upper limit tells a restart from a position still left near the end, at about 6000.
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 100 && h.engine->position() < 3000,
                             load_timeout_ms);
}

void TestMediaEngine::next_file_while_playing() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 300, load_timeout_ms);
    QSignalSpy statuses(h.engine.get(), &MediaEngine::status_changed);
    QSignalSpy durations(h.engine.get(), &MediaEngine::duration_changed);
    h.engine->open(QUrl::fromLocalFile(data_file("chapters.mkv")));
    // Both are read straight after open(), with no event loop in between: the old file's state and
    // position must be gone when open() returns.
    QCOMPARE(h.engine->state(), MediaEngine::State::Stopped);
    QCOMPARE(h.engine->position(), 0);
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 300, load_timeout_ms);
    QCOMPARE(h.engine->state(), MediaEngine::State::Playing);
    QCOMPARE(h.engine->source(), QUrl::fromLocalFile(data_file("chapters.mkv")));
    // A file cut off half way has neither ended nor failed, so its teardown must not report either
    // while the next one loads and plays.
    for (const QList<QVariant> &status : statuses) {
        QVERIFY(status.first().value<MediaEngine::Status>() != MediaEngine::Status::EndOfMedia);
        QVERIFY(status.first().value<MediaEngine::Status>() != MediaEngine::Status::Invalid);
    }
}

void TestMediaEngine::short_files_with_many_tracks_in_a_row() {
    // Files of a few kilobytes with five tracks are read to their end while the engine is still
    // setting up their streams: one track may end before another has started. Each is let go
    // as soon as it has loaded, while that is still going on.
    QFETCH(QString, engine);
    Harness h(engine);
    const QStringList files = {data_file("tracks.mkv"), data_file("movtext.mp4")};
    // Twenty-four rounds, the two files in turn: an even i takes tracks.mkv, an odd i movtext.mp4.
    // The problem is one of timing, so a single pass would say little.
    for (int i = 0; i < 24; ++i) {
        const QString file = files.at(i % files.size());
        QVERIFY2(h.open_and_load(file), qPrintable(QString("%1: %2").arg(i).arg(file)));
        // Nothing waits for playback to begin. The next round's open() lands while this file is
        // still starting.
        h.engine->play();
    }
    // Destroys the engine straight after the last play(), while its sink is still alive, so
    // teardown during start-up is covered as well.
    h.engine.reset();
}

// Each engine meets each kind of bad file, five rows an engine. The kind is also the key by which
// the case prepares its path, and a kind it does not name falls through to the empty file.
void TestMediaEngine::bad_media_is_invalid_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    const QStringList kinds{"unknown codec", "random bytes", "missing file", "directory",
                            "empty file"};
    for (const QString &name : nuvra::available_media_engines()) {
        for (const QString &kind : kinds)
            QTest::newRow(qPrintable(name + " " + kind)) << name << kind;
    }
}

void TestMediaEngine::bad_media_is_invalid() {
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    // Declared before the harness, so the engine is destroyed first and the directory with its
    // files is removed after it.
    QTemporaryDir dir;
    QString path;
    if (kind == "unknown codec") {
        path = data_file("undecodable/unknown_codec.mkv");
    } else if (kind == "random bytes") {
        // The made-up paths all end in .mkv, so the name looks like a film and the fault lies in
        // what is found there.
        path = dir.filePath("noise.mkv");
        QVERIFY(nuvra::test::write_file(path, nuvra::test::random_bytes(64 * 1024, 23)));
    } else if (kind == "missing file") {
        path = dir.filePath("gone.mkv");
    } else if (kind == "directory") {
        path = dir.filePath("folder.mkv");
        QVERIFY(QDir().mkpath(path));
    } else {
        path = dir.filePath("empty.mkv");
        QVERIFY(nuvra::test::write_file(path, QByteArray()));
    }
    Harness h(engine);
    QSignalSpy errors(h.engine.get(), &MediaEngine::error_occurred);
    h.engine->open(QUrl::fromLocalFile(path));
    // Asking to play a file that cannot load must not leave the engine in Playing. The state is
    // checked further down.
    h.engine->play();
    QVERIFY(h.wait_status(MediaEngine::Status::Invalid));
    // The error has to be out by the time Invalid can be seen, and once only, however many parts
    // of the engine noticed the failure.
    QCOMPARE(errors.count(), 1);
    // The signal carries the error kind first and then its message, which must not be blank.
    QVERIFY(errors.first().at(0).value<MediaEngine::Error>() != MediaEngine::Error::None);
    QVERIFY(!errors.first().at(1).toString().trimmed().isEmpty());
    QCOMPARE(h.engine->state(), MediaEngine::State::Stopped);
    // Later reports of the same failure are not shown twice.
    QTest::qWait(300);
    QCOMPARE(errors.count(), 1);
    // The engine plays the next good file.
    h.engine->open(QUrl::fromLocalFile(data_file("cues.mkv")));
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 200, load_timeout_ms);
    // Still the one error from the bad file: the good one adds none.
    QCOMPARE(errors.count(), 1);
}

void TestMediaEngine::rate_speeds_up() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    h.engine->set_rate(2.0);
    QCOMPARE(h.engine->rate(), 2.0);
    QElapsedTimer clock;
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 0, load_timeout_ms);
    // Started once the position moves, so the time the engine takes to get going is not counted as
    // playing time.
    clock.start();
    const qint64 from = h.engine->position();
    // At rate 2, 2000 ms of media take about 1000 ms. At normal speed they would take about 2000
    // and miss the 1800 limit below, which leaves some 800 ms for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() >= from + 2000, load_timeout_ms);
    // Two seconds of media in clearly less than two seconds: the media runs faster than the clock.
    QVERIFY2(clock.elapsed() < 1800, qPrintable(QString::number(clock.elapsed())));
}

void TestMediaEngine::volume_and_mute() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("languages.mkv")));
    h.engine->set_volume(0.25f);
    h.engine->set_muted(true);
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 200, load_timeout_ms);
    // Volume and mute are separate: muting must not turn the stored volume to zero.
    QCOMPARE(h.engine->volume(), 0.25f);
    QVERIFY(h.engine->is_muted());
    // Up to the engine's highest volume (GStreamer amplifies to 150 %), never past it.
    const float highest = h.engine->max_volume();
    QCOMPARE(highest, engine == "gstreamer" ? 1.5f : 1.0f);
    h.engine->set_volume(4.0f);
    // 4.0 is above both limits and must be cut to the highest volume, not refused, which would
    // leave 0.25.
    QCOMPARE(h.engine->volume(), highest);
    h.engine->set_muted(false);
    QVERIFY(!h.engine->is_muted());
    // Kept for the next media.
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    QCOMPARE(h.engine->volume(), highest);
}

void TestMediaEngine::audio_tracks_with_languages() {
    QFETCH(QString, engine);
    Harness h(engine);
    QSignalSpy tracks(h.engine.get(), &MediaEngine::tracks_changed);
    QVERIFY(h.open_and_load(data_file("languages.mkv")));
    // The track list may be filled in after Loaded, so its size is waited for before any index is
    // used.
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->audio_tracks().size(), 2, load_timeout_ms);
    QVERIFY(!tracks.isEmpty());
    const QList<nuvra::EngineTrack> audio = h.engine->audio_tracks();
    QCOMPARE(audio[0].language, QString("en"));
    QCOMPARE(audio[1].language, QString("fr"));
    QCOMPARE(audio[0].title, QString("English"));
    QCOMPARE(audio[1].title, QString("Français"));
    QCOMPARE(audio[0].kind, nuvra::EngineTrack::Audio);
    QCOMPARE(audio[0].codec, QString("opus"));
    QVERIFY(h.engine->subtitle_tracks().isEmpty());
    // Active tracks are given as an index into the list, and the first audio track is on by
    // default.
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->active_audio_track(), 0, load_timeout_ms);

    QSignalSpy active(h.engine.get(), &MediaEngine::active_tracks_changed);
    h.engine->set_active_audio_track(1);
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->active_audio_track(), 1, load_timeout_ms);
    QVERIFY(!active.isEmpty());
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 300, load_timeout_ms);
    // Starting playback must not put the choice back to the first track.
    QCOMPARE(h.engine->active_audio_track(), 1);

    // The subtitle tracks of a film, their languages as the file gives them.
    QVERIFY(h.open_and_load(data_file("tracks.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->subtitle_tracks().size(), 2, load_timeout_ms);
    QCOMPARE(h.engine->audio_tracks().size(), 2);
    // The choice of track 1 belonged to the previous file. A new file starts again with its first
    // audio track, unlike the volume, which is kept.
    QCOMPARE(h.engine->active_audio_track(), 0);
    // Embedded subtitles stay off until one is chosen.
    QCOMPARE(h.engine->active_subtitle_track(), -1);
    const QList<nuvra::EngineTrack> subtitles = h.engine->subtitle_tracks();
    QCOMPARE(subtitles[0].kind, nuvra::EngineTrack::Subtitle);
    QVERIFY(!subtitles[0].image);
    // Only the beginning is compared, so "en" and "eng" both pass.
    QVERIFY(subtitles[0].language.startsWith("en"));
    QVERIFY(subtitles[1].language.startsWith("ar"));
}

void TestMediaEngine::text_cue_times_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<qint64>("offset");
    for (const QString &name : nuvra::available_media_engines()) {
        QTest::newRow(qPrintable(name + " on time")) << name << qint64(0);
        QTest::newRow(qPrintable(name + " 700 ms later")) << name << qint64(700);
        QTest::newRow(qPrintable(name + " 400 ms earlier")) << name << qint64(-400);
    }
}

void TestMediaEngine::text_cue_times() {
    QFETCH(QString, engine);
    QFETCH(qint64, offset);
    Harness h(engine);
    // An engine that cannot shift subtitles has to say so by returning false, not accept the
    // offset and ignore it.
    if (is_qt(engine) && offset != 0) {
        QVERIFY(!h.engine->set_subtitle_offset(offset));
        QSKIP("Qt Multimedia 6.4 cannot move embedded subtitles");
    }
    if (is_qt(engine))
        QSKIP("Qt Multimedia 6.4 gives a cue's text when it shows, without its start and end");
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->subtitle_tracks().size(), 1, load_timeout_ms);
    // Set before the track is turned on, so the first cue already comes with shifted times.
    QVERIFY(h.engine->set_subtitle_offset(offset));
    QSignalSpy cues(h.engine.get(), &MediaEngine::subtitle_cue_changed);
    h.engine->set_active_subtitle_track(0);
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->active_subtitle_track(), 0, load_timeout_ms);
    // Before the first cue in all three rows: even 400 ms early it starts at 600.
    h.engine->seek(500);
    h.engine->play();
    // The first cue, its end, the second cue and its end.
    QTRY_VERIFY_WITH_TIMEOUT(cues.count() >= 4, load_timeout_ms);
    const auto cue = [&](int i) { return cues.at(i).first().value<EngineCue>(); };
    QCOMPARE(cue(0).text, QString("First cue"));
    // The times reported include the offset: 700 ms later turns 1000 to 2000 into 1700 to 2700.
    QCOMPARE(cue(0).start_ms, 1000 + offset);
    QCOMPARE(cue(0).end_ms, 2000 + offset);
    QVERIFY(cue(1).text.isEmpty());
    // The markup inside a cue is handed on as it is. Only its timing is changed.
    QCOMPARE(cue(2).text, QString("Second <i>cue</i>"));
    QCOMPARE(cue(2).start_ms, 3000 + offset);
    QCOMPARE(cue(2).end_ms, 4000 + offset);
    QVERIFY(cue(3).text.isEmpty());

    // The cue came on the playback clock: when it arrived the picture was at its start.
    cues.clear();
    h.engine->seek(2500);
    // The seek itself may send an empty cue to clear the display, so the wait is for a last cue
    // that has text.
    QTRY_VERIFY_WITH_TIMEOUT(
        !cues.isEmpty() && !cues.last().first().value<EngineCue>().text.isEmpty(), load_timeout_ms);
    const qint64 shown_at = h.engine->position();
    // The 150 ms cover the polling and the delivery of the signal. A cue sent as soon as it is
    // read from the file would come far earlier.
    QVERIFY2(qAbs(shown_at - (3000 + offset)) <= 150, qPrintable(QString::number(shown_at)));

    // Turning the track off ends the cue on show.
    cues.clear();
    h.engine->set_active_subtitle_track(-1);
    // Counted without waiting: the empty cue must be sent before set_active_subtitle_track()
    // returns.
    QCOMPARE(cues.count(), 1);
    QVERIFY(cues.first().first().value<EngineCue>().text.isEmpty());
}

void TestMediaEngine::cues_only_while_a_track_is_on() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->subtitle_tracks().size(), 1, load_timeout_ms);
    QSignalSpy cues(h.engine.get(), &MediaEngine::subtitle_cue_changed);
    // True once a cue with text has come since the spy was made. Empty cues, which clear the
    // display, do not count.
    const auto shown = [&cues] {
        for (const QList<QVariant> &cue : cues) {
            if (!cue.first().value<EngineCue>().text.isEmpty())
                return true;
        }
        return false;
    };
    // Off: the first cue (1 s to 2 s) goes by unseen.
    h.engine->seek(500);
    h.engine->play();
    // 200 ms past the end of the first cue, so it had its full time to show, and about 800 ms
    // before the second one.
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 2200, load_timeout_ms);
    QVERIFY(!shown());
    QCOMPARE(h.engine->active_subtitle_track(), -1);
    // On during playback: the second cue (3 s) shows.
    h.engine->set_active_subtitle_track(0);
    QTRY_VERIFY_WITH_TIMEOUT(shown(), load_timeout_ms);
    QCOMPARE(h.engine->active_subtitle_track(), 0);
}

void TestMediaEngine::chapters() {
    QFETCH(QString, engine);
    Harness h(engine);
    QSignalSpy changed(h.engine.get(), &MediaEngine::chapters_changed);
    QVERIFY(h.open_and_load(data_file("chapters.mkv")));
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->chapters().size(), 3, load_timeout_ms);
    QVERIFY(!changed.isEmpty());
    const QList<EngineChapter> expected{{"Opening", 0}, {"Middle", 2000}, {"Ending", 4000}};
    QCOMPARE(h.engine->chapters(), expected);
    // The next media's chapters replace them.
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    // Not polled: by the time the new file is Loaded, the old chapters must already be gone.
    QVERIFY(h.engine->chapters().isEmpty());
}

void TestMediaEngine::step_frame() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    if (is_qt(engine)) {
        QVERIFY(!h.engine->step_frame(true));
        QSKIP("Qt Multimedia 6.4 cannot step frames");
    }
    h.engine->seek(1000);
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->position(), 1000, load_timeout_ms);
    // Lets the picture of the seek arrive before the count is cleared, or it would pass for the
    // picture of the step.
    QTest::qWait(200);
    h.frames->clear();
    QVERIFY(h.engine->step_frame(true));
    // The film runs at 10 frames a second.
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() >= 1100, load_timeout_ms);
    // One step from 1000 should give about 1100. A frame more is allowed, so the way back is
    // measured from the position actually reached.
    QVERIFY(h.engine->position() <= 1200);
    QTRY_VERIFY_WITH_TIMEOUT(h.frames->count() > 0, load_timeout_ms);
    const qint64 after = h.engine->position();
    QVERIFY(h.engine->step_frame(false));
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->position(), after - 100, load_timeout_ms);
    // Stepping through a film that was never played leaves it Stopped.
    QCOMPARE(h.engine->state(), MediaEngine::State::Stopped);

    // Paused while playing, a step shows the very next frame after the one on screen.
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > after + 300, load_timeout_ms);
    // Stepping is refused during playback, hence the pause before the next step.
    QVERIFY(!h.engine->step_frame(true));
    h.engine->pause();
    QTest::qWait(300);
    // Frame times are in microseconds, and a frame without a time has -1. The difference of 100000
    // checked below is one frame at 10 frames a second.
    const qint64 shown_us = h.sink.videoFrame().startTime();
    QVERIFY(shown_us >= 0);
    h.frames->clear();
    QVERIFY(h.engine->step_frame(true));
    QTRY_VERIFY_WITH_TIMEOUT(h.frames->count() > 0, load_timeout_ms);
    QCOMPARE(h.sink.videoFrame().startTime() - shown_us, qint64(100000));
}

// Paused while playing a film with sound, the position follows the picture through frame steps:
// the sound's sink, which stands where the pause left it, does not pull it on.
void TestMediaEngine::frame_steps_on_a_film_with_sound() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("real_world/steps.mp4")));
    if (is_qt(engine))
        QSKIP("Qt Multimedia 6.4 cannot step frames");
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 1000, load_timeout_ms);
    h.engine->pause();
    QTest::qWait(300);
    const qint64 shown_ms = h.sink.videoFrame().startTime() / 1000;
    // The picture may trail the position a little, so the limit is below 1000. It also catches a
    // frame without a time, whose -1 becomes 0 in the division.
    QVERIFY(shown_ms > 900);
    // 25 frames a second: 40 ms a frame.
    for (int step = 1; step <= 5; ++step) {
        // Each step is waited for before the next, so every frame is checked by itself: from a
        // picture at 1000 they come at 1040, 1080, 1120, 1160 and 1200.
        QVERIFY(h.engine->step_frame(true));
        QTRY_COMPARE_WITH_TIMEOUT(h.sink.videoFrame().startTime() / 1000, shown_ms + 40 * step,
                                  load_timeout_ms);
        QTRY_COMPARE_WITH_TIMEOUT(h.engine->position(), shown_ms + 40 * step, load_timeout_ms);
    }
    QTest::qWait(200);
    // Five steps of 40 ms make 200. After a quiet spell the position must still be there, not
    // drawn back to where the sound stopped.
    QCOMPARE(h.engine->position(), shown_ms + 200);
    for (int step = 1; step <= 5; ++step) {
        QVERIFY(h.engine->step_frame(false));
        // Counts back from the fifth frame: the first step gives shown_ms + 160, the fifth
        // shown_ms itself.
        QTRY_COMPARE_WITH_TIMEOUT(h.engine->position(), shown_ms + 200 - 40 * step,
                                  load_timeout_ms);
    }
    QTRY_COMPARE_WITH_TIMEOUT(h.sink.videoFrame().startTime() / 1000, shown_ms, load_timeout_ms);
}

// The sink's picture, as any widget presenting it would show it: black (or nothing).
bool picture_is_black(const QVideoSink &sink) {
    const QVideoFrame frame = sink.videoFrame();
    if (!frame.isValid())
        return true;
    const QImage image = frame.toImage();
    if (image.isNull())
        return false; // Qt Multimedia's own frames do not convert offscreen
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Video black turned into RGB need not come out as exactly zero, so up to 8 in each
            // channel passes.
            if (colour.red() > 8 || colour.green() > 8 || colour.blue() > 8)
                return false;
        }
    }
    return true;
}

void TestMediaEngine::another_media_clears_the_picture() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load(data_file("real_world/steps.mp4")));
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.frames->count() > 2, load_timeout_ms);
    // Shows first that the film has a visible picture, without which the black checks below would
    // prove nothing.
    QVERIFY(!picture_is_black(h.sink));
    // A sound file (no picture of its own), then a film that never loads.
    h.engine->open(QUrl::fromLocalFile(data_file("tone.ogg")));
    // Checked with no event loop in between: open() itself has to clear the picture, not the first
    // frame of the next file.
    QVERIFY(picture_is_black(h.sink));
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 300, load_timeout_ms);
    QVERIFY(picture_is_black(h.sink));

    QVERIFY(h.open_and_load(data_file("real_world/steps.mp4")));
    h.engine->play();
    // A new picture has to come back after the clearing, so the sink is not left black for good.
    QTRY_VERIFY_WITH_TIMEOUT(!picture_is_black(h.sink), load_timeout_ms);
    h.engine->open(QUrl::fromLocalFile(data_file("real_world/index_only.m4a")));
    QVERIFY(picture_is_black(h.sink));
}

void TestMediaEngine::no_frames_without_sink() {
    QFETCH(QString, engine);
    Harness h(engine);
    // Taken away before open(), so not even the first picture after loading may reach the sink.
    h.engine->set_video_sink(nullptr);
    QVERIFY(h.open_and_load(data_file("cues.mkv")));
    h.engine->play();
    // Playback must run without a sink. Passing 500 ms also gives frames time to turn up if any
    // were still being sent.
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 500, load_timeout_ms);
    QCOMPARE(h.frames->count(), 0);
}

NUVRA_TEST_MAIN(TestMediaEngine)
#include "tst_media_engine.moc"
