// The sound and picture effects as a user meets them: the equaliser, "Level volume" and the
// volume boost heard on a private sound server's monitor, and the picture adjustments seen in the
// frames the video widget gets. The GStreamer engine has them; Qt Multimedia's has none.

#include "test_support.h"

#include "dialogs/equalizer_dialog.h"
#include "dialogs/picture_dialog.h"
#include "player/media_player.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "widgets/volume_slider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

using nuvra::test::data_file;
using nuvra::test::rms;

namespace {

nuvra::test::PrivateSoundServer *sound = nullptr;

// The level of what the sound server plays over 600 ms, once the last change has reached it: the
// null sink plays up to a second of sound ahead.
double level() {
    QTest::qWait(1500);
    return rms(sound->record(600), nuvra::test::PrivateSoundServer::rate / 20);
}

bool plays_on(MediaPlayer &window, const QString &file) {
    window.session().set_repeat(true); // the short file plays on while it is listened to
    window.session().open(data_file(file));
    return QTest::qWaitFor(
        [&] {
            return window.session().engine()->state() == nuvra::MediaEngine::State::Playing &&
                   window.session().engine()->position() > 200;
        },
        10000);
}

QString message(const MediaPlayer &window) {
    return window.temp_seek_label ? window.temp_seek_label->text() : QString();
}

// The colour in the middle of the frame the video widget shows.
QColor frame_colour(MediaPlayer &window) {
    const QImage image = window.video_widget->videoSink()->videoFrame().toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class TestEffects : public QObject {
    Q_OBJECT

private slots:
    void init() {
        nuvra::test::home().wipe();
        if (qgetenv("NUVRA_ENGINE") == "qt")
            QSKIP("Qt Multimedia's engine has no sound or picture effects");
    }

    void equalizer_band_lowers_a_tone_in_it_and_is_kept() {
        if (!sound->running())
            QSKIP("PulseAudio is not installed: nothing to listen with");
        {
            MediaPlayer window;
            QVERIFY(plays_on(window, "long.ogg")); // 20 s of 330 Hz
            const double flat = level();
            QVERIFY2(flat > 0.02, qPrintable(QString::number(flat)));

            window.open_equalizer_dialog();
            EqualizerDialog *dialog = window.equalizer_window();
            QVERIFY(dialog && dialog->isVisible());
            QVERIFY(!dialog->enabled_box()->isChecked());
            // The 237 and 474 Hz bands, each an octave wide, hold the tone. GStreamer's own
            // equaliser at -24 dB there takes it down by 23 dB (gst-launch-1.0 ... long.ogg !
            // decodebin ! audioconvert ! equalizer-10bands band3=-24 band4=-24 ! level: -44.2 dB
            // RMS against -21.1 dB flat).
            dialog->band_slider(3)->setValue(-24);
            QVERIFY(dialog->enabled_box()->isChecked()); // moving a band turns it on
            dialog->band_slider(4)->setValue(-24);
            QCOMPARE(window.equalizer().gains_db[4], -24.0);
            const double cut = level();
            QVERIFY2(cut < flat * 0.2, qPrintable(QString("%1 against %2").arg(cut).arg(flat)));

            // A band far from the tone leaves it nearly alone (-1.3 dB by the same measure); the
            // preset list says "Custom".
            dialog->band_slider(3)->setValue(0);
            dialog->band_slider(4)->setValue(0);
            dialog->band_slider(9)->setValue(-24);
            const double far = level();
            QVERIFY2(far > flat * 0.75, qPrintable(QString("%1 against %2").arg(far).arg(flat)));
            QCOMPARE(dialog->preset_box()->currentText(), QString("Custom"));
            dialog->choose_preset(0);
            QCOMPARE(dialog->preset_box()->currentText(), QString("Flat"));
            dialog->band_slider(3)->setValue(-24);
            dialog->band_slider(4)->setValue(-24);
        }
        // Kept in the settings: the next start hears the same.
        MediaPlayer window;
        QVERIFY(window.equalizer().enabled);
        QCOMPARE(window.equalizer().gains_db[4], -24.0);
        QVERIFY(plays_on(window, "long.ogg"));
        const double cut = level();
        window.open_equalizer_dialog();
        window.equalizer_window()->enabled_box()->setChecked(false);
        const double off = level();
        QVERIFY2(cut < off * 0.2, qPrintable(QString("%1 against %2").arg(cut).arg(off)));
    }

    void level_volume_follows_replay_gain_and_boost_amplifies() {
        if (!sound->running())
            QSKIP("PulseAudio is not installed: nothing to listen with");
        MediaPlayer window;
        window.volume_slider->setValue(100);
        // The file's track gain asks for 12 dB less (a quarter of the level).
        QVERIFY(plays_on(window, "music/replaygain.ogg"));
        const double plain = level();
        QVERIFY(!window.level_volume());
        window.toggle_level_volume();
        QCOMPARE(message(window), QString("Volume levelling on"));
        const double levelled = level();
        QVERIFY2(std::abs(levelled / plain - 0.25) < 0.05,
                 qPrintable(QString("%1 against %2").arg(levelled).arg(plain)));
        window.toggle_level_volume();
        const double again = level();
        QVERIFY2(std::abs(again / plain - 1.0) < 0.1,
                 qPrintable(QString("%1 against %2").arg(again).arg(plain)));

        // Up past 100 %: half as loud again, and the message says it is a boost.
        QCOMPARE(window.volume_slider->maximum(), 150);
        for (int i = 0; i < 6; ++i)
            window.volume_up();
        QCOMPARE(window.session().volume(), 150);
        QCOMPARE(message(window), QString("Volume boost: 150%"));
        const double boosted = level();
        QVERIFY2(std::abs(boosted / plain - 1.5) < 0.12,
                 qPrintable(QString("%1 against %2").arg(boosted).arg(plain)));
        window.volume_down();
        QCOMPARE(message(window), QString("Volume boost: 140%"));
    }

    void brightness_changes_the_drawn_colour_at_once_and_is_kept() {
        {
            MediaPlayer window;
            QVERIFY(plays_on(window, "music/grey.mkv"));
            // The film is #606060 (ffmpeg's color source through VP8: 96 in every channel).
            QTRY_VERIFY(frame_colour(window).isValid());
            const QColor plain = frame_colour(window);
            QVERIFY2(std::abs(plain.red() - 0x60) <= 4, qPrintable(plain.name()));

            window.open_picture_dialog();
            PictureDialog *dialog = window.picture_window();
            QVERIFY(dialog && dialog->isVisible());
            dialog->slider(PictureDialog::Brightness)->setValue(40);
            // videobalance adds 0.4 of full scale to the luma: 96 + 0.4 * 219 on the video scale
            // is about 184 once back in RGB.
            QTRY_VERIFY2(frame_colour(window).red() > 0x60 + 60,
                         qPrintable(frame_colour(window).name()));
            // Saturation down to nothing keeps it grey; contrast down pulls it to the middle.
            dialog->slider(PictureDialog::Contrast)->setValue(-100);
            QTRY_VERIFY2(std::abs(frame_colour(window).red() - frame_colour(window).blue()) <= 6 &&
                             frame_colour(window).red() > 0x60 + 60,
                         qPrintable(frame_colour(window).name()));
            dialog->reset();
            QTRY_VERIFY2(std::abs(frame_colour(window).red() - plain.red()) <= 4,
                         qPrintable(frame_colour(window).name()));
            dialog->slider(PictureDialog::Brightness)->setValue(-50);
            QTRY_VERIFY(frame_colour(window).red() < 0x60 - 40);
            // The next file keeps the adjustments.
            QVERIFY(plays_on(window, "clip.webm"));
            QCOMPARE(window.picture().brightness, -50);
        }
        MediaPlayer window;
        QCOMPARE(window.picture().brightness, -50);
        QCOMPARE(window.picture().contrast, 0);
    }
    // The Video menu's choices belong to the film: each says what it did, and the next file starts
    // from its own picture, while the picture adjustments stay.
    void video_menu_choices_last_one_film() {
        MediaPlayer window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(plays_on(window, "music/film_4x3.mkv"));
        const auto entry = [&](const QString &text) -> QAction * {
            for (QAction *action : window.video_menu->actions()) {
                if (action->text() == text)
                    return action;
                if (action->menu()) {
                    for (QAction *inner : action->menu()->actions())
                        if (inner->text() == text)
                            return inner;
                }
            }
            return nullptr;
        };
        QVERIFY(entry("16:9"));
        entry("16:9")->trigger();
        QCOMPARE(message(window), QString("Aspect ratio: 16:9"));
        entry("Crop to Fill")->trigger();
        QCOMPARE(message(window), QString("Crop to Fill"));
        QCOMPARE(window.video_widget->video_geometry().overrides().fill,
                 nuvra::VideoGeometry::Fill::Crop);
        entry("Zoom In")->trigger();
        QCOMPARE(message(window), QString("Zoom: 110%"));
        entry("Rotate 90° Left")->trigger();
        QCOMPARE(message(window), QString("Rotation: 270°"));
        entry("Flip Horizontally")->trigger();
        QCOMPARE(message(window), QString("Flipped horizontally"));
        const nuvra::VideoGeometry::Overrides chosen = window.video_choices().overrides();
        QCOMPARE(chosen.aspect, 16.0 / 9.0);
        QCOMPARE(chosen.fill, nuvra::VideoGeometry::Fill::Crop);
        QCOMPARE(chosen.rotation, 270);
        QVERIFY(chosen.mirrored);
        window.set_picture_adjustments({30, 0, 0, 0});

        QVERIFY(plays_on(window, "music/grey.mkv"));
        const nuvra::VideoGeometry::Overrides next = window.video_choices().overrides();
        QCOMPARE(next.aspect, 0.0);
        QCOMPARE(next.fill, nuvra::VideoGeometry::Fill::Fit);
        QCOMPARE(next.zoom, 1.0);
        QCOMPARE(next.rotation, 0);
        QVERIFY(!next.mirrored);
        QCOMPARE(window.video_widget->video_geometry().overrides().fill,
                 nuvra::VideoGeometry::Fill::Fit);
        QCOMPARE(window.picture().brightness, 30);
        // The menu shows the file's own aspect again.
        window.update_ui_language();
        QVERIFY(entry("Auto") && entry("Auto")->isChecked());
    }
};

int main(int argc, char **argv) {
    nuvra::test::home();
    nuvra::test::PrivateSoundServer server;
    sound = &server;
    int result = 0;
    {
        QApplication app(argc, argv);
        TestEffects tc;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&tc, argc, argv);
    }
    return result;
}

#include "tst_effects.moc"
