// A film's languages in the main window: the audio and subtitle track submenus, embedded subtitle
// text in the band, the delay keys, and the choice and delay remembered for the file.

#include "test_support.h"

#include "player/media_player.h"
#include "subtitles/subtitle_choice.h"
#include "subtitles/subtitle_worker.h"
#include "widgets/video_view.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>

using nuvra::test::data_file;

namespace {

// The submenu's entries as "text" with " [x]" when checked and " (disabled)" when disabled;
// separators left out.
QStringList entries(MediaPlayer &window, QMenu *menu, bool audio) {
    // Filling the menu is part of the job, so the list reflects the window's present state and the
    // new actions stay in the menu for a following entry() call. The flag must match the menu
    // passed in.
    if (audio)
        window.fill_audio_track_menu(menu);
    else
        window.fill_subtitle_track_menu(menu);
    QStringList lines;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // A checked and disabled entry would carry both suffixes, "[x]" first.
        lines << action->text() + (action->isChecked() ? " [x]" : "") +
                     (action->isEnabled() ? "" : " (disabled)");
    }
    return lines;
}

// The checked entries as they stand, the submenu not filled again.
QStringList checked(QMenu *menu) {
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            texts << action->text();
    }
    return texts;
}

// Finds an entry by its exact text, without the suffixes that entries() adds. It returns null when
// there is none, and the callers trigger the result directly, so the menu has to be filled first
// and the text has to match the interface language.
QAction *entry(QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The engine lists the file's subtitle tracks with their languages (every fixture names them;
// an engine may learn the languages after the tracks).
bool tracks_listed(MediaPlayer &window, int subtitles) {
    return QTest::qWaitFor(
        [&] {
            const QList<nuvra::EngineTrack> tracks = window.session().engine()->subtitle_tracks();
            return tracks.size() == subtitles &&
                   std::all_of(tracks.begin(), tracks.end(), [](const nuvra::EngineTrack &track) {
                       return !track.language.isEmpty();
                   });
        },
        10000);
}

// Compares the whole text of the band, unlike the prefix checks elsewhere, so the caller has to
// know the exact cue.
bool band_shows(MediaPlayer &window, const QString &text) {
    return QTest::qWaitFor([&] { return nuvra::test::shown_text(window.subtitle_label) == text; },
                           10000);
}

} // namespace

class TestTracks : public QObject {
    Q_OBJECT

private slots:
    // Track choices and delays are remembered per file, and several tests play the same sample, so
    // a leftover choice would change which track starts.
    void init() { nuvra::test::home().wipe(); }

    void tracks_listed_with_names();
    void audio_switch_keeps_the_position();
    void embedded_text_goes_to_the_band_only();
    void image_subtitles_listed_and_forced_track_starts();
    void film_with_a_ttml_track_plays();
    void file_flags_and_languages_choose_the_track_data();
    void file_flags_and_languages_choose_the_track();
    void sidecars_in_the_menu_and_off();
    void delay_keys_shift_the_cue();
    void choice_and_delay_restored_on_the_next_play();
};

void TestTracks::tracks_listed_with_names() {
    MediaPlayer window;
    QVERIFY(!window.audio_track_menu->menuAction()->isEnabled()); // nothing playing
    window.session().open(data_file("tracks.mkv"));
    QVERIFY(tracks_listed(window, 2));

    QCOMPARE(entries(window, window.audio_track_menu, true),
             QStringList({"English [x]", "French - Commentaire"}));
    QVERIFY(window.audio_track_menu->menuAction()->isEnabled());
    // The file flags its English subtitle track default: it starts by itself.
    QTRY_COMPARE_WITH_TIMEOUT(entries(window, window.subtitle_track_menu, false),
                              QStringList({"Off", "English [x]", "Arabic"}), 10000);

    // In Arabic the Arabic track takes its own name; the others stay in English.
    window.language = "Arabic";
    QCOMPARE(entries(window, window.subtitle_track_menu, false).last(), QString("العربية"));

    // One audio track: the submenu is disabled.
    window.session().open(data_file("movtext.mp4"));
    QVERIFY(tracks_listed(window, 1));
    QVERIFY(QTest::qWaitFor([&] { return window.session().engine()->audio_tracks().size() == 1; }));
    window.fill_audio_track_menu(window.audio_track_menu);
    QVERIFY(!window.audio_track_menu->menuAction()->isEnabled());
}

void TestTracks::audio_switch_keeps_the_position() {
    MediaPlayer window;
    window.session().open(data_file("tracks.mkv"));
    // The file's default-flagged subtitle track is turned off: Qt Multimedia 6.4 takes an audio
    // switch with a subtitle track on back by a frame or two.
    QTRY_COMPARE_WITH_TIMEOUT(window.subtitle_choice->active(), QString("track:0"), 10000);
    window.choose_subtitle(nuvra::SubtitleChoice::off_choice());
    QVERIFY(QTest::qWaitFor([&] { return window.session().engine()->position() >= 1500; }, 10000));
    const qint64 before = window.session().engine()->position();

    window.fill_audio_track_menu(window.audio_track_menu);
    entry(window.audio_track_menu, "French - Commentaire")->trigger();
    // One check mark, moved by the click itself.
    QCOMPARE(checked(window.audio_track_menu), QStringList({"French - Commentaire"}));
    QCOMPARE(window.session().engine()->active_audio_track(), 1);
    QTest::qWait(300);
    QCOMPARE(window.session().engine()->state(), nuvra::MediaEngine::State::Playing);
    QVERIFY2(window.session().engine()->position() >= before,
             qPrintable(QString::number(window.session().engine()->position())));
    QCOMPARE(entries(window, window.audio_track_menu, true),
             QStringList({"English", "French - Commentaire [x]"}));
}

void TestTracks::embedded_text_goes_to_the_band_only() {
    MediaPlayer window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.session().open(data_file("tracks.mkv"));
    QVERIFY(tracks_listed(window, 2));
    // The default-flagged English track starts by itself, in the band.
    QTRY_COMPARE_WITH_TIMEOUT(window.subtitle_choice->active(), QString("track:0"), 10000);
    QVERIFY(!window.subtitle_container->isHidden());
    QVERIFY(QTest::qWaitFor(
        [&] { return nuvra::test::shown_text(window.subtitle_label).startsWith("English"); },
        10000));
    // The video widget is left nothing to draw itself.
    QVERIFY(!window.video_widget->videoSink()->subtitleText().contains("English"));

    window.fill_subtitle_track_menu(window.subtitle_track_menu);
    entry(window.subtitle_track_menu, "Arabic")->trigger();
    QCOMPARE(window.session().engine()->active_subtitle_track(), 1);
    QVERIFY(QTest::qWaitFor(
        [&] { return nuvra::test::shown_text(window.subtitle_label).startsWith("عربي"); }, 10000));
    QVERIFY(!window.video_widget->videoSink()->subtitleText().contains("عربي"));

    // Ctrl+H hides the band whatever its source.
    window.toggle_subtitles_visibility();
    QVERIFY(window.subtitle_container->isHidden());

    // An MP4's mov_text track comes through the same way.
    window.session().open(data_file("movtext.mp4"));
    QVERIFY(tracks_listed(window, 1));
    QCOMPARE(entries(window, window.subtitle_track_menu, false),
             QStringList({"Off [x]", "English"}));
    entry(window.subtitle_track_menu, "English")->trigger();
    QVERIFY(QTest::qWaitFor(
        [&] { return nuvra::test::shown_text(window.subtitle_label).startsWith("English"); },
        10000));
}

void TestTracks::image_subtitles_listed_and_forced_track_starts() {
    MediaPlayer window;
    window.session().open(data_file("image_subtitles.mkv"));
    // The forced English track starts by itself once the engine has read the file.
    QTRY_COMPARE_WITH_TIMEOUT(window.subtitle_choice->active(), QString("track:0"), 10000);
    QVERIFY(!window.subtitle_container->isHidden());
    QVERIFY(
        QTest::qWaitFor([&] { return window.session().engine()->active_subtitle_track() == 0; }));
    // An engine that draws image subtitles lists the Arabic image track as a choice like any
    // other; Qt's engine drops image streams and lists the text track only.
    const bool draws_images = window.session().engine()->name() != QLatin1String("qt");
    QVERIFY(tracks_listed(window, draws_images ? 2 : 1));
    QStringList expected = {"Off", "English (forced) [x]"};
    if (draws_images)
        expected << "Arabic";
    QCOMPARE(entries(window, window.subtitle_track_menu, false), expected);
    if (!draws_images)
        return;
    // The engine draws the chosen image track over the picture: the band stays away.
    entry(window.subtitle_track_menu, "Arabic")->trigger();
    QCOMPARE(window.session().engine()->active_subtitle_track(), 1);
    QVERIFY(window.subtitle_container->isHidden());
    QVERIFY(!window.has_subtitles);
}

void TestTracks::film_with_a_ttml_track_plays() {
    // In the window Qt Multimedia starts GStreamer before the engine does: its TTML reader must
    // take part in decoding all the same, or the whole film fails ("Internal data stream error").
    nuvra::test::ModalWatcher boxes(3000);
    MediaPlayer window;
    window.session().open(data_file("text_tracks.mp4"));
    QVERIFY(tracks_listed(window, 2));
    QVERIFY(QTest::qWaitFor([&] { return window.session().engine()->position() > 1000; }, 10000));
    QVERIFY2(!boxes.seen(), qPrintable(boxes.text()));
}

void TestTracks::file_flags_and_languages_choose_the_track_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("audio");   // the audio track that plays
    QTest::addColumn<QString>("started"); // the subtitle choice once the tracks are known
    // Audio fra, eng (default); subtitles spa, eng (default).
    QTest::newRow("default-flagged tracks") << "flags_default.mkv"
                                            << "English"
                                            << "eng"
                                            << "track:1";
    // Audio eng; subtitles spa (forced), eng (forced).
    QTest::newRow("forced in the audio's language") << "flags_forced.mkv"
                                                    << "Spanish"
                                                    << "eng"
                                                    << "track:1";
    // Audio eng; one subtitle track, spa (forced).
    QTest::newRow("forced Spanish in an English window") << "flags_forced_other.mkv"
                                                         << "English"
                                                         << "eng"
                                                         << "off";
    QTest::newRow("forced Spanish in a Spanish window") << "flags_forced_other.mkv"
                                                        << "Spanish"
                                                        << "eng"
                                                        << "track:0";
}

void TestTracks::file_flags_and_languages_choose_the_track() {
    QFETCH(QString, file);
    QFETCH(QString, interface);
    QFETCH(QString, audio);
    QFETCH(QString, started);
    MediaPlayer window;
    window.language = interface;
    window.session().open(data_file(file));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<nuvra::EngineTrack> tracks = window.session().engine()->audio_tracks();
            const int active = window.session().engine()->active_audio_track();
            return active >= 0 && active < tracks.size() &&
                   tracks[active].language.startsWith(audio.left(2));
        },
        10000));
    // Each file flags a subtitle track; the forced flags may come from the file's header after
    // the tracks.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<nuvra::EngineTrack> tracks = window.session().engine()->subtitle_tracks();
            return std::any_of(tracks.begin(), tracks.end(), [](const nuvra::EngineTrack &track) {
                return track.forced || track.is_default;
            });
        },
        10000));
    QTRY_COMPARE_WITH_TIMEOUT(window.subtitle_choice->active(), started, 10000);
    QTest::qWait(300);
    QCOMPARE(window.subtitle_choice->active(), started);
}

void TestTracks::sidecars_in_the_menu_and_off() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(data_file("clip.webm"), dir.filePath("Film.webm")));
    const QByteArray cue = "1\n00:00:00,000 --> 00:00:09,000\nCue\n";
    for (const char *name : {"Film.fr.srt", "Film.ar.srt", "Film.English.vtt"})
        QVERIFY(nuvra::test::write_file(dir.filePath(name), cue));

    MediaPlayer window;
    window.language = "French";
    window.session().open(dir.filePath("Film.webm"));
    // The file in the interface language starts.
    QCOMPARE(window.subtitle_choice->loaded_file(), dir.filePath("Film.fr.srt"));
    QCOMPARE(entries(window, window.subtitle_track_menu, false),
             QStringList({"Désactivés", "English", "Arabic", "français [x]"}));

    entry(window.subtitle_track_menu, "Désactivés")->trigger();
    QVERIFY(!window.subtitle_worker);
    QVERIFY(window.subtitle_container->isHidden());
    QVERIFY(!window.has_subtitles);
    QCOMPARE(entries(window, window.subtitle_track_menu, false).first(), QString("Désactivés [x]"));

    window.fill_subtitle_track_menu(window.subtitle_track_menu);
    entry(window.subtitle_track_menu, "Arabic")->trigger();
    QCOMPARE(window.subtitle_worker->subtitle_file(), dir.filePath("Film.ar.srt"));
    QVERIFY(!window.subtitle_container->isHidden());
    QCOMPARE(checked(window.subtitle_track_menu), QStringList({"Arabic"}));
    // A choice made elsewhere (the remembered one, Off from the other menu) moves it too.
    window.choose_subtitle("off");
    QCOMPARE(checked(window.subtitle_track_menu), QStringList({"Désactivés"}));
}

void TestTracks::delay_keys_shift_the_cue() {
    QTemporaryDir dir;
    // Film.mkv itself is never created. Detection below needs just its path to find the subtitle
    // file beside it.
    QVERIFY(nuvra::test::write_file(dir.filePath("Film.srt"),
                                    "1\n00:00:01,000 --> 00:00:02,000\nCue\n"));
    MediaPlayer window;
    window.show();
    window.activateWindow();
    // Shortcuts reach only the active window, so the key presses below would be lost without this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.auto_detect_subtitles(dir.filePath("Film.mkv"));
    // The worker fills its list in the background. Stepping through the cues earlier would find
    // none and show an empty band.
    QVERIFY(QTest::qWaitFor([&] { return !window.subtitle_worker->subtitles()->isEmpty(); }));

    // One key press, the position then reported, and what the band and the message must show. An
    // empty message means that none is checked.
    struct Step {
        QKeySequence keys;
        qint64 position;
        QString shown;
        QString message;
    };
    // The delay carries over from row to row, so the order matters. A cue shows when the position
    // minus the delay falls within 1000 to 2000 ms. At -0.2 s, 850 + 200 = 1050 is inside. Shift+Z
    // drops the whole delay at once, not one step. At +0.2 s, 2250 - 200 = 2050 is still outside,
    // and at +0.3 s 1950 is inside.
    const Step steps[] = {
        {QKeySequence(), 950, "", ""},
        // Z: earlier, so 950 ms already shows the cue that starts at 1 s.
        {QKeySequence("Z"), 950, "Cue", "Subtitle delay: -0.1 s"},
        {QKeySequence("Z"), 850, "Cue", "Subtitle delay: -0.2 s"},
        {QKeySequence("Shift+Z"), 850, "", "Subtitle delay: 0.0 s"},
        // X three times: later, so the cue ends 300 ms late.
        {QKeySequence("X"), 2250, "", "Subtitle delay: +0.1 s"},
        {QKeySequence("X"), 2250, "", "Subtitle delay: +0.2 s"},
        {QKeySequence("X"), 2250, "Cue", "Subtitle delay: +0.3 s"},
    };
    for (const Step &step : steps) {
        // The first row presses nothing and shows that 950 ms has no cue without a delay.
        if (!step.keys.isEmpty())
            QTest::keySequence(&window, step.keys);
        // The position is handed in directly, with no media playing, so the clock cannot move
        // between the key press and the check.
        window.update_subtitle_position(step.position);
        QCOMPARE(nuvra::test::shown_text(window.subtitle_label), step.shown);
        if (!step.message.isEmpty()) {
            // The label is made sure of before its text is read, as it need not exist until a
            // message has been shown.
            QVERIFY(window.temp_seek_label);
            QCOMPARE(window.temp_seek_label->text(), step.message);
        }
    }
}

void TestTracks::choice_and_delay_restored_on_the_next_play() {
    QTemporaryDir dir;
    const QString film = dir.filePath("Film.mkv");
    QVERIFY(QFile::copy(data_file("tracks.mkv"), film));
    QVERIFY(nuvra::test::write_file(dir.filePath("Film.srt"),
                                    "1\n00:00:00,000 --> 00:00:09,000\nFile cue\n"));
    {
        MediaPlayer window;
        window.session().open(film);
        QCOMPARE(window.subtitle_choice->active(),
                 "file:" + dir.filePath("Film.srt")); // exact name
        QVERIFY(tracks_listed(window, 2));
        window.fill_subtitle_track_menu(window.subtitle_track_menu);
        entry(window.subtitle_track_menu, "Arabic")->trigger();
        window.subtitles_later();
        window.subtitles_later();

        // Another file: its own defaults.
        window.session().open(data_file("tone.ogg"));
        QCOMPARE(window.subtitle_choice->delay_ms(), qint64(0));
        QCOMPARE(window.subtitle_choice->active(), QString("off"));
    }
    MediaPlayer window; // a new run
    window.session().open(film);
    QCOMPARE(window.subtitle_choice->delay_ms(), qint64(200));
    QCOMPARE(window.subtitle_choice->active(), QString("track:1"));
    QVERIFY(!window.subtitle_worker); // the exact-name file no longer wins
    QVERIFY(band_shows(window, "عربي واحد") ||
            nuvra::test::shown_text(window.subtitle_label) == "عربي اثنان");
}

NUVRA_TEST_MAIN(TestTracks)
#include "tst_tracks.moc"
