// ASS/SSA subtitles drawn by libass over the video: each event of the six-event script in its
// colour and place, on the engine's clock (a paused picture keeps its moment, the karaoke line
// sweeps with the media time, the subtitle delay moves the script), from a file beside the film
// on both engines and from a Matroska track with its attached font on the GStreamer engine.

#include "test_support.h"
#include "video_grab.h"

#include "player/media_player.h"
#include "subtitles/subtitle_choice.h"
#include "widgets/subtitle_overlay.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QVideoWidget>

using nuvra::test::data_file;

namespace {

QString ass_data(const QString &name) {
    return data_file("ass/" + name);
}

SubtitleOverlay *overlay_of(const MediaPlayer &window) {
    return window.video_widget->findChild<SubtitleOverlay *>();
}

QImage drawn(const MediaPlayer &window) {
    return nuvra::test::drawn_video(window.video_widget);
}

// How many pixels of `image` inside the rectangle of the script's PlayRes coordinates (a 640x480
// script) are within 70 of `colour` in every channel. The rectangle is mapped into the displayed
// video rectangle, as libass maps the script.
int count_colour(const QImage &image, const QRect &video, const QRect &play_res_area,
                 const QColor &colour) {
    const qreal sx = video.width() / 640.0;
    const qreal sy = video.height() / 480.0;
    const QRect area =
        QRectF(video.x() + play_res_area.x() * sx, video.y() + play_res_area.y() * sy,
               play_res_area.width() * sx, play_res_area.height() * sy)
            .toAlignedRect() &
        image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= 70 &&
                std::abs(pixel.green() - colour.green()) <= 70 &&
                std::abs(pixel.blue() - colour.blue()) <= 70)
                ++count;
        }
    }
    return count;
}

// The places of the six events in the script's coordinates, read off ffmpeg's own libass drawing
// of the same film at 4 s (ffmpeg -i ass_embedded.mkv -vf scale=640:360,subtitles=ass_embedded.mkv
// -ss 4 -frames:v 1), mapped back from its 640x360 frame: each box holds its event's text and
// nothing of the others. At 4 s the karaoke line is "AAAA" yellow and "BBBB" still blue.
const QRect red_area(0, 0, 200, 80);         // "RED", top left (\an7), serif italic
const QRect magenta_area(420, 0, 220, 80);   // "MAGENTA", top right (\an9)
const QRect green_area(240, 370, 120, 60);   // "GREEN" at \pos(300,400), \an5
const QRect sung_area(210, 125, 105, 50);    // karaoke "AAAA", left of \pos(320,150)
const QRect unsung_area(325, 125, 105, 50);  // karaoke "BBBB", right of it
const QRect turned_area(420, 190, 130, 130); // "TURNED" at \pos(480,260), \frz30
const QRect bottom_area(180, 415, 280, 65);  // the plain bottom line, \an2

const QColor red(255, 0, 0), magenta(255, 0, 255), green(0, 255, 0), yellow(255, 255, 0),
    blue(0, 0, 255), cyan(0, 255, 255), white(255, 255, 255);

// The smallest number of pixels an event's text covers at the test's window size (about 290x160
// video pixels show a 48 px PlayRes text some 20 px high): well above stray edge pixels.
constexpr int enough = 25;

} // namespace

class TestStyledSubtitles : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }
    void each_event_in_its_colour_and_place_data();
    void each_event_in_its_colour_and_place();
    void paused_picture_keeps_its_moment_and_the_delay_moves_it();
    void hidden_and_replaced();
    void placed_in_the_picture_rectangle();
    void embedded_track_with_its_attached_font();

private:
    // Plays `media` in a fresh window, seeks to `at_ms` and pauses there; true once the overlay
    // holds a picture drawn for that moment.
    // With `track`, that embedded track is chosen once the engine lists it.
    bool paused_at(MediaPlayer &window, const QString &media, qint64 at_ms, int track = -1);
};

bool TestStyledSubtitles::paused_at(MediaPlayer &window, const QString &media, qint64 at_ms,
                                    int track) {
    window.resize(640, 480);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.session().open(media);
    if (track >= 0) {
        if (!QTest::qWaitFor(
                [&] { return window.session().engine()->subtitle_tracks().size() > track; }, 20000))
            return false;
        window.choose_subtitle(nuvra::SubtitleChoice::track_choice(track));
    }
    SubtitleOverlay *overlay = overlay_of(window);
    if (!overlay || !QTest::qWaitFor([&] { return !overlay->picture().is_empty(); }, 20000))
        return false;
    // Both engines take a seek while playing; paused right after it lands, a little later.
    if (!QTest::qWaitFor([&] { return window.session().engine()->position() > 0; }, 20000))
        return false;
    window.session().engine()->seek(at_ms);
    if (!QTest::qWaitFor([&] { return window.session().engine()->position() >= at_ms; }, 20000))
        return false;
    window.session().engine()->pause();
    return QTest::qWaitFor(
        [&] {
            // The pause reaches the pipeline on its own thread: the picture may be of a moment
            // a little before the one the engine stands at.
            return window.session().engine()->state() == nuvra::MediaEngine::State::Paused &&
                   std::abs(overlay->picture().time_ms - (window.session().engine()->position() -
                                                          window.subtitle_choice->delay_ms())) <=
                       150 &&
                   overlay->picture().frame == overlay->frame_size();
        },
        20000);
}

void TestStyledSubtitles::each_event_in_its_colour_and_place_data() {
    QTest::addColumn<bool>("embedded");
    QTest::newRow("file beside the film") << false;
    QTest::newRow("Matroska track") << true;
}

void TestStyledSubtitles::each_event_in_its_colour_and_place() {
    QFETCH(bool, embedded);
    QTemporaryDir dir;
    const QString media = dir.filePath("Clip.mkv");
    QVERIFY(QFile::copy(ass_data(embedded ? "ass_embedded.mkv" : "ass_clip.mkv"), media));
    if (!embedded)
        QVERIFY(QFile::copy(ass_data("six_events.ass"), dir.filePath("Clip.ass")));

    MediaPlayer window;
    if (embedded && window.session().engine()->name() != QLatin1String("gstreamer"))
        QSKIP("Qt Multimedia hands embedded subtitles over as plain text only");
    QVERIFY(paused_at(window, media, 4000, embedded ? 0 : -1));
    // Drawn over the video: the band below the picture stays away.
    QVERIFY(window.subtitle_container->isHidden());
    SubtitleOverlay *overlay = overlay_of(window);
    const QRect video = overlay->video_rect();
    // The 16:9 film fits the video widget's width, letterboxed.
    QCOMPARE(video.width(), window.video_widget->width());
    QVERIFY(qAbs(video.height() - video.width() * 9 / 16) <= 1);

    const QImage image = drawn(window);
    struct Event {
        const char *name;
        QRect area;
        QColor colour;
    };
    const Event events[] = {
        {"red, top left", red_area, red},
        {"magenta, top right", magenta_area, magenta},
        {"green at \\pos(300,400)", green_area, green},
        {"karaoke, sung syllable", sung_area, yellow},
        {"karaoke, syllable still to sing", unsung_area, blue},
        {"rotated", turned_area, cyan},
        {"plain bottom line", bottom_area, white},
    };
    for (const Event &event : events) {
        const int count = count_colour(image, video, event.area, event.colour);
        QVERIFY2(
            count >= enough,
            qPrintable(QStringLiteral("%1: %2 pixels").arg(QLatin1String(event.name)).arg(count)));
    }
    // No event strays: the places the script leaves empty show none of its colours.
    QCOMPARE(count_colour(image, video, QRect(0, 200, 160, 150), red) +
                 count_colour(image, video, QRect(0, 200, 160, 150), green),
             0);
    QCOMPARE(count_colour(image, video, magenta_area, red), 0);
}

void TestStyledSubtitles::paused_picture_keeps_its_moment_and_the_delay_moves_it() {
    QTemporaryDir dir;
    const QString media = dir.filePath("Clip.mkv");
    QVERIFY(QFile::copy(ass_data("ass_clip.mkv"), media));
    QVERIFY(QFile::copy(ass_data("six_events.ass"), dir.filePath("Clip.ass")));

    // Paused before the first syllable starts at 2 s: both syllables unsung.
    MediaPlayer window;
    QVERIFY(paused_at(window, media, 800));
    const qint64 paused = window.session().engine()->position();
    QVERIFY2(paused < 1800, qPrintable(QString::number(paused)));
    SubtitleOverlay *overlay = overlay_of(window);
    const QRect video = overlay->video_rect();
    QVERIFY(count_colour(drawn(window), video, sung_area, blue) >= enough);
    QCOMPARE(count_colour(drawn(window), video, sung_area, yellow), 0);
    // Time passes on the wall clock, not on the media's: the paused picture stays as it was.
    QTest::qWait(1200);
    QImage image = drawn(window);
    QVERIFY(count_colour(image, video, sung_area, blue) >= enough);
    QCOMPARE(count_colour(image, video, sung_area, yellow), 0);
    QVERIFY(count_colour(image, video, red_area, red) >= enough);

    // Z twenty times: the subtitles come 2 s earlier, so the script is past 2 s and the first
    // syllable is sung (the second starts at 6 s), while still paused.
    for (int i = 0; i < 20; ++i)
        window.shortcut(QKeySequence("Z"))->trigger();
    QCOMPARE(window.subtitle_choice->delay_ms(), qint64(-2000));
    QTRY_COMPARE_WITH_TIMEOUT(overlay->picture().time_ms,
                              window.session().engine()->position() + 2000, 10000);
    image = drawn(window);
    QVERIFY(count_colour(image, video, sung_area, yellow) >= enough);
    QVERIFY(count_colour(image, video, unsung_area, blue) >= enough);
    // Shift+Z: back to the film's time.
    window.shortcut(QKeySequence("Shift+Z"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(overlay->picture().time_ms, window.session().engine()->position(),
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(count_colour(drawn(window), video, sung_area, blue) >= enough, 5000);
}

void TestStyledSubtitles::hidden_and_replaced() {
    QTemporaryDir dir;
    const QString media = dir.filePath("Clip.mkv");
    QVERIFY(QFile::copy(ass_data("ass_clip.mkv"), media));
    QVERIFY(QFile::copy(ass_data("six_events.ass"), dir.filePath("Clip.ass")));
    QVERIFY(QFile::copy(ass_data("overlap.srt"), dir.filePath("Other.srt")));

    MediaPlayer window;
    QVERIFY(paused_at(window, media, 3000));
    SubtitleOverlay *overlay = overlay_of(window);
    const QRect video = overlay->video_rect();
    // Ctrl+H hides the styled subtitles like the band, and brings them back.
    window.toggle_subtitles_visibility();
    QVERIFY(window.subtitles_manually_hidden);
    QCOMPARE(count_colour(drawn(window), video, red_area, red), 0);
    window.toggle_subtitles_visibility();
    QTRY_VERIFY_WITH_TIMEOUT(count_colour(drawn(window), video, red_area, red) >= enough, 5000);

    // A SubRip file chosen instead: the script goes from the video, the band comes.
    window.load_subtitle_file(dir.filePath("Other.srt"));
    QCOMPARE(count_colour(drawn(window), video, red_area, red), 0);
    QVERIFY(!window.subtitle_container->isHidden());
    // And a film without subtitles keeps nothing of either.
    window.load_subtitle_file(dir.filePath("Clip.ass"));
    QTRY_VERIFY_WITH_TIMEOUT(count_colour(drawn(window), video, red_area, red) >= enough, 10000);
    window.session().open(data_file("tone.ogg"));
    QVERIFY(overlay->picture().is_empty());
    QCOMPARE(count_colour(drawn(window), video, red_area, red), 0);
}

// The script is drawn in the part of the video surface that shows picture: letterboxed in a tall
// window, and in the shape the Video menu forces.
void TestStyledSubtitles::placed_in_the_picture_rectangle() {
    QTemporaryDir dir;
    const QString media = dir.filePath("Clip.mkv");
    QVERIFY(QFile::copy(ass_data("ass_clip.mkv"), media));
    QVERIFY(QFile::copy(ass_data("six_events.ass"), dir.filePath("Clip.ass")));
    MediaPlayer window;
    QVERIFY(paused_at(window, media, 4000));
    // Taller than the 16:9 picture: bars above and below it.
    window.resize(480, 640);
    SubtitleOverlay *overlay = overlay_of(window);
    QTRY_VERIFY_WITH_TIMEOUT(window.video_widget->video_rect().top() > 40, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(overlay->video_rect(), window.video_widget->video_rect(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(overlay->picture().frame, overlay->frame_size(), 5000);
    QRect video = overlay->video_rect();
    QImage image = drawn(window);
    QVERIFY(count_colour(image, video, red_area, red) >= enough / 2);
    QVERIFY(count_colour(image, video, bottom_area, white) >= enough / 2);
    // Nothing in the bars.
    const QRect above(0, 0, image.width(), video.top());
    QCOMPARE(count_colour(image, above, QRect(0, 0, 640, 480), red) +
                 count_colour(image, above, QRect(0, 0, 640, 480), magenta),
             0);

    // Forced to 1:1 in a wide window: a square picture, the script in it.
    window.resize(900, 600);
    window.set_aspect_ratio(5);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(window.video_widget->video_rect().width() -
                                      window.video_widget->video_rect().height()) <= 2,
                             5000);
    QTRY_COMPARE_WITH_TIMEOUT(overlay->video_rect(), window.video_widget->video_rect(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(overlay->picture().frame, overlay->frame_size(), 5000);
    video = overlay->video_rect();
    QVERIFY(video.left() > 100);
    image = drawn(window);
    QVERIFY(count_colour(image, video, magenta_area, magenta) >= enough / 2);
    QVERIFY(count_colour(image, video, red_area, red) >= enough / 2);
    QCOMPARE(
        count_colour(image, QRect(0, 0, video.left(), image.height()), QRect(0, 0, 640, 480), red),
        0);
}

// The width of what is drawn in white in a band of the script's rows, in pixels.
int white_width(const QImage &image, const QRect &video, int top, int bottom) {
    const qreal sy = video.height() / 480.0;
    int left = image.width(), right = -1;
    for (int y = video.y() + int(top * sy); y < video.y() + int(bottom * sy); ++y) {
        for (int x = video.left(); x <= video.right(); ++x) {
            if (qGray(image.pixel(x, y)) > 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right >= left ? right - left + 1 : 0;
}

void TestStyledSubtitles::embedded_track_with_its_attached_font() {
    MediaPlayer window;
    if (window.session().engine()->name() != QLatin1String("gstreamer"))
        QSKIP("Qt Multimedia hands embedded subtitles over as plain text only");
    QTemporaryDir dir;
    const QString media = dir.filePath("Font.mkv");
    QVERIFY(QFile::copy(ass_data("ass_font.mkv"), media));
    QVERIFY(paused_at(window, media, 1000, 0));
    // "iiiiiiiiii" and "WWWWWWWWWW" in the style whose font is only in the file: as wide as each
    // other in that monospaced font (ffmpeg's libass drawing of the file, -vf
    // scale=640:360,subtitles=ass_font.mkv, measured with ImageMagick's -threshold 80% -trim,
    // gives 181 and 186 px at 640x360), the "i" line less than half as wide in any other.
    SubtitleOverlay *overlay = overlay_of(window);
    QTRY_VERIFY_WITH_TIMEOUT(white_width(drawn(window), overlay->video_rect(), 320, 400) > 0,
                             10000);
    const QImage image = drawn(window);
    const int narrow = white_width(image, overlay->video_rect(), 80, 160);
    const int wide = white_width(image, overlay->video_rect(), 320, 400);
    QVERIFY2(wide > 0 && std::abs(narrow - wide) <= wide / 10,
             qPrintable(QStringLiteral("i: %1 px, W: %2 px").arg(narrow).arg(wide)));
}

QTEST_MAIN(TestStyledSubtitles)
#include "tst_styled_subtitles.moc"
