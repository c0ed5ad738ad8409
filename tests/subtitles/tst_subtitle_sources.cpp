// Finding subtitle files beside a film, by exact name and by language tag, and the rule for which
// one starts by itself.

#include "subtitles/subtitle_sources.h"

#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Checks how subtitle files are paired with a film: reading a language from a name tag, finding
// the files beside a film, finding the film from a subtitle file, choosing the one that starts by
// itself, and naming languages and tracks for display. Qt Test runs a slot ending in _data first
// and then its partner once per row, where QFETCH reads the columns by name and type, so both
// halves must agree on them. The searches work on real files in a temporary folder made anew for
// each run, so rows share no state. The default choice and the display names are checked on values
// built in memory.
class TestSubtitleSources : public QObject {
    Q_OBJECT

private slots:
    void language_tags_data();
    void language_tags();
    void sidecars_found_and_named();
    void sidecar_search_skips_special_files_and_stops_at_a_cap();
    void loose_names_data();
    void loose_names();
    void media_of_a_subtitle_file_data();
    void media_of_a_subtitle_file();
    void default_choice_data();
    void default_choice();
    void display_names();
};

// A row that expects AnyLanguage says the tag must be turned down: that value stands for "no
// language", and the search still keeps a file whose tag gives it.
void TestSubtitleSources::language_tags_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QLocale::Language>("language");
    QTest::newRow("ISO 639-1") << "en" << QLocale::English;
    QTest::newRow("ISO 639-2/T") << "fra" << QLocale::French;
    QTest::newRow("ISO 639-2/B") << "fre" << QLocale::French;
    QTest::newRow("upper case") << "ARA" << QLocale::Arabic;
    QTest::newRow("English name") << "English" << QLocale::English;
    QTest::newRow("name, lower case") << "german" << QLocale::German;
    QTest::newRow("region") << "pt-BR" << QLocale::Portuguese;
    QTest::newRow("script, underscore") << "zh_Hans" << QLocale::Chinese;
    QTest::newRow("undetermined") << "und" << QLocale::AnyLanguage;
    // The flag word must not be taken for a language. In "forced.en" it sets the forced mark, and
    // the language comes from the other tag.
    QTest::newRow("not a language") << "forced" << QLocale::AnyLanguage;
    // In "Film.2020.srt" the year sits where a tag would, so a number has to come out as no
    // language.
    QTest::newRow("film year") << "2020" << QLocale::AnyLanguage;
    QTest::newRow("empty") << "" << QLocale::AnyLanguage;
}

void TestSubtitleSources::language_tags() {
    QFETCH(QString, tag);
    QFETCH(QLocale::Language, language);
    QCOMPARE(language_from_tag(tag), language);
}

void TestSubtitleSources::sidecars_found_and_named() {
    QTemporaryDir dir;
    // The square brackets matter: used as a wildcard pattern, "[2020]" would match a single
    // character and the film's own files would be missed. The list is also not in the expected
    // order, so the search has to sort.
    const QStringList present = {"Film [2020].en.srt",
                                 "Film [2020].vtt",
                                 "Film [2020].srt",
                                 "Film [2020].eng.srt",
                                 "Film [2020].English.srt",
                                 "Film [2020].pt-BR.vtt",
                                 "Film [2020].forced.en.srt",
                                 "Film [2020].a.b.c.srt",
                                 "Film [2020].en.mkv",
                                 "Film [2020]..srt",
                                 "Other.en.srt",
                                 "Film [2020].mkv"};
    for (const QString &name : present)
        QVERIFY(
            nuvra::test::write_file(dir.filePath(name), "1\n00:00:01,000 --> 00:00:02,000\nx\n"));

    const QList<SidecarSubtitle> found = find_sidecar_subtitles(dir.filePath("Film [2020].mkv"));
    QStringList names;
    // Each result becomes one string, so a single comparison covers order, language and the forced
    // mark. A file without a language tag shows as "Default", Qt's name for AnyLanguage.
    for (const SidecarSubtitle &file : found)
        names << QFileInfo(file.path).fileName() + "|" + QLocale::languageToString(file.language) +
                     (file.forced ? "|forced" : "");
    // The exact-name file first (.srt before .vtt), then the tagged files in name order; three
    // tags, an empty tag, a media extension and other names are not subtitle files of this film.
    QCOMPARE(names, QStringList({"Film [2020].srt|Default", "Film [2020].English.srt|English",
                                 "Film [2020].en.srt|English", "Film [2020].eng.srt|English",
                                 "Film [2020].forced.en.srt|English|forced",
                                 "Film [2020].pt-BR.vtt|Portuguese"}));
    // Reading the first and the fifth entry is possible because the comparison above has already
    // left the test if the list were shorter.
    QVERIFY(found.first().exact_name());
    // The tags keep their order and the dot between them, without the dots that join them to the
    // film's name and the extension.
    QCOMPARE(found[4].tags, QString("forced.en"));

    // A folder that does not exist gives an empty list, the same answer as a folder without
    // subtitle files.
    QVERIFY(find_sidecar_subtitles(dir.filePath("missing/Film.mkv")).isEmpty());
}

// Two limits of the search in one folder: named pipes with fitting names must be passed over
// without being opened, since opening a pipe to read can block until a writer appears, and the
// number of tagged files returned is bounded.
void TestSubtitleSources::sidecar_search_skips_special_files_and_stops_at_a_cap() {
    QTemporaryDir dir;
    nuvra::test::NamedPipe exact(dir.filePath("Film.srt"));
    nuvra::test::NamedPipe tagged(dir.filePath("Film.de.srt"));
    // Without both pipes in place the checks below would pass without testing anything.
    QVERIFY(exact.made() && tagged.made());
    QVERIFY(nuvra::test::write_file(dir.filePath("Film.vtt"), "WEBVTT\n"));
    // The names run from "Film.t000.srt" to "Film.t299.srt", padded to three digits. Their tags
    // name no language and the files are empty, yet they count as subtitle files, which gives 300
    // candidates for a limit of 256.
    for (int i = 0; i < 300; ++i)
        QVERIFY(nuvra::test::write_file(
            dir.filePath(QString("Film.t%1.srt").arg(i, 3, 10, QChar('0'))), ""));
    const QList<SidecarSubtitle> found = find_sidecar_subtitles(dir.filePath("Film.mkv"));
    // The pipes are not subtitle files: the exact-name file is the next extension's.
    QCOMPARE(QFileInfo(found.first().path).fileName(), QString("Film.vtt"));
    // The exact-name file is counted apart from the 256 tagged ones: 257 results, with 44 of the
    // 300 tagged files left out.
    QCOMPARE(found.size(), 1 + 256);
    // In name order "de" comes before "t000", so the limit would not be what keeps this pipe out
    // of the list.
    for (const SidecarSubtitle &file : found)
        QVERIFY2(!file.path.endsWith(".de.srt"), qPrintable(file.path));
    QCOMPARE(exact.readers() + tagged.readers(), 0);
}

// A loose match is one whose name equals the film's once letter case is ignored and space, dot,
// underscore and hyphen count as the same separator. The third column lists just the loose
// results, while the last is chosen from everything found, so the two can name different files.
void TestSubtitleSources::loose_names_data() {
    QTest::addColumn<QString>("media");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("loose"); // found as loose, in this order ("name|language")
    QTest::addColumn<QString>("starts");    // the file that starts by itself; empty for none

    QTest::newRow("letter case") << "Film Night.mkv" << QStringList{"film night.srt"}
                                 << QStringList{"film night.srt|"} << "film night.srt";
    QTest::newRow("separators alike")
        << "Film Night.mkv" << QStringList{"Film_Night.vtt", "FILM.NIGHT.srt", "film-night.ass"}
        << QStringList{"FILM.NIGHT.srt|", "Film_Night.vtt|", "film-night.ass|"} << "FILM.NIGHT.srt";
    // Dots inside the film's name are separators like the others and do not begin a tag; just the
    // last part, ".mkv", is cut off as the extension.
    QTest::newRow("dots in the film's name")
        << "The.Film.2020.mkv" << QStringList{"the film 2020.srt"}
        << QStringList{"the film 2020.srt|"} << "the film 2020.srt";
    // The name itself is identical here. The upper-case extension alone makes the match loose
    // instead of exact.
    QTest::newRow("upper-case extension")
        << "Film.mkv" << QStringList{"Film.SRT"} << QStringList{"Film.SRT|"} << "Film.SRT";
    QTest::newRow("with a language tag")
        << "Film Night.mkv" << QStringList{"film_night.fr.srt", "film_night.en.srt"}
        << QStringList{"film_night.en.srt|English", "film_night.fr.srt|French"}
        << "film_night.en.srt";
    // "Film Night.vtt" is found as well, but as the exact name, so it is absent from the loose
    // column and still starts, although it is the .vtt of the two.
    QTest::newRow("exact name keeps its priority")
        << "Film Night.mkv" << QStringList{"film night.srt", "Film Night.vtt"}
        << QStringList{"film night.srt|"} << "Film Night.vtt";
    // A properly named file in a fitting language goes before a loose file without a tag. English
    // fits because the test asks for Arabic and no Arabic file is there.
    QTest::newRow("language rule keeps its priority")
        << "Film Night.mkv" << QStringList{"film night.srt", "Film Night.en.srt"}
        << QStringList{"film night.srt|"} << "Film Night.en.srt";
    // Each name breaks one rule: a missing separator, an extra letter at the end, two separators
    // for one, an extra letter in front, an extension that is not a subtitle's, and an empty tag.
    QTest::newRow("other names are not alike")
        << "Film Night.mkv"
        << QStringList{"FilmNight.srt",   "Film Nights.srt",    "Film  Night.srt",
                       "xFilm Night.srt", "film night.txt.mkv", "film night..srt"}
        << QStringList{} << "";
}

void TestSubtitleSources::loose_names() {
    QFETCH(QString, media);
    QFETCH(QStringList, present);
    QFETCH(QStringList, loose);
    QFETCH(QString, starts);

    QTemporaryDir dir;
    for (const QString &name : present)
        QVERIFY(
            nuvra::test::write_file(dir.filePath(name), "1\n00:00:01,000 --> 00:00:02,000\nx\n"));
    // The film itself is not created in this test: the search needs its path, not the file.
    const QList<SidecarSubtitle> found = find_sidecar_subtitles(dir.filePath(media));
    QStringList names;
    for (const SidecarSubtitle &file : found) {
        if (file.loose) {
            // Loose and exact exclude each other; a file marked as both would take the exact
            // name's priority.
            QVERIFY(!file.exact_name());
            names << QFileInfo(file.path).fileName() + "|" +
                         (file.language == QLocale::AnyLanguage
                              ? QString()
                              : QLocale::languageToString(file.language));
        }
    }
    QCOMPARE(names, loose);
    // No row has an Arabic file, so the choice has to go past the interface language to English
    // and then to the loose names. The result is an index into the list, negative for none, and
    // has to be tested before it is used.
    const qsizetype chosen = default_sidecar(found, QLocale::Arabic);
    QCOMPARE(chosen < 0 ? QString() : QFileInfo(found[chosen].path).fileName(), starts);
}

void TestSubtitleSources::media_of_a_subtitle_file_data() {
    QTest::addColumn<QString>("subtitle");
    // Names beside it: a trailing "/" makes a folder, a trailing "|" a named pipe.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("media"); // empty: none

    QTest::newRow("same name") << "Film.srt" << QStringList{"Film.mkv", "Other.mp4"} << "Film.mkv";
    QTest::newRow("video before audio")
        << "Film.srt" << QStringList{"Film.mp3", "Film.webm"} << "Film.webm";
    QTest::newRow("language tag") << "Film.en.srt" << QStringList{"Film.mkv"} << "Film.mkv";
    QTest::newRow("forced and language")
        << "Film.forced.pt-BR.vtt" << QStringList{"Film.mkv"} << "Film.mkv";
    // The name is tried whole before tags are taken off: "Film.en" matches "Film.en.mkv", so
    // "Film.mkv" is not reached.
    QTest::newRow("whole name before the tagless one")
        << "Film.en.srt" << QStringList{"Film.mkv", "Film.en.mkv"} << "Film.en.mkv";
    QTest::newRow("upper-case extension") << "Film.srt" << QStringList{"Film.MKV"} << "Film.MKV";
    // The characters * and ? are legal in file names on Unix-like systems but not on Windows, so
    // this row needs a file system that accepts them. They must match as themselves.
    QTest::newRow("wildcard characters")
        << "Film [2020] *?.srt" << QStringList{"Film [2020] *?.mp4"} << "Film [2020] *?.mp4";
    // "lrc" names no language but is still taken off as a tag, and an audio file is accepted when
    // there is no video.
    QTest::newRow("audio alone") << "Song.lrc.srt" << QStringList{"Song.flac"} << "Song.flac";
    QTest::newRow("none") << "Film.srt" << QStringList{"Other.mkv", "Film.txt"} << QString();
    QTest::newRow("a folder is no media") << "Film.srt" << QStringList{"Film.mkv/"} << QString();
    QTest::newRow("a pipe is no media") << "Film.srt" << QStringList{"Film.mkv|"} << QString();
}

void TestSubtitleSources::media_of_a_subtitle_file() {
    QFETCH(QString, subtitle);
    QFETCH(QStringList, present);
    QFETCH(QString, media);
    QTemporaryDir dir;
    // Holds the pipes until the test ends, so they still exist while the search runs.
    std::vector<std::unique_ptr<nuvra::test::NamedPipe>> pipes;
    for (const QString &name : present) {
        // The mark at the end chooses the kind of entry and is cut off before the entry is made:
        // "Film.mkv/" becomes a folder called "Film.mkv".
        if (name.endsWith('/')) {
            QVERIFY(QDir(dir.path()).mkdir(name.chopped(1)));
        } else if (name.endsWith('|')) {
            pipes.push_back(
                std::make_unique<nuvra::test::NamedPipe>(dir.filePath(name.chopped(1))));
            QVERIFY(pipes.back()->made());
        } else {
            QVERIFY(nuvra::test::write_file(dir.filePath(name), "x"));
        }
    }
    QVERIFY(
        nuvra::test::write_file(dir.filePath(subtitle), "1\n00:00:01,000 --> 00:00:02,000\nx\n"));
    const QString found = find_media_for_subtitle(dir.filePath(subtitle));
    // An empty expectation has to stay an empty string; passed through filePath() it would become
    // the path of the folder.
    QCOMPARE(found, media.isEmpty() ? QString() : dir.filePath(media));
}

// The rows fix the order of preference: the exact name, then the interface language, then English,
// then none as -1. Within one language an unforced file goes before a forced one, even when it
// comes later in the list.
void TestSubtitleSources::default_choice_data() {
    QTest::addColumn<QStringList>("files"); // tags per file; "" is the exact-name file
    QTest::addColumn<QString>("ui_language");
    QTest::addColumn<int>("chosen");

    QTest::newRow("exact name wins") << QStringList{"", "ar", "en"} << "Arabic" << 0;
    QTest::newRow("interface language") << QStringList{"en", "fr", "ar"} << "Arabic" << 2;
    QTest::newRow("else English") << QStringList{"fr", "eng", "de"} << "Arabic" << 1;
    QTest::newRow("else none") << QStringList{"fr", "de"} << "Arabic" << -1;
    QTest::newRow("unforced preferred") << QStringList{"forced.en", "en"} << "English" << 1;
    QTest::newRow("forced when alone") << QStringList{"fr", "forced.en"} << "English" << 1;
    QTest::newRow("interface language before English")
        << QStringList{"en", "Spanish"} << "Spanish" << 1;
    QTest::newRow("nothing") << QStringList{} << "English" << -1;
}

void TestSubtitleSources::default_choice() {
    QFETCH(QStringList, files);
    QFETCH(QString, ui_language);
    QFETCH(int, chosen);

    // The list is built by hand and default_sidecar() gets nothing else, so the files need not
    // exist.
    QList<SidecarSubtitle> sidecars;
    for (const QString &tags : files) {
        SidecarSubtitle file;
        file.path = "Film." + (tags.isEmpty() ? QString() : tags + ".") + "srt";
        file.tags = tags;
        // "forced.en" sets the mark and then the language English. The exact-name file has an
        // empty tag string, which splits into no parts here, so it keeps its initial language and
        // mark.
        for (const QString &tag : tags.split('.', Qt::SkipEmptyParts)) {
            if (tag == "forced")
                file.forced = true;
            else
                file.language = language_from_tag(tag);
        }
        sidecars << file;
    }
    QCOMPARE(default_sidecar(sidecars, language_from_name(ui_language)), chosen);
}

void TestSubtitleSources::display_names() {
    // In another interface language the English name; in its own language the native one.
    QCOMPARE(language_display_name(QLocale::French, QLocale::English), QString("French"));
    QCOMPARE(language_display_name(QLocale::Arabic, QLocale::Arabic), QString("العربية"));
    // An unknown language gives an empty text, unlike Qt's own name for it, "Default".
    QCOMPARE(language_display_name(QLocale::AnyLanguage, QLocale::English), QString());
    QCOMPARE(track_display_name(QLocale::French, "Commentaire", QLocale::English),
             QString("French - Commentaire"));
    QCOMPARE(track_display_name(QLocale::AnyLanguage, "Director", QLocale::English),
             QString("Director"));
    // A title of blanks counts as no title; with no language either, nothing is left to show.
    QCOMPARE(track_display_name(QLocale::AnyLanguage, " ", QLocale::English), QString());
}

// The class is declared in a .cpp file, so the meta-object code that Q_OBJECT needs is included
// below, after the class.
NUVRA_TEST_MAIN(TestSubtitleSources)
#include "tst_subtitle_sources.moc"
