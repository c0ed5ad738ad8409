// What a file carries, as each engine gives it: image subtitle tracks that must not stop the film,
// and their packets handed over whole for the window to draw, every text track listed, the default
// and forced flags, chapters of MP4 files, interlaced pictures deinterlaced. The rows an engine
// cannot satisfy say why.

#include "engine/media_engine.h"
#include "subtitles/image_subtitle_decoder.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

#include <memory>

using nuvra::EngineChapter;
using nuvra::EngineCue;
using nuvra::EngineTrack;
using nuvra::MediaEngine;
using nuvra::test::data_file;

Q_DECLARE_METATYPE(nuvra::MediaEngine::Error)

namespace {

constexpr int load_timeout_ms = 10000;

struct Harness {
    std::unique_ptr<MediaEngine> engine;
    QVideoSink sink;
    std::unique_ptr<QSignalSpy> errors;

    explicit Harness(const QString &name) : engine(nuvra::create_media_engine(name)) {
        engine->set_video_sink(&sink);
        errors = std::make_unique<QSignalSpy>(engine.get(), &MediaEngine::error_occurred);
    }

    bool open_and_load(const QString &file) {
        engine->open(QUrl::fromLocalFile(data_file(file)));
        return QTest::qWaitFor([&] { return engine->status() == MediaEngine::Status::Loaded; },
                               load_timeout_ms);
    }

    // The latest frame shown once the engine has played past `position_ms`, as a picture.
    QImage frame_after(qint64 position_ms) {
        if (!QTest::qWaitFor([&] { return engine->position() > position_ms; }, load_timeout_ms))
            return {};
        QTest::qWait(100);
        return sink.videoFrame().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

bool is_qt(const QString &engine) {
    return engine == QLatin1String("qt");
}

void add_engine_rows() {
    QTest::addColumn<QString>("engine");
    for (const QString &name : nuvra::available_media_engines())
        QTest::newRow(qPrintable(name)) << name;
}

QStringList codecs(const QList<EngineTrack> &tracks) {
    QStringList names;
    for (const EngineTrack &track : tracks)
        names << track.codec;
    return names;
}

QStringList languages(const QList<EngineTrack> &tracks) {
    QStringList names;
    for (const EngineTrack &track : tracks)
        names << track.language.left(2);
    return names;
}

// How far each line of the picture differs from the line below it, in grey levels on average: a
// frame woven from two fields that caught the clip's moving bar at two places combs on both of its
// edges; a progressive or deinterlaced picture of an upright bar has lines alike.
double combing(const QImage &image) {
    qint64 sum = 0;
    for (int y = 0; y + 1 < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const auto *next = reinterpret_cast<const QRgb *>(image.constScanLine(y + 1));
        for (int x = 0; x < image.width(); ++x)
            sum += qAbs(qGray(line[x]) - qGray(next[x]));
    }
    return double(sum) / double(qMax(1, image.width() * (image.height() - 1)));
}

} // namespace

class TestEngineStreams : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<MediaEngine::Error>(); }

    void image_subtitle_tracks_never_stop_the_film_data();
    void image_subtitle_tracks_never_stop_the_film();
    void image_track_packets_handed_over_data();
    void image_track_packets_handed_over();
    void text_tracks_listed_data();
    void text_tracks_listed();
    void default_and_forced_flags_data() { add_engine_rows(); }
    void default_and_forced_flags();
    void mp4_chapters_data() { add_engine_rows(); }
    void mp4_chapters();
    void interlaced_picture_deinterlaced_data() { add_engine_rows(); }
    void interlaced_picture_deinterlaced();
};

void TestEngineStreams::image_subtitle_tracks_never_stop_the_film_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("listed"); // by an engine that shows image tracks
    for (const QString &name : nuvra::available_media_engines()) {
        QTest::newRow(qPrintable(name + " PGS alone"))
            << name << "image_pgs_only.mkv" << QStringList{"pgs"};
        QTest::newRow(qPrintable(name + " VobSub first"))
            << name << "image_vobsub_first.mkv" << QStringList{"vobsub", "subrip"};
    }
}

void TestEngineStreams::image_subtitle_tracks_never_stop_the_film() {
    QFETCH(QString, engine);
    QFETCH(QString, file);
    QFETCH(QStringList, listed);
    Harness h(engine);
    QVERIFY(h.open_and_load(file));
    h.engine->play();
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 1000, load_timeout_ms);
    QCOMPARE(h.errors->count(), 0);
    // Nothing is chosen behind the window's back.
    QCOMPARE(h.engine->active_subtitle_track(), -1);
    if (is_qt(engine)) {
        // Qt Multimedia 6.4 drops image streams: only the text tracks are listed.
        listed.removeAll("pgs");
        listed.removeAll("vobsub");
    }
    QTRY_COMPARE_WITH_TIMEOUT(codecs(h.engine->subtitle_tracks()), listed, load_timeout_ms);
    if (is_qt(engine))
        return;
    QVERIFY(h.engine->subtitle_tracks().first().image);
    // Chosen, the image track plays on with the film.
    h.engine->set_active_subtitle_track(0);
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->active_subtitle_track(), 0, load_timeout_ms);
    h.engine->seek(300);
    QTRY_VERIFY_WITH_TIMEOUT(h.engine->position() > 1500, load_timeout_ms);
    QCOMPARE(h.errors->count(), 0);
}

void TestEngineStreams::image_track_packets_handed_over_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("codec");
    // Where each packet starts (ms): ffprobe -show_packets -select_streams s:0 gives 0.007,
    // 0.507, 1.507 and 2.507 s for the PGS track (the first display set and the last clear the
    // screen) and 0.507 and 1.507 s, each lasting 1 s, for the VobSub track made from it.
    QTest::addColumn<QList<qint64>>("starts");
    QTest::addColumn<qint64>("duration");
    for (const QString &name : nuvra::available_media_engines()) {
        QTest::newRow(qPrintable(name + " PGS"))
            << name << "image_subs_pgs.mkv"
            << "pgs" << QList<qint64>{7, 507, 1507, 2507} << qint64(-1);
        QTest::newRow(qPrintable(name + " VobSub"))
            << name << "image_subs_vobsub.mkv"
            << "dvd" << QList<qint64>{507, 1507} << qint64(1000);
    }
}

void TestEngineStreams::image_track_packets_handed_over() {
    QFETCH(QString, engine);
    QFETCH(QString, file);
    QFETCH(QString, codec);
    QFETCH(QList<qint64>, starts);
    QFETCH(qint64, duration);
    if (is_qt(engine))
        QSKIP(
            "Qt Multimedia 6.4 lists no image subtitle tracks (its GStreamer back end drops them)");
    Harness h(engine);
    QSignalSpy started(h.engine.get(), &MediaEngine::image_track_started);
    QSignalSpy packets(h.engine.get(), &MediaEngine::image_packet);
    QSignalSpy breaks(h.engine.get(), &MediaEngine::image_packets_broken);
    QVERIFY(h.open_and_load(file));
    h.engine->set_active_subtitle_track(0);
    h.engine->play();
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, load_timeout_ms);
    QCOMPARE(started[0][0].toString(), codec);
    const QByteArray codec_data = started[0][1].toByteArray();
    if (codec == QLatin1String("dvd")) {
        // The .idx text: the canvas and the palette, the box colours first.
        QVERIFY2(codec_data.contains("size: 720x576"), codec_data.constData());
        QVERIFY2(codec_data.contains("palette: e66e14, 141e78"), codec_data.constData());
    }
    // Each start once: what the demuxer gave before the choice comes first, then the track again
    // from where the picture is (the choice brings the track in on the clock with a seek).
    auto starts_of = [&] {
        QList<qint64> list;
        for (const QList<QVariant> &packet : std::as_const(packets))
            list << packet[1].toLongLong();
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    };
    QTRY_COMPARE_WITH_TIMEOUT(starts_of(), starts, load_timeout_ms);
    for (const QList<QVariant> &packet : std::as_const(packets))
        QCOMPARE(packet[2].toLongLong(), duration);

    // Whole packets: the decoder makes the boxes of the first picture out of them.
    nuvra::ImageSubtitleDecoder decoder(codec, codec_data);
    QList<nuvra::ImageSubtitle> pictures;
    for (const QList<QVariant> &packet : std::as_const(packets))
        pictures +=
            decoder.decode(packet[0].toByteArray(), packet[1].toLongLong(), packet[2].toLongLong());
    const auto first = std::find_if(pictures.cbegin(), pictures.cend(),
                                    [](const nuvra::ImageSubtitle &p) { return !p.is_clear(); });
    QVERIFY(first != pictures.cend());
    QCOMPARE(first->start_ms, 507);
    QCOMPARE(first->canvas, QSize(720, 576));
    QRect bounds;
    for (const nuvra::ImageSubtitleRect &rect : first->rects)
        bounds |= QRect(rect.position, rect.image.size());
    // dvdsub keeps both boxes in one bitmap, PGS as two objects: (60,60) to (510,530) either way.
    QCOMPARE(bounds, QRect(60, 60, 450, 470));

    // A seek breaks the run: the packets after it come again from there, and the picture on
    // screen at the target too, though it started before (the demuxer drops it: read back).
    breaks.clear();
    packets.clear();
    h.engine->seek(1200);
    QTRY_VERIFY_WITH_TIMEOUT(!breaks.isEmpty(), load_timeout_ms);
    QVERIFY(breaks[0][0].toLongLong() >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(starts_of().contains(1507), load_timeout_ms);
    QList<qint64> order;
    for (const QList<QVariant> &packet : std::as_const(packets))
        order << packet[1].toLongLong();
    QVERIFY2(order.indexOf(507) >= 0 && order.indexOf(507) < order.indexOf(1507),
             qPrintable(QString::number(order.size()))); // in the order of the file
    // Another track: nothing more of this one.
    h.engine->set_active_subtitle_track(-1);
    packets.clear();
    h.engine->seek(0);
    QTest::qWait(500);
    QVERIFY(packets.isEmpty());
    QCOMPARE(h.errors->count(), 0);
}

void TestEngineStreams::text_tracks_listed_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("codecs");
    QTest::addColumn<QStringList>("languages");
    for (const QString &name : nuvra::available_media_engines()) {
        // The file's third track, WebVTT, is not read by GStreamer 1.22's Matroska demuxer
        // (which both engines use here): it knows neither of its codec ids.
        QTest::newRow(qPrintable(name + " Matroska SubRip, ASS"))
            << name << "text_tracks.mkv" << QStringList{"subrip", "ass"} << QStringList{"en", "fr"};
        QTest::newRow(qPrintable(name + " MP4 mov_text, TTML"))
            << name << "text_tracks.mp4" << QStringList{"mov_text", "ttml"}
            << QStringList{"en", "fr"};
    }
}

void TestEngineStreams::text_tracks_listed() {
    QFETCH(QString, engine);
    QFETCH(QString, file);
    QFETCH(QStringList, codecs);
    QFETCH(QStringList, languages);
    Harness h(engine);
    QVERIFY(h.open_and_load(file));
    QTRY_COMPARE_WITH_TIMEOUT(::codecs(h.engine->subtitle_tracks()), codecs, load_timeout_ms);
    QCOMPARE(::languages(h.engine->subtitle_tracks()), languages);
    if (is_qt(engine))
        QSKIP("Qt Multimedia 6.4 hands over a cue's text without its times");
    // Each text track's cue ("Hello", 0.5 s to 3 s) comes as text.
    QSignalSpy cues(h.engine.get(), &MediaEngine::subtitle_cue_changed);
    h.engine->play();
    for (int i = 0; i < codecs.size(); ++i) {
        // ASS events go to the ASS renderer, not out as text cues.
        if (codecs[i] == QLatin1String("ass"))
            continue;
        cues.clear();
        h.engine->set_active_subtitle_track(i);
        h.engine->seek(1000);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return !cues.isEmpty() &&
                                cues.last().first().value<EngineCue>().text.contains("Hello");
                     },
                     load_timeout_ms),
                 qPrintable(codecs[i]));
    }
    QCOMPARE(h.errors->count(), 0);
}

void TestEngineStreams::default_and_forced_flags() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load("flags_default.mkv"));
    const auto flags = [](const QList<EngineTrack> &tracks) {
        QStringList marks;
        for (const EngineTrack &track : tracks)
            marks << QString(track.is_default ? "default" : "") + (track.forced ? "forced" : "");
        return marks;
    };
    QTRY_COMPARE_WITH_TIMEOUT(flags(h.engine->subtitle_tracks()), QStringList({"", "default"}),
                              load_timeout_ms);
    QTRY_COMPARE_WITH_TIMEOUT(flags(h.engine->audio_tracks()), QStringList({"", "default"}),
                              load_timeout_ms);
    // The default-flagged audio track plays, not the first.
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->active_audio_track(), 1, load_timeout_ms);
    QCOMPARE(h.engine->active_subtitle_track(), -1);

    QVERIFY(h.open_and_load("flags_forced.mkv"));
    QTRY_COMPARE_WITH_TIMEOUT(flags(h.engine->subtitle_tracks()), QStringList({"forced", "forced"}),
                              load_timeout_ms);
    QCOMPARE(h.engine->active_subtitle_track(), -1);
}

void TestEngineStreams::mp4_chapters() {
    QFETCH(QString, engine);
    Harness h(engine);
    QVERIFY(h.open_and_load("chapters.mp4"));
    const QList<EngineChapter> expected{{"Opening", 0}, {"Middle", 2000}, {"Ending", 4000}};
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->chapters(), expected, load_timeout_ms);
    // The chapter titles' own track is no subtitle track.
    QTest::qWait(200);
    QVERIFY(h.engine->subtitle_tracks().isEmpty());
    // The same from a Matroska file on every engine.
    QVERIFY(h.open_and_load("chapters.mkv"));
    const QList<EngineChapter> matroska{{"Opening", 0}, {"Middle", 2000}, {"Ending", 4000}};
    QTRY_COMPARE_WITH_TIMEOUT(h.engine->chapters(), matroska, load_timeout_ms);
}

void TestEngineStreams::interlaced_picture_deinterlaced() {
    QFETCH(QString, engine);
    Harness h(engine);
    if (!h.engine->set_deinterlace(MediaEngine::Deinterlace::Auto)) {
        QVERIFY(is_qt(engine));
        QSKIP("Qt Multimedia 6.4 has no deinterlacer (its frames comb: 25.4 by this measure)");
    }
    // The clip's frame at 0.5 s, woven as ffmpeg decodes it (ffmpeg -ss 0.5 -frames:v 1), measures
    // 25.5 by the same sum; deinterlaced by ffmpeg's yadif (-vf yadif) it measures 0.
    QVERIFY(h.open_and_load("interlaced.mkv"));
    h.engine->play();
    const QImage frame = h.frame_after(400);
    QCOMPARE(frame.size(), QSize(320, 240));
    QVERIFY2(combing(frame) < 4, qPrintable(QString::number(combing(frame))));
    // Off, while playing: the fields are woven again.
    QVERIFY(h.engine->set_deinterlace(MediaEngine::Deinterlace::Off));
    // From an earlier place of the 2 s clip, so that a slow machine does not reach its end first.
    h.engine->seek(300);
    QTRY_VERIFY_WITH_TIMEOUT(combing(h.frame_after(h.engine->position() + 200)) > 15,
                             load_timeout_ms);
    // Kept for the next media: On deinterlaces whatever the stream says.
    QVERIFY(h.engine->set_deinterlace(MediaEngine::Deinterlace::On));
    QVERIFY(h.open_and_load("interlaced.mkv"));
    h.engine->play();
    QVERIFY2(combing(h.frame_after(400)) < 4, qPrintable(QString::number(combing(frame))));
}

NUVRA_TEST_MAIN(TestEngineStreams)
#include "tst_engine_streams.moc"
