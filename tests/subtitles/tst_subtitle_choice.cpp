// The subtitle choice of the current media file: what shows, what was chosen, the encoding and the
// delay, and what a new media file leaves of them.

#include "subtitles/subtitle_choice.h"

#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using nuvra::EngineTrack;
using nuvra::SubtitleChoice;

// Checks the rules of SubtitleChoice by calling it directly and comparing what it returns and
// signals, with no window or player involved. Choices travel as text: "off", "file:" with a path,
// or "track:" with a number. The stateful tests follow one object through its calls: start_media
// takes a remembered record and returns the choice to apply, set_active tells it what shows, and
// the choose methods return the record to remember. Each test builds its own object, but its steps
// build on one another, so their order matters. The automatic rules are static and work from a
// plain list of tracks.
class TestSubtitleChoice : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the one below by name and runs that once per row, so the two
    // must be renamed together.
    void choices_read_back_data();
    void choices_read_back();
    void encoding_rereads_only_a_shown_file();
    void a_new_media_file_keeps_nothing_of_the_one_before();
    void remembered_choice_and_delay();
    void secondary_choice();
    void automatic_subtitle_track_data();
    void automatic_subtitle_track();
    void automatic_audio_track();
};

// An empty file means the text names no file, and -1 that it names no track.
void TestSubtitleChoice::choices_read_back_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("track");
    QTest::newRow("off") << "off"
                         << "" << -1;
    QTest::newRow("file") << "file:/films/a.srt"
                          << "/films/a.srt" << -1;
    // Only the first prefix counts: the rest is the path "track:1", not track 1.
    QTest::newRow("file named like a track") << "file:track:1"
                                             << "track:1" << -1;
    QTest::newRow("track") << "track:3"
                           << "" << 3;
    QTest::newRow("negative track") << "track:-1"
                                    << "" << -1;
    QTest::newRow("track without a number") << "track:x"
                                            << "" << -1;
    QTest::newRow("empty") << ""
                           << "" << -1;
}

void TestSubtitleChoice::choices_read_back() {
    QFETCH(QString, choice);
    QFETCH(QString, file);
    QFETCH(int, track);
    QCOMPARE(SubtitleChoice::file_of(choice), file);
    QCOMPARE(SubtitleChoice::track_of(choice), track);
    // Writing back is checked only when something was read. Text such as "track:x" gives no file
    // and no track, so it could not be rebuilt from them.
    if (!file.isEmpty())
        QCOMPARE(SubtitleChoice::file_choice(file), choice);
    if (track >= 0)
        QCOMPARE(SubtitleChoice::track_choice(track), choice);
}

void TestSubtitleChoice::encoding_rereads_only_a_shown_file() {
    SubtitleChoice choice;
    QSignalSpy changes(&choice, &SubtitleChoice::encoding_changed);
    // Making a file choice active also makes it the loaded file, whose path set_encoding returns
    // when it has to be read again.
    choice.set_active(SubtitleChoice::file_choice("/films/a.srt"));
    QCOMPARE(choice.set_encoding("windows-1253"), QString("/films/a.srt"));
    QCOMPARE(choice.set_encoding("windows-1253"), QString()); // no change, nothing to read
    QCOMPARE(changes.size(), 1);

    // An embedded track or nothing shows: the file loaded before is not read again.
    choice.set_active(SubtitleChoice::track_choice(0));
    // The loaded file outlasts what shows, so a path here does not mean that the file is on
    // screen; set_encoding has to go by the active choice.
    QCOMPARE(choice.loaded_file(), QString("/films/a.srt"));
    QCOMPARE(choice.set_encoding("UTF-16"), QString());
    choice.set_active(SubtitleChoice::off_choice());
    QCOMPARE(choice.set_encoding("KOI8-R"), QString());
    // An empty return means that there is nothing to read again, not that the encoding was
    // refused.
    QCOMPARE(choice.encoding(), QByteArray("KOI8-R"));
}

void TestSubtitleChoice::a_new_media_file_keeps_nothing_of_the_one_before() {
    SubtitleChoice choice;
    // Everything is first moved off its default, or the checks after start_media would pass
    // without any reset.
    choice.set_active(SubtitleChoice::file_choice("/films/earlier.srt"));
    choice.choose_active();
    choice.set_delay_ms(300);
    choice.set_encoding("windows-1251");
    choice.set_wants_automatic_track(true);
    // The spies start after the setup, so they count only the signals of start_media.
    QSignalSpy encodings(&choice, &SubtitleChoice::encoding_changed);
    QSignalSpy actives(&choice, &SubtitleChoice::active_changed);

    QCOMPARE(choice.start_media({}, {}), QString());
    QCOMPARE(choice.active(), SubtitleChoice::off_choice());
    QVERIFY(choice.loaded_file().isEmpty());
    QVERIFY(choice.encoding().isEmpty());
    QCOMPARE(choice.delay_ms(), qint64(0));
    QVERIFY(!choice.wants_automatic_track());
    QVERIFY(choice.remembered().is_default());
    // The menus showing them hear of it.
    QCOMPARE(encodings.size(), 1);
    QCOMPARE(actives.size(), 1);

    // Choosing an encoding for an embedded track of the new file reads no file.
    choice.set_active(SubtitleChoice::track_choice(1));
    QCOMPARE(choice.set_encoding("UTF-8"), QString());
}

void TestSubtitleChoice::remembered_choice_and_delay() {
    QTemporaryDir dir;
    const QString kept = dir.filePath("Film.ar.srt");
    // The file has to exist on disk, since a remembered file is returned only while it is there.
    QVERIFY(nuvra::test::write_file(kept, "1\n00:00:01,000 --> 00:00:02,000\nx\n"));
    SubtitleChoice choice;
    QCOMPARE(choice.start_media({}, {"file:" + kept, -200}), "file:" + kept);
    QCOMPARE(choice.delay_ms(), qint64(-200));
    // Applying it is the window's business; what shows is still off.
    QCOMPARE(choice.active(), SubtitleChoice::off_choice());

    // A remembered file that has gone is no choice; its delay holds, within ten minutes.
    QCOMPARE(choice.start_media({}, {"file:" + dir.filePath("gone.srt"), 99999999}), QString());
    // 99999999 ms is cut to 10 * 60 * 1000 = 600000, even though the choice that came with it was
    // dropped.
    QCOMPARE(choice.delay_ms(), qint64(600000));
    QCOMPARE(choice.start_media({}, {"track:2", 0}), QString("track:2"));

    choice.set_active(SubtitleChoice::off_choice());
    // Choosing off is remembered as "off", unlike the empty text of a subtitle never chosen.
    QCOMPARE(choice.choose_active(), (TrackChoice{"off", 0}));
    QCOMPARE(choice.set_delay_ms(-700000), qint64(-600000));
    // The new delay reaches the remembered record without another choose_active.
    QCOMPARE(choice.remembered(), (TrackChoice{"off", -600000}));
}

void TestSubtitleChoice::secondary_choice() {
    QTemporaryDir dir;
    const QString second = dir.filePath("Film.fr.srt");
    QVERIFY(nuvra::test::write_file(second, "1\n00:00:01,000 --> 00:00:02,000\nx\n"));
    SubtitleChoice choice;
    QSignalSpy changes(&choice, &SubtitleChoice::secondary_changed);
    QCOMPARE(choice.secondary(), SubtitleChoice::off_choice());

    // Chosen alone, the first subtitle stays never chosen: the automatic rule still applies to it.
    QCOMPARE(choice.choose_secondary("file:" + second), (TrackChoice{"", 0, 0, "file:" + second}));
    QCOMPARE(changes.size(), 1);
    choice.set_active("track:1");
    // Choosing the first subtitle keeps the secondary one in the same record.
    QCOMPARE(choice.choose_active(), (TrackChoice{"track:1", 0, 0, "file:" + second}));
    QCOMPARE(choice.shown_secondary(), "file:" + second);
    // The same as the first shows once.
    QCOMPARE(choice.choose_secondary("track:1").secondary_subtitle, QString("track:1"));
    // Only what shows is off: the record returned above still holds "track:1".
    QCOMPARE(choice.shown_secondary(), SubtitleChoice::off_choice());
    // Off is nothing to remember.
    QVERIFY(choice.choose_secondary(SubtitleChoice::off_choice()).secondary_subtitle.isEmpty());

    // The next file starts with its own, or none; a remembered file that has gone is none.
    changes.clear();
    QCOMPARE(choice.start_media({}, {"", 0, 0, "track:3"}), QString());
    QCOMPARE(choice.secondary(), QString("track:3"));
    // A missing secondary file does not affect the first subtitle, which is still returned.
    QCOMPARE(choice.start_media({}, {"track:0", 0, 0, "file:" + dir.filePath("gone.srt")}),
             QString("track:0"));
    QCOMPARE(choice.secondary(), SubtitleChoice::off_choice());
    QCOMPARE(choice.remembered().secondary_subtitle, QString());
    // One signal for "off" to "track:3", one for the return to "off".
    QCOMPARE(changes.size(), 2);
}

// Each track written as its language code (empty for none) and its marks: "spa forced",
// "eng default", "eng forced image".
void TestSubtitleChoice::automatic_subtitle_track_data() {
    // The audio language is a code, the interface language a name, and the index a position in the
    // list, with -1 for no track.
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<int>("index");
    const QString english = "English";
    QTest::newRow("nothing flagged") << QStringList{"eng", "spa"} << "eng" << english << -1;
    QTest::newRow("default-flagged track")
        << QStringList{"spa", "eng default"} << "fra" << english << 1;
    QTest::newRow("forced in another language is not started")
        << QStringList{"spa forced"} << "eng" << english << -1;
    // "en" and "eng" have to match as one language, whichever length of code each side uses.
    QTest::newRow("forced in the audio's language")
        << QStringList{"spa forced", "eng forced"} << "en" << english << 1;
    // Both tracks qualify, the first by the interface and the second by the audio. Taking the
    // first match in list order would give 0.
    QTest::newRow("the audio's language before the interface's")
        << QStringList{"fra forced", "spa forced"} << "spa"
        << "French" << 1;
    QTest::newRow("forced in the interface language")
        << QStringList{"deu forced", "fr forced"} << "jpn"
        << "French" << 1;
    QTest::newRow("forced without a language")
        << QStringList{"spa forced", " forced"} << "eng" << english << 1;
    QTest::newRow("forced before default")
        << QStringList{"eng default", "eng forced"} << "eng" << english << 1;
    // Spanish is neither the audio's nor the interface's language, so the forced track is passed
    // over and the default flag decides.
    QTest::newRow("forced elsewhere leaves the default")
        << QStringList{"spa forced", "eng default"} << "eng" << english << 1;
    // An empty audio language matches no track, and English is not the interface's language
    // either.
    QTest::newRow("audio language unknown") << QStringList{"eng forced"} << ""
                                            << "Arabic" << -1;
    QTest::newRow("image tracks only when chosen")
        << QStringList{"eng forced image", "eng default image"} << "eng" << english << -1;
}

void TestSubtitleChoice::automatic_subtitle_track() {
    QFETCH(QStringList, tracks);
    QFETCH(QString, audio);
    QFETCH(QString, interface);
    QFETCH(int, index);
    QList<EngineTrack> list;
    for (const QString &text : tracks) {
        // Splitting keeps empty parts, so " forced" gives an empty first word, a track without a
        // language, followed by its mark.
        const QStringList words = text.split(' ');
        EngineTrack track;
        track.kind = EngineTrack::Subtitle;
        track.language = words.first();
        track.forced = words.contains("forced");
        track.is_default = words.contains("default");
        track.image = words.contains("image");
        list.append(track);
    }
    QCOMPARE(SubtitleChoice::automatic_subtitle_track(list, audio, language_from_name(interface)),
             index);
}

void TestSubtitleChoice::automatic_audio_track() {
    QList<EngineTrack> tracks(3);
    QCOMPARE(SubtitleChoice::automatic_audio_track({}), -1);
    // Without any flag the first audio track is taken, where the subtitle rule gives -1.
    QCOMPARE(SubtitleChoice::automatic_audio_track(tracks), 0);
    // The flag is put on the last track, so that taking the first one would fail.
    tracks[2].is_default = true;
    QCOMPARE(SubtitleChoice::automatic_audio_track(tracks), 2);
}

NUVRA_TEST_MAIN(TestSubtitleChoice)
#include "tst_subtitle_choice.moc"
