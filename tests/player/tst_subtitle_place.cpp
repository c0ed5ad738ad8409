// Where text subtitles are drawn and how large, as the user sees it: the band below the picture
// or its text over the picture (the setting), moved and sized by the keys with a message and kept
// in the settings; ASS scripts scaled in their authors' places; and a secondary subtitle at the
// top of the picture, moved by the same delay and remembered for the file. Read back from the
// video as drawn, over the grey picture of the styled-subtitle films.

#include "test_support.h"
#include "video_grab.h"

#include "player/media_player.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "subtitles/subtitle_choice.h"
#include "widgets/subtitle_overlay.h"
#include "widgets/text_over_picture.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QVideoWidget>

using nuvra::SubtitlePlacement;
using nuvra::test::data_file;
using Place = SubtitlePlacement::Place;

namespace {

// The text colour the tests set for the band: nowhere in the grey picture.
const QColor text_colour(0, 255, 0);

SubtitleOverlay *overlay_of(const MediaPlayer &window) {
    return window.video_widget->findChild<SubtitleOverlay *>();
}

QImage drawn(const MediaPlayer &window) {
    return nuvra::test::drawn_video(window.video_widget);
}

// The smallest rectangle holding the pixels of `image` within 60 of `colour` inside `area`
// (every pixel when `area` is empty); empty when there are none.
QRect bounds_of(const QImage &image, const QColor &colour, QRect area = QRect()) {
    area = area.isEmpty() ? image.rect() : area & image.rect();
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= 60 &&
                std::abs(pixel.green() - colour.green()) <= 60 &&
                std::abs(pixel.blue() - colour.blue()) <= 60)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QString message(const MediaPlayer &window) {
    return window.temp_seek_label ? window.temp_seek_label->text() : QString();
}

void press(MediaPlayer &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           int times = 1) {
    for (int i = 0; i < times; ++i)
        QTest::keyClick(&window, key, modifiers);
}

// The grey clip of the styled-subtitle tests in a folder of its own, with `files` beside it
// (name, SubRip text).
struct Film {
    QTemporaryDir dir;
    QString media;
    explicit Film(const QList<QPair<QString, QByteArray>> &files) {
        media = dir.filePath("Clip.mkv");
        QFile::copy(data_file("ass/ass_clip.mkv"), media);
        for (const auto &[name, text] : files)
            nuvra::test::write_file(dir.filePath(name), text);
    }
};

const QByteArray whole_clip = "1\n00:00:00,000 --> 00:00:30,000\nMMMM\n";
// "UN" until 5 s, "DEUX" after.
const QByteArray two_cues = "1\n00:00:00,000 --> 00:00:05,000\nUN\n\n"
                            "2\n00:00:05,000 --> 00:00:30,000\nDEUX\n";

// The entries of the secondary subtitle menu offered now, by their choice.
QStringList offered(MediaPlayer &window) {
    QMenu menu;
    window.fill_secondary_subtitle_menu(&menu);
    QStringList choices;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator() && action->isEnabled())
            choices << action->data().toString();
    }
    return choices;
}

} // namespace

class TestSubtitlePlace : public QObject {
    Q_OBJECT

private slots:
    void init() {
        nuvra::test::home().wipe();
        AppSettings settings;
        settings.save_setting(settings_keys::subtitle_text_color, text_colour.name());
    }

    void band_over_the_picture_moved_and_sized_by_the_keys();
    void styled_subtitles_scaled_in_their_places();
    void secondary_subtitle_at_the_top_kept_for_the_file();
    void secondary_embedded_track();

private:
    // Shows `window`, plays `media` and pauses it at `at_ms`; true once done.
    bool paused_at(MediaPlayer &window, const QString &media, qint64 at_ms);
};

bool TestSubtitlePlace::paused_at(MediaPlayer &window, const QString &media, qint64 at_ms) {
    window.resize(640, 480);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    window.session().open(media);
    if (!QTest::qWaitFor([&] { return window.session().engine()->position() > 0; }, 20000))
        return false;
    window.session().engine()->seek(at_ms);
    if (!QTest::qWaitFor([&] { return window.session().engine()->position() >= at_ms; }, 20000))
        return false;
    window.session().engine()->pause();
    return QTest::qWaitFor(
        [&] { return window.session().engine()->state() == nuvra::MediaEngine::State::Paused; },
        20000);
}

void TestSubtitlePlace::band_over_the_picture_moved_and_sized_by_the_keys() {
    Film film({{"Clip.srt", whole_clip}});
    MediaPlayer window;
    QVERIFY(paused_at(window, film.media, 2000));
    QTRY_VERIFY_WITH_TIMEOUT(nuvra::test::shown_text(window.subtitle_label) == "MMMM", 10000);

    // Below the picture, as ever: the band has its height, nothing is drawn over the picture.
    QVERIFY(window.subtitle_container->isVisible());
    QVERIFY(window.subtitle_container->height() > 40);
    QVERIFY(bounds_of(drawn(window), text_colour).isEmpty());
    const int video_height_below = window.video_widget->height();

    // Over the picture: the video takes the band's room, and the text is drawn on its lower part.
    window.set_subtitle_place(Place::Over);
    QCOMPARE(window.subtitle_container->height(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(window.video_widget->height() > video_height_below + 40, 5000);
    SubtitleOverlay *overlay = overlay_of(window);
    QTRY_VERIFY_WITH_TIMEOUT(!bounds_of(drawn(window), text_colour).isEmpty(), 5000);
    QRect video = overlay->video_rect();
    QRect text = bounds_of(drawn(window), text_colour);
    // Centred, its box's bottom 4 % of the picture's height above the picture's bottom.
    QVERIFY2(
        std::abs(text.center().x() - video.center().x()) <= 3,
        qPrintable(QStringLiteral("%1 against %2").arg(text.center().x()).arg(video.center().x())));
    QVERIFY(text.bottom() < video.bottom() - video.height() * 4 / 100);
    QVERIFY(text.bottom() > video.bottom() - video.height() * 12 / 100);

    // Ctrl+R five times: 10 % of the picture's height higher.
    press(window, Qt::Key_R, Qt::ControlModifier, 5);
    QCOMPARE(message(window), QString("Subtitle position: 10%"));
    QTRY_VERIFY_WITH_TIMEOUT(bounds_of(drawn(window), text_colour).bottom() < text.bottom() - 5,
                             5000);
    QRect raised = bounds_of(drawn(window), text_colour);
    QVERIFY2(std::abs(text.bottom() - raised.bottom() - video.height() / 10) <= 2,
             qPrintable(QStringLiteral("%1 -> %2 in %3")
                            .arg(text.bottom())
                            .arg(raised.bottom())
                            .arg(video.height())));
    QCOMPARE(raised.height(), text.height());
    const int box_bottom =
        bounds_of(drawn(window), Qt::black, video.adjusted(1, 1, -1, -1)).bottom();
    QVERIFY(box_bottom > raised.bottom());

    // G five times: half as large again, the same bottom.
    press(window, Qt::Key_G, Qt::NoModifier, 5);
    QCOMPARE(message(window), QString("Subtitle size: 150%"));
    QTRY_VERIFY_WITH_TIMEOUT(
        bounds_of(drawn(window), text_colour).height() > text.height() * 13 / 10, 5000);
    const QRect larger = bounds_of(drawn(window), text_colour);
    QVERIFY2(std::abs(larger.height() - text.height() * 3 / 2) <= text.height() / 6,
             qPrintable(QStringLiteral("%1 -> %2").arg(text.height()).arg(larger.height())));
    // The box under the letters keeps its bottom where it was.
    const QRect inside = video.adjusted(1, 1, -1, -1);
    QVERIFY(std::abs(bounds_of(drawn(window), Qt::black, inside).bottom() - box_bottom) <= 1);

    // Kept in the settings: another window starts with them.
    QCOMPARE(SubtitlePlacement::from_settings(AppSettings()),
             SubtitlePlacement(Place::Over, 10, 150));
    QCOMPARE(MediaPlayer().subtitle_placement(), SubtitlePlacement(Place::Over, 10, 150));

    // Reset: the bottom of the picture at the usual size, still over the picture.
    press(window, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(message(window), QString("Subtitle position and size reset"));
    QCOMPARE(window.subtitle_placement(), SubtitlePlacement(Place::Over, 0, 100));
    QTRY_COMPARE_WITH_TIMEOUT(bounds_of(drawn(window), text_colour), text, 5000);

    // Ctrl+H hides it over the picture like the band.
    window.toggle_subtitles_visibility();
    QTRY_VERIFY_WITH_TIMEOUT(bounds_of(drawn(window), text_colour).isEmpty(), 5000);
    window.toggle_subtitles_visibility();
    QTRY_COMPARE_WITH_TIMEOUT(bounds_of(drawn(window), text_colour), text, 5000);

    // Shift+R from the bottom of the picture: the band below it again, at its height.
    press(window, Qt::Key_R, Qt::ShiftModifier);
    QCOMPARE(message(window), QString("Subtitles: below the picture"));
    QCOMPARE(window.subtitle_placement().place(), Place::Below);
    QTRY_VERIFY_WITH_TIMEOUT(window.subtitle_container->height() > 40, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(bounds_of(drawn(window), text_colour).isEmpty(), 5000);
    QCOMPARE(nuvra::test::shown_text(window.subtitle_label), QString("MMMM"));
    // The band's font follows the size too: twice as large.
    press(window, Qt::Key_G, Qt::NoModifier, 10);
    QVERIFY(window.subtitle_label->styleSheet().contains("font-size: 40px"));
    press(window, Qt::Key_F, Qt::NoModifier, 20);
    QCOMPARE(message(window), QString("Subtitle size: 50%"));
    QVERIFY(window.subtitle_label->styleSheet().contains("font-size: 10px"));
}

void TestSubtitlePlace::styled_subtitles_scaled_in_their_places() {
    QTemporaryDir dir;
    const QString media = dir.filePath("Clip.mkv");
    QVERIFY(QFile::copy(data_file("ass/ass_clip.mkv"), media));
    QVERIFY(QFile::copy(data_file("ass/six_events.ass"), dir.filePath("Clip.ass")));
    MediaPlayer window;
    QVERIFY(paused_at(window, media, 4000));
    SubtitleOverlay *overlay = overlay_of(window);
    QTRY_VERIFY_WITH_TIMEOUT(!bounds_of(drawn(window), Qt::green).isEmpty(), 10000);
    const QRect video = overlay->video_rect();
    // "GREEN" at \pos(300,400) with \an5: centred there, in the script's 640x480.
    const QPoint anchor(video.x() + video.width() * 300 / 640,
                        video.y() + video.height() * 400 / 480);
    const QRect green = bounds_of(drawn(window), Qt::green);
    QVERIFY((green.center() - anchor).manhattanLength() <= 6);

    const QRect top_left(video.topLeft(), video.size() / 2);
    const QRect red = bounds_of(drawn(window), Qt::red, top_left);
    QVERIFY(!red.isEmpty());

    // Moving is for text subtitles: the script keeps its author's places.
    press(window, Qt::Key_R, Qt::ControlModifier, 5);
    QTest::qWait(300);
    QCOMPARE(bounds_of(drawn(window), Qt::green), green);
    QCOMPARE(bounds_of(drawn(window), Qt::red, top_left), red);

    // Larger: the red line (placed by its style, \an7) grows from the top left corner where its
    // margins put it; "GREEN", placed by \pos, keeps its size as libass keeps it (the font scale
    // leaves explicitly placed events alone, as in mpv).
    press(window, Qt::Key_G, Qt::NoModifier, 5);
    QTRY_VERIFY_WITH_TIMEOUT(
        bounds_of(drawn(window), Qt::red, top_left).height() > red.height() * 13 / 10, 10000);
    const QRect larger = bounds_of(drawn(window), Qt::red, top_left);
    QVERIFY2(std::abs(larger.height() - red.height() * 3 / 2) <= red.height() / 5,
             qPrintable(QStringLiteral("%1 -> %2").arg(red.height()).arg(larger.height())));
    QVERIFY((larger.topLeft() - red.topLeft()).manhattanLength() <= 6);
    QVERIFY((bounds_of(drawn(window), Qt::green).center() - anchor).manhattanLength() <= 6);
}

void TestSubtitlePlace::secondary_subtitle_at_the_top_kept_for_the_file() {
    Film film(
        {{"Clip.srt", whole_clip},
         {"Clip.fr.srt", two_cues},
         {"Clip.de.ass", "[Events]\nDialogue: 0,0:00:00.00,0:00:30.00,Default,,0,0,0,,EINS\n"}});
    const QString second = film.dir.filePath("Clip.fr.srt");
    {
        MediaPlayer window;
        QVERIFY(paused_at(window, film.media, 2000));
        QTRY_VERIFY_WITH_TIMEOUT(nuvra::test::shown_text(window.subtitle_label) == "MMMM", 10000);

        // View > Secondary subtitle: Off, then the same files as the first subtitle's list.
        QMenu menu;
        window.fill_secondary_subtitle_menu(&menu);
        QAction *french = nullptr;
        QStringList entries;
        for (QAction *action : menu.actions()) {
            if (action->isSeparator())
                continue;
            entries << action->text();
            if (action->data().toString() == nuvra::SubtitleChoice::file_choice(second))
                french = action;
        }
        QCOMPARE(entries.first(), QString("Off"));
        QVERIFY(menu.actions().first()->isChecked());
        QVERIFY(french && french->isEnabled());
        // An ASS script is offered too, shown as its text.
        QVERIFY(offered(window).contains(
            nuvra::SubtitleChoice::file_choice(film.dir.filePath("Clip.de.ass"))));
        french->trigger();
        QVERIFY(french->isChecked());

        // Drawn at the top of the picture, the first still in the band below it.
        QTRY_COMPARE_WITH_TIMEOUT(window.text_over_picture()->secondary(), QString("UN"), 10000);
        const QRect video = overlay_of(window)->video_rect();
        QTRY_VERIFY_WITH_TIMEOUT(!bounds_of(drawn(window), text_colour).isEmpty(), 5000);
        const QRect top = bounds_of(drawn(window), text_colour);
        QVERIFY(top.top() >= video.top());
        QVERIFY(top.bottom() < video.top() + video.height() / 4);
        QCOMPARE(nuvra::test::shown_text(window.subtitle_label), QString("MMMM"));

        // Over the picture too, the first at its bottom and the second at its top.
        window.set_subtitle_place(Place::Over);
        QTRY_VERIFY_WITH_TIMEOUT(
            !bounds_of(drawn(window), text_colour,
                       overlay_of(window)->video_rect().adjusted(
                           0, overlay_of(window)->video_rect().height() / 2, 0, 0))
                 .isEmpty(),
            5000);
        window.set_subtitle_place(Place::Below);

        // The same delay moves both: 3.5 s earlier, the second is past 5 s.
        press(window, Qt::Key_Z, Qt::NoModifier, 35);
        QTRY_COMPARE_WITH_TIMEOUT(window.text_over_picture()->secondary(), QString("DEUX"), 5000);
        press(window, Qt::Key_Z, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(window.text_over_picture()->secondary(), QString("UN"), 5000);
    }

    // Remembered for the file: it comes back with it.
    {
        MediaPlayer window;
        QVERIFY(paused_at(window, film.media, 2000));
        QCOMPARE(window.subtitle_choice->secondary(), nuvra::SubtitleChoice::file_choice(second));
        QTRY_COMPARE_WITH_TIMEOUT(window.text_over_picture()->secondary(), QString("UN"), 10000);
        // Another film has none.
        Film other({});
        window.session().open(other.media);
        QTRY_VERIFY_WITH_TIMEOUT(window.text_over_picture()->secondary().isEmpty(), 5000);
        QVERIFY(!window.text_over_picture()->secondary_on());
        QTRY_VERIFY_WITH_TIMEOUT(bounds_of(drawn(window), text_colour).isEmpty(), 5000);
    }
}

void TestSubtitlePlace::secondary_embedded_track() {
    // English and Arabic SubRip tracks, "one" until 2 s, "two" after.
    MediaPlayer window;
    window.resize(640, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.session().open(data_file("tracks.mkv"));
    QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->subtitle_tracks().size(), qsizetype(2),
                              10000);
    window.choose_subtitle(nuvra::SubtitleChoice::track_choice(0));
    if (!window.session().engine()->can_show_secondary_subtitles()) {
        // Qt Multimedia gives one embedded track at a time: they are listed, not offered.
        QCOMPARE(offered(window), QStringList({"off"}));
        QSKIP("this engine gives one embedded track at a time");
    }
    QCOMPARE(offered(window), QStringList({"off", "track:0", "track:1"}));
    window.choose_secondary_subtitle(nuvra::SubtitleChoice::track_choice(1));
    // The engine hands the track over as the media gives it, a little ahead of its time.
    QTRY_COMPARE_WITH_TIMEOUT(window.text_over_picture()->secondary(),
                              QString::fromUtf8("عربي واحد"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window.text_over_picture()->secondary(),
                              QString::fromUtf8("عربي اثنان"), 10000);
    window.session().engine()->pause();
    // The first keeps the band below the picture.
    QVERIFY(window.subtitle_container->isVisible());
    QVERIFY(window.subtitle_container->height() > 40);
    // The same delay: 1.5 s later, the first cue of the secondary track again.
    press(window, Qt::Key_X, Qt::NoModifier, 15);
    QTRY_COMPARE_WITH_TIMEOUT(window.text_over_picture()->secondary(),
                              QString::fromUtf8("عربي واحد"), 5000);
    press(window, Qt::Key_Z, Qt::ShiftModifier);

    // Remembered for the film: another window starts with it once the engine lists the tracks.
    {
        MediaPlayer again;
        again.show();
        again.session().open(data_file("tracks.mkv"));
        QTRY_COMPARE_WITH_TIMEOUT(again.text_over_picture()->secondary(),
                                  QString::fromUtf8("عربي واحد"), 10000);
    }

    // An ASS track as the secondary subtitle: its text, without the event's fields.
    window.session().open(data_file("text_tracks.mkv"));
    // SubRip and ASS (GStreamer 1.22's Matroska demuxer does not read its WebVTT track).
    QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->subtitle_tracks().size(), qsizetype(2),
                              10000);
    window.choose_subtitle(nuvra::SubtitleChoice::off_choice());
    window.reset_subtitle_delay();
    window.choose_secondary_subtitle(nuvra::SubtitleChoice::track_choice(1));
    QTRY_COMPARE_WITH_TIMEOUT(window.text_over_picture()->secondary(), QString("Hello"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!bounds_of(drawn(window), text_colour).isEmpty(), 5000);
}

QTEST_MAIN(TestSubtitlePlace)
#include "tst_subtitle_place.moc"
