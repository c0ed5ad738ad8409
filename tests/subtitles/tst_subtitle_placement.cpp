// Where text subtitles go and how large: the keys' line of places from the band below the picture
// up over it, the sizes, what the settings keep, where a text lands over the picture, and the
// band's look drawn for over the picture.

#include "subtitles/cue_picture.h"
#include "subtitles/subtitle_placement.h"

#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "test_support.h"

#include <QGuiApplication>

using nuvra::SubtitlePlacement;
using Place = SubtitlePlacement::Place;

Q_DECLARE_METATYPE(SubtitlePlacement)

namespace {

// Pixels of `image` within 40 of `colour` in every channel (alpha ignored, premultiplied).
int count_colour(const QImage &image, const QColor &colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) <= 40 &&
                std::abs(pixel.green() - colour.green()) <= 40 &&
                std::abs(pixel.blue() - colour.blue()) <= 40)
                ++count;
        }
    }
    return count;
}

nuvra::CueLook look(int pixel_size, int opacity = 255) {
    nuvra::CueLook result;
    result.font.setFamily(QStringLiteral("DejaVu Sans"));
    result.font.setPixelSize(pixel_size);
    result.text = Qt::yellow;
    result.background = QColor(0, 0, 128, opacity);
    return result;
}

} // namespace

class TestSubtitlePlacement : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    // A press from a placement: whether it changed anything, and the placement after it.
    void keys_data() {
        QTest::addColumn<SubtitlePlacement>("from");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<SubtitlePlacement>("to");
        const SubtitlePlacement below;
        QTest::newRow("up from the band: the bottom of the picture")
            << below << "up" << true << SubtitlePlacement(Place::Over, 0, 100);
        QTest::newRow("down in the band: nothing lower") << below << "down" << false << below;
        QTest::newRow("up over the picture") << SubtitlePlacement(Place::Over, 10, 100) << "up"
                                             << true << SubtitlePlacement(Place::Over, 12, 100);
        QTest::newRow("up at the top: stays") << SubtitlePlacement(Place::Over, 80, 100) << "up"
                                              << false << SubtitlePlacement(Place::Over, 80, 100);
        QTest::newRow("down to the bottom of the picture")
            << SubtitlePlacement(Place::Over, 2, 100) << "down" << true
            << SubtitlePlacement(Place::Over, 0, 100);
        QTest::newRow("down from the bottom: the band again")
            << SubtitlePlacement(Place::Over, 0, 130) << "down" << true
            << SubtitlePlacement(Place::Below, 0, 130);
        QTest::newRow("larger") << below << "grow" << true
                                << SubtitlePlacement(Place::Below, 0, 110);
        QTest::newRow("larger at the largest") << SubtitlePlacement(Place::Over, 0, 300) << "grow"
                                               << false << SubtitlePlacement(Place::Over, 0, 300);
        QTest::newRow("smaller") << below << "shrink" << true
                                 << SubtitlePlacement(Place::Below, 0, 90);
        QTest::newRow("smaller at the smallest")
            << SubtitlePlacement(Place::Below, 0, 50) << "shrink" << false
            << SubtitlePlacement(Place::Below, 0, 50);
        QTest::newRow("reset keeps the place") << SubtitlePlacement(Place::Over, 30, 200) << "reset"
                                               << true << SubtitlePlacement(Place::Over, 0, 100);
    }

    void keys() {
        QFETCH(SubtitlePlacement, from);
        QFETCH(QString, key);
        QFETCH(bool, changed);
        QFETCH(SubtitlePlacement, to);
        SubtitlePlacement placement = from;
        bool result = true;
        if (key == "up")
            result = placement.move_up();
        else if (key == "down")
            result = placement.move_down();
        else if (key == "grow")
            result = placement.grow();
        else if (key == "shrink")
            result = placement.shrink();
        else
            placement.reset();
        QCOMPARE(result, changed);
        QCOMPARE(placement, to);
    }

    void kept_in_the_settings() {
        {
            AppSettings settings;
            QCOMPARE(SubtitlePlacement::from_settings(settings), SubtitlePlacement());
            SubtitlePlacement(Place::Over, 14, 160).save(settings);
        }
        QCOMPARE(SubtitlePlacement::from_settings(AppSettings()),
                 SubtitlePlacement(Place::Over, 14, 160));

        // Hand-edited values: an unknown place is the band, numbers are held in their ranges.
        AppSettings settings;
        settings.save_setting(settings_keys::subtitle_placement, "sideways");
        settings.save_setting(settings_keys::subtitle_position, 500);
        settings.save_setting(settings_keys::subtitle_scale, "big");
        QCOMPARE(SubtitlePlacement::from_settings(settings),
                 SubtitlePlacement(Place::Below, 80, 100));
        settings.save_setting(settings_keys::subtitle_position, -3);
        settings.save_setting(settings_keys::subtitle_scale, 1);
        QCOMPARE(SubtitlePlacement::from_settings(settings),
                 SubtitlePlacement(Place::Below, 0, 50));
    }

    void where_a_text_lands_over_the_picture() {
        const QSize frame(1000, 500);
        const QSize text(300, 40);
        // The bottom margin is 4 % of 500: 20 pixels; 10 % more is 50.
        QCOMPARE(SubtitlePlacement(Place::Over, 0, 100).origin_over_picture(frame, text, false),
                 QPoint(350, 500 - 20 - 40));
        QCOMPARE(SubtitlePlacement(Place::Over, 10, 100).origin_over_picture(frame, text, false),
                 QPoint(350, 500 - 20 - 50 - 40));
        // The secondary track keeps to the top, wherever the first is.
        QCOMPARE(SubtitlePlacement(Place::Over, 10, 100).origin_over_picture(frame, text, true),
                 QPoint(350, 20));
        // Taller or wider than the picture: its top-left corner stays in it.
        QCOMPARE(SubtitlePlacement(Place::Over, 80, 100)
                     .origin_over_picture(QSize(200, 100), QSize(400, 90), false),
                 QPoint(0, 0));
        QCOMPARE(SubtitlePlacement(Place::Over, 0, 150).scaled(20), 30);
    }

    void the_band_look_over_the_picture() {
        // Nothing to show: nothing drawn.
        QVERIFY(nuvra::draw_cue(QString(), look(20), 500).isNull());
        QVERIFY(nuvra::draw_cue(QStringLiteral("<i> </i>"), look(20), 500).isNull());

        const QImage small = nuvra::draw_cue(QStringLiteral("Hello there"), look(20), 800);
        QVERIFY(!small.isNull());
        // The letters in the text colour on a box of the background colour, which fills the
        // rest of the picture edge to edge.
        QVERIFY(count_colour(small, Qt::yellow) > 100);
        QVERIFY(count_colour(small, QColor(0, 0, 128)) > small.width() * small.height() / 3);
        QCOMPARE(QColor::fromRgba(small.pixel(0, small.height() / 2)).alpha(), 255);
        // Markup colours win over the text colour.
        QVERIFY(count_colour(nuvra::draw_cue(QStringLiteral("<font color=\"#00ff00\">Hi</font>"),
                                             look(20), 800),
                             Qt::green) > 30);

        // Larger letters, a larger picture.
        const QImage large = nuvra::draw_cue(QStringLiteral("Hello there"), look(40), 800);
        QVERIFY(large.width() > small.width() * 17 / 10);
        QVERIFY(large.height() > small.height() * 17 / 10);
        // Too wide for the picture: wrapped onto two lines within it.
        const QImage wrapped = nuvra::draw_cue(QStringLiteral("Hello there"), look(40), 200);
        QVERIFY(wrapped.width() <= 200);
        QVERIFY(wrapped.height() > large.height() * 17 / 10);

        // A box at half opacity lets half the picture through; the outline stays opaque.
        const QImage light = nuvra::draw_cue(QStringLiteral("Hello there"), look(20, 128), 800);
        QCOMPARE(QColor::fromRgba(light.pixel(0, light.height() / 2)).alpha(), 128);
        QVERIFY(count_colour(light, QColor(0, 0, 128)) > 30);
    }
};

QTEST_MAIN(TestSubtitlePlacement)
#include "tst_subtitle_placement.moc"
