// The subtitle band of the main window: finding a subtitle file beside the media, the worker that
// feeds the band, the band's three states and its style.

#include "test_support.h"

#include "player/media_player.h"
#include "storage/app_settings.h"
#include "storage/settings_keys.h"
#include "subtitles/subtitle_choice.h"
#include "subtitles/subtitle_worker.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextDocument>

using nuvra::test::data_file;

namespace {

// Succeeds only when the file opens and takes all the bytes; write() returns -1 on failure, which
// never equals a size. The file closes as the function returns, so the caller can hand the path on
// at once. The folder must exist already, since open() creates none.
bool write_file(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The band as the three-state table has it: 0 no subtitles, 1 shown, 2 hidden by the user.
int band_state(const MediaPlayer &window) {
    // A result of -1 means that the flags and the container disagree, so a comparison with 0, 1 or
    // 2 fails. isHidden() is asked rather than isVisible() because it tells what was set on the
    // container itself, and so also works in tests that never show the window.
    if (!window.has_subtitles) {
        return window.subtitle_container->isHidden() ? 0 : -1;
    }
    if (window.subtitles_manually_hidden)
        return window.subtitle_container->isHidden() ? 2 : -1;
    return window.subtitle_container->isHidden() ? -1 : 1;
}

// The band's text as plain text, its line breaks as LF.
QString shown_text(const MediaPlayer &window) {
    // The qualified name reaches the helper that takes a label; unqualified, the name would find
    // this function itself.
    return nuvra::test::shown_text(window.subtitle_label);
}

// The action of a menu whose text is `text`, or null.
QAction *find_action(const QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions()) {
        // The comparison is exact, case included, so callers pass the text just as the menu holds
        // it.
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

bool worker_loaded(const MediaPlayer &window) {
    // The wait lets events run and looks at the pointer afresh on each round, so it also holds
    // while a worker is being replaced. A file without cues would use up the ten seconds and give
    // false, so this suits only files that have some.
    return QTest::qWaitFor(
        [&] { return window.subtitle_worker && !window.subtitle_worker->subtitles()->isEmpty(); },
        10000);
}

// The "name: value" pairs of a one-rule style sheet, in order.
QStringList style_properties(const QString &sheet) {
    // The body runs from the first opening brace to the last closing one. For example, "QLabel {
    // color: #FFEE00; padding: 8px; }" gives "color: #FFEE00" and "padding: 8px"; the blank piece
    // after the last semicolon is dropped.
    const qsizetype open = sheet.indexOf('{');
    const qsizetype close = sheet.lastIndexOf('}');
    QStringList properties;
    // A malformed sheet comes back as a one-item list holding the sheet itself, so the caller's
    // comparison fails with the sheet in its message.
    if (!sheet.trimmed().startsWith("QLabel") || open < 0 || close < open)
        return {"not one QLabel rule: " + sheet};
    for (const QString &part : sheet.mid(open + 1, close - open - 1).split(';')) {
        if (!part.trimmed().isEmpty())
            properties << part.simplified();
    }
    return properties;
}

// Whether every line of the label's text lies inside it, laid out as the label lays it out.
bool cue_fits(const QLabel *label) {
    QTextDocument document;
    document.setDefaultFont(label->font());
    // A QTextDocument has a margin of its own by default, which would add to the height and make a
    // fitting cue look too tall.
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    // Wrapping has to happen at the label's inner width, because the number of lines, and with it
    // the height, depends on it.
    document.setTextWidth(label->contentsRect().width());
    return document.size().height() <= label->contentsRect().height();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// it is named after. Each test builds its own window, so no worker or band state passes from one
// to the next.
class TestSubtitleBand : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each row of a table, so settings
    // saved by one row are wiped before the next.
    void init() { nuvra::test::home().wipe(); }

    void shows_the_subtitle_beside_a_playing_file();
    void detection_data();
    void detection();
    void automatic_subtitles_off_tries_nothing();
    void band_states_and_worker_replacement();
    void style_from_the_settings_data();
    void style_from_the_settings();
    void style_takes_effect_on_the_label();
    void hex_to_rgb_data();
    void hex_to_rgb();
    void close_step_joins_the_worker();
    void markup_is_rendered();
    void band_fits_the_cue_data();
    void band_fits_the_cue();
    void band_refits_to_the_window_data();
    void band_refits_to_the_window();
    void hostile_cue_is_cut();
    void overlapping_cues_share_the_band();
    void encoding_menu_rereads_the_file();
    void encoding_under_an_embedded_track_reads_no_earlier_file();
};

void TestSubtitleBand::shows_the_subtitle_beside_a_playing_file() {
    // Declared before the window, so it is destroyed after it: the folder is still there while the
    // window shuts down.
    QTemporaryDir dir;
    const QString media = dir.filePath("Clip.webm");
    QVERIFY(QFile::copy(data_file("clip.webm"), media));
    // The cue starts at zero and lasts ten seconds, so the first position reports already fall
    // inside it. Its lines end in CRLF, which must not show up in the text.
    QVERIFY(write_file(dir.filePath("Clip.srt"),
                       "1\r\n00:00:00,000 --> 00:00:10,000\r\nHello from the band\r\n"));

    MediaPlayer window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.session().open(media);
    QCOMPARE(window.subtitle_choice->loaded_file(), dir.filePath("Clip.srt"));
    QCOMPARE(band_state(window), 1);
    // Unlike isHidden(), this also needs the window itself to be on screen.
    QVERIFY(window.subtitle_container->isVisible());
    QVERIFY(window.subtitle_worker);
    // The engine's position reports bring the cue into the band while the clip plays.
    QTRY_COMPARE_WITH_TIMEOUT(shown_text(window), QString("Hello from the band"), 10000);
    // The band takes its height from the video area instead of covering it.
    QCOMPARE(window.video_container->geometry().bottom() + 1,
             window.subtitle_container->geometry().top());

    // Another media file without subtitles: the worker goes, the band hides.
    QPointer<SubtitleWorker> first = window.subtitle_worker.get();
    window.session().open(data_file("tone.ogg"));
    // A QPointer turns null when its object is destroyed. No events run between open() and this
    // check, so the worker has to be gone by the time open() returns.
    QVERIFY(first.isNull());
    QVERIFY(!window.subtitle_worker);
    QCOMPARE(band_state(window), 0);
    QVERIFY(window.subtitle_choice->loaded_file().isEmpty()); // it belonged to the film before
}

void TestSubtitleBand::detection_data() {
    QTest::addColumn<QString>("media");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("loaded"); // empty: nothing is loaded

    // The losing file is listed, and so written, first: order of creation cannot produce the
    // expected result.
    QTest::newRow("srt before vtt")
        << "Movie.mkv" << QStringList{"Movie.vtt", "Movie.srt"} << "Movie.srt";
    // With srt and vtt absent, ass wins over the six other extensions.
    QTest::newRow("order of the rest")
        << "Movie.mkv" << QStringList{"Movie.xml", "Movie.ttml", "Movie.txt", "Movie.smi",
                                      "Movie.ssa", "Movie.sub",  "Movie.ass"}
        << "Movie.ass";
    QTest::newRow("ttml before xml")
        << "Movie.mkv" << QStringList{"Movie.xml", "Movie.ttml"} << "Movie.ttml";
    QTest::newRow("xml alone, read as TTML")
        << "Movie.mkv" << QStringList{"Movie.xml"} << "Movie.xml";
    QTest::newRow("language-named file in English")
        << "Movie.mkv" << QStringList{"Movie.en.srt"} << "Movie.en.srt";
    // The name decides before the extension: srt would beat vtt, but an exact Movie.vtt still goes
    // before Movie.en.srt.
    QTest::newRow("exact name before a language-named file")
        << "Movie.mkv" << QStringList{"Movie.en.srt", "Movie.vtt"} << "Movie.vtt";
    QTest::newRow("other names not tried")
        << "Movie.mkv" << QStringList{"Movie.mkv.srt", "movie2.srt", "Other.srt"} << "";
    // Movie.2020.mkv leaves the base name Movie.2020, so Movie.srt does not match although its
    // extension ranks higher.
    QTest::newRow("only the last extension goes")
        << "Movie.2020.mkv" << QStringList{"Movie.srt", "Movie.2020.txt"} << "Movie.2020.txt";
    QTest::newRow("name without a dot") << "Movie" << QStringList{"Movie.smi"} << "Movie.smi";
    QTest::newRow("subfolders not searched") << "Movie.mkv" << QStringList{"subs/Movie.srt"} << "";
}

void TestSubtitleBand::detection() {
    QFETCH(QString, media);
    QFETCH(QStringList, present);
    QFETCH(QString, loaded);

    QTemporaryDir dir;
    for (const QString &name : present) {
        // The row with subs/Movie.srt needs its folder made first, because write_file() makes
        // none. For a plain name the folder exists already and mkpath() just succeeds.
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path()));
        // Names ending in xml or ttml get an empty TTML root, the others one and the same timed
        // cue whatever their extension; the rows are about which name is picked, not about the
        // cues.
        const bool xml = name.endsWith(".xml") || name.endsWith(".ttml");
        QVERIFY(write_file(dir.filePath(name), xml ? "<tt xmlns=\"http://www.w3.org/ns/ttml\"/>"
                                                   : "00:00:01,000 --> 00:00:02,000\nText\n"));
    }
    MediaPlayer window;
    // The media file is never created: detection works from its path alone.
    window.auto_detect_subtitles(dir.filePath(media));
    if (loaded.isEmpty()) {
        QVERIFY(window.subtitle_choice->loaded_file().isEmpty());
        QVERIFY(!window.subtitle_worker);
        QCOMPARE(band_state(window), 0);
    } else if (loaded.endsWith(".ass")) {
        // An ASS script is drawn over the video, not put into the band.
        QCOMPARE(window.subtitle_choice->loaded_file(), dir.filePath(loaded));
        // band_state() cannot be used for a script: has_subtitles is set while the container is
        // hidden, and without the user's flag that combination gives -1. The two parts are checked
        // one by one instead.
        QVERIFY(!window.subtitle_worker);
        QVERIFY(window.has_subtitles && window.subtitle_container->isHidden());
    } else {
        QCOMPARE(window.subtitle_choice->loaded_file(), dir.filePath(loaded));
        QVERIFY(window.subtitle_worker);
        QCOMPARE(window.subtitle_worker->subtitle_file(), dir.filePath(loaded));
        QCOMPARE(band_state(window), 1);
    }
}

void TestSubtitleBand::automatic_subtitles_off_tries_nothing() {
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("Movie.srt"), "00:00:01,000 --> 00:00:02,000\nText\n"));
    MediaPlayer window;
    // Read from the store at each detection, not from a copy taken at start.
    AppSettings().save_setting(settings_keys::auto_subtitles, false);
    window.auto_detect_subtitles(dir.filePath("Movie.mkv"));
    QVERIFY(!window.subtitle_worker);
    // Movie.srt does lie beside the media path, so state 0 here comes from the setting.
    QCOMPARE(band_state(window), 0);

    AppSettings().save_setting(settings_keys::auto_subtitles, true);
    // The same window and path now find the file, which proves that the earlier miss was not
    // caused by the file or its name.
    window.auto_detect_subtitles(dir.filePath("Movie.mkv"));
    QCOMPARE(band_state(window), 1);
}

void TestSubtitleBand::overlapping_cues_share_the_band() {
    QTemporaryDir dir;
    const QString media = dir.filePath("Clip.webm");
    QVERIFY(QFile::copy(data_file("clip.webm"), media));
    // Two speakers: "First speaker" from 0 to 8 s, "Second speaker" from 1 to 9 s.
    QVERIFY(QFile::copy(data_file("ass/overlap.srt"), dir.filePath("Clip.srt")));

    MediaPlayer window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.session().open(media);
    // Both cues are on between 1 and 8 s, and the text matches only in that stretch: before it the
    // first speaker stands alone, after it the second. The cue that started first comes on top.
    QTRY_COMPARE_WITH_TIMEOUT(shown_text(window), QString("First speaker\nSecond speaker"), 15000);
    // Both lines are in the band, none cut off.
    QVERIFY(cue_fits(window.subtitle_label));
}

void TestSubtitleBand::band_states_and_worker_replacement() {
    QTemporaryDir dir;
    const QString first_file = dir.filePath("first.srt");
    const QString second_file = dir.filePath("second.vtt");
    // Both files have their cue from 1 to 2 s, so the same position, 1500 ms, later tells which
    // file the band is fed from.
    QVERIFY(write_file(first_file, "00:00:01,000 --> 00:00:02,000\nFirst\n"));
    QVERIFY(write_file(second_file, "WEBVTT\n\n00:01.000 --> 00:02.000\nSecond\n"));

    MediaPlayer window;
    QCOMPARE(band_state(window), 0);
    window.toggle_subtitles_visibility(); // nothing to show
    QCOMPARE(band_state(window), 0);
    // A toggle without subtitles must leave the user's flag alone, not just the container.
    QVERIFY(!window.subtitles_manually_hidden);

    window.load_subtitle_file(first_file);
    // The band shows as soon as the file is loaded, before its cues are known; the wait comes
    // after this check for that reason.
    QCOMPARE(band_state(window), 1);
    QVERIFY(worker_loaded(window));
    // Positions are in milliseconds: 1500 lies inside the cue from 1000 to 2000, and 2500 lies
    // past its end. The call sets the text directly, so no media has to play.
    window.update_subtitle_position(1500);
    QCOMPARE(shown_text(window), QString("First"));
    window.update_subtitle_position(2500); // a gap empties the band but keeps it shown
    QCOMPARE(shown_text(window), QString());
    QCOMPARE(band_state(window), 1);
    // Puts "First" back into the band, so that the empty text checked after the second load shows
    // that loading cleared it.
    window.update_subtitle_position(1500);

    // The View menu's item follows the band.
    QAction *item = window.toggle_subtitles_action;
    QVERIFY(item && item->isCheckable());
    QVERIFY(item->isChecked());
    window.toggle_subtitles_visibility();
    QCOMPARE(band_state(window), 2);
    QVERIFY(!item->isChecked());
    window.toggle_subtitles_visibility();
    QCOMPARE(band_state(window), 1);
    QVERIFY(item->isChecked());
    // The third toggle leaves the band hidden on purpose: the next load starts from state 2 and
    // must lead back to state 1.
    window.toggle_subtitles_visibility();
    QCOMPARE(band_state(window), 2);

    // Loading another file while hidden: the old worker is joined and dropped, the band empties
    // and shows again, and the new cues come at the next position report inside one.
    QPointer<SubtitleWorker> first_worker = window.subtitle_worker.get();
    window.load_subtitle_file(second_file);
    QVERIFY(first_worker.isNull());
    QVERIFY(item->isChecked());
    QCOMPARE(window.subtitle_choice->loaded_file(), second_file);
    QCOMPARE(shown_text(window), QString());
    QCOMPARE(band_state(window), 1);
    // The new cues come from a new worker, so the wait is needed again before a position is
    // reported.
    QVERIFY(worker_loaded(window));
    window.update_subtitle_position(1500);
    QCOMPARE(shown_text(window), QString("Second"));

    // A file that yields no cues still shows the (empty) band.
    const QString empty_file = dir.filePath("empty.xml");
    // The paragraph has times, but the root is not a TTML one, so no cue comes of it.
    // worker_loaded() cannot be used here, since it waits for a cue.
    QVERIFY(write_file(empty_file, "<notes><p begin=\"1s\" end=\"2s\">plain XML</p></notes>"));
    window.load_subtitle_file(empty_file);
    QCOMPARE(band_state(window), 1);
    QVERIFY(window.subtitle_worker);
    window.update_subtitle_position(1500);
    QCOMPARE(shown_text(window), QString());
}

void TestSubtitleBand::style_from_the_settings_data() {
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("font_style");
    QTest::addColumn<QString>("background");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<QString>("expected_weight");
    QTest::addColumn<QString>("expected_style");
    QTest::addColumn<QString>("expected_background");

    // The alpha values fit 255 * percent / 100 cut to a whole number: 90 gives 229.5 and so 229,
    // 25 gives 63.75 and so 63. Full opacity is the exception, with 254 instead of 255.
    QTest::newRow("full opacity is 254") << "Bold"
                                         << "Normal"
                                         << "#000000" << 100 << "bold"
                                         << "normal"
                                         << "rgba(0, 0, 0, 254)";
    QTest::newRow("90 percent") << "Normal"
                                << "Normal"
                                << "#1E90FF" << 90 << "normal"
                                << "normal"
                                << "rgba(30, 144, 255, 229)";
    // A weight other than "Bold" comes out as normal.
    QTest::newRow("50 percent") << "Light"
                                << "Italic"
                                << "#ffffff" << 50 << "normal"
                                << "italic"
                                << "rgba(255, 255, 255, 127)";
    // The weight is matched with its case, so "bold" in lower case gives normal, while the style
    // is simply put into lower case.
    QTest::newRow("25 percent") << "bold"
                                << "Oblique"
                                << "#102030" << 25 << "normal"
                                << "oblique"
                                << "rgba(16, 32, 48, 63)";
    // Three digits are not expanded to six: "#FFF" gives black, as in the table for hex_to_rgb(),
    // and the opacity still applies.
    QTest::newRow("10 percent, short colour is black") << "Bold"
                                                       << "Normal"
                                                       << "#FFF" << 10 << "bold"
                                                       << "normal"
                                                       << "rgba(0, 0, 0, 25)";
}

void TestSubtitleBand::style_from_the_settings() {
    QFETCH(QString, weight);
    QFETCH(QString, font_style);
    QFETCH(QString, background);
    QFETCH(int, opacity);
    QFETCH(QString, expected_weight);
    QFETCH(QString, expected_style);
    QFETCH(QString, expected_background);

    MediaPlayer window;
    AppSettings().save_setting(settings_keys::subtitle_font_family, QString("DejaVu Sans"));
    AppSettings().save_setting(settings_keys::subtitle_font_style, font_style);
    AppSettings().save_setting(settings_keys::subtitle_font_weight, weight);
    AppSettings().save_setting(settings_keys::subtitle_font_size, 26);
    AppSettings().save_setting(settings_keys::subtitle_text_color, QString("#FFEE00"));
    AppSettings().save_setting(settings_keys::subtitle_bg_color, background);
    AppSettings().save_setting(settings_keys::subtitle_bg_opacity, opacity);
    // The settings were saved after the window was built, so this call has to read them from the
    // store again.
    window.apply_subtitle_settings();

    // The lists are compared item by item, so the order of the properties counts as well as their
    // values. Equal minimum and maximum heights hold the label at 70 px.
    const QStringList expected = {"color: #FFEE00",
                                  "font-family: \"DejaVu Sans\"",
                                  "font-size: 26px",
                                  "font-style: " + expected_style,
                                  "font-weight: " + expected_weight,
                                  "padding: 8px",
                                  "background-color: " + expected_background,
                                  "margin: 0px",
                                  "max-height: 70px",
                                  "min-height: 70px",
                                  "border-radius: 0px"};
    QCOMPARE(style_properties(window.subtitle_label->styleSheet()), expected);
}

void TestSubtitleBand::style_takes_effect_on_the_label() {
    MediaPlayer window;
    AppSettings().save_setting(settings_keys::subtitle_font_family, QString("DejaVu Sans"));
    AppSettings().save_setting(settings_keys::subtitle_font_weight, QString("Bold"));
    AppSettings().save_setting(settings_keys::subtitle_font_size, 31);
    AppSettings().save_setting(settings_keys::subtitle_text_color, QString("#FF0000"));
    window.apply_subtitle_settings();
    // Qt applies a style sheet's font and palette when a widget is polished, normally just before
    // it is first shown. This window is never shown, so the label is polished by hand before its
    // font and colour are read.
    window.subtitle_label->ensurePolished();
    QCOMPARE(window.subtitle_label->font().pixelSize(), 31);
    QCOMPARE(window.subtitle_label->font().weight(), QFont::Bold);
    QCOMPARE(window.subtitle_label->palette().color(QPalette::WindowText), QColor("#FF0000"));
}

void TestSubtitleBand::hex_to_rgb_data() {
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("expected");

    // The pairs are read as red, green and blue: 1E is 30, 90 is 144 and FF is 255. The next row
    // gives the same in lower case.
    QTest::newRow("upper case") << "#1E90FF"
                                << "30, 144, 255";
    QTest::newRow("lower case") << "#1e90ff"
                                << "30, 144, 255";
    QTest::newRow("no hash") << "1E90FF"
                             << "30, 144, 255";
    // All the leading hashes are dropped, not just one, which leaves 000102.
    QTest::newRow("several hashes") << "##000102"
                                    << "0, 1, 2";
    // Input that is not six hexadecimal digits gives black as a whole; no part of it is used.
    QTest::newRow("three digits") << "#FFF"
                                  << "0, 0, 0";
    QTest::newRow("seven digits") << "#1E90FF0"
                                  << "0, 0, 0";
    QTest::newRow("not hexadecimal") << "#GG0000"
                                     << "0, 0, 0";
    // A number parser such as QString::toInt() takes a sign, and would read "-f" as -15. The
    // digits themselves have to be checked for this row to give black.
    QTest::newRow("sign in a pair") << "#-f0000"
                                    << "0, 0, 0";
    // The same goes for a space: toInt() skips leading white space and would read " f" as 15.
    QTest::newRow("space in a pair") << "# f0000"
                                     << "0, 0, 0";
    QTest::newRow("empty") << ""
                           << "0, 0, 0";
}

void TestSubtitleBand::hex_to_rgb() {
    QFETCH(QString, colour);
    QFETCH(QString, expected);
    QCOMPARE(MediaPlayer::hex_to_rgb(colour), expected);
}

void TestSubtitleBand::close_step_joins_the_worker() {
    QTemporaryDir dir;
    QVERIFY(write_file(dir.filePath("movie.srt"), "00:00:01,000 --> 00:00:02,000\nText\n"));
    MediaPlayer window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.load_subtitle_file(dir.filePath("movie.srt"));
    QVERIFY(worker_loaded(window));
    QPointer<SubtitleWorker> worker = window.subtitle_worker.get();
    // The thread goes on running after it has read the cues. Destroying a QThread that still runs
    // aborts the program, so closing has to end the thread and wait for it first.
    QVERIFY(worker->isRunning());

    window.close();
    // Checked straight after close(), while the window object still exists: the closing step does
    // this work, not the window's destructor.
    QVERIFY(worker.isNull());
    QVERIFY(!window.subtitle_worker);
}

void TestSubtitleBand::markup_is_rendered() {
    MediaPlayer window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // No file is loaded here, so the container is shown by hand and the cue is passed in directly.
    window.subtitle_container->show();
    // The first line has no tag: Qt's own guess would have shown the tags as text.
    window.update_subtitle_display(
        "Plain {\\an8}first\n<i>second</i> & <font color=\"red\">third</font>");
    QCOMPARE(window.subtitle_label->textFormat(), Qt::RichText);
    // The italic tag passes through, while the colour name is rewritten as its hexadecimal value.
    QVERIFY(window.subtitle_label->text().contains("<i>second</i>"));
    QVERIFY(window.subtitle_label->text().contains("<font color=\"#ff0000\">third</font>"));
    // The position code in braces is dropped, the bare ampersand survives as text, and the line
    // break remains a break.
    QCOMPARE(shown_text(window), QString("Plain first\nsecond & third"));
    // A screen reader gets the words, not the markup.
    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(window.subtitle_label);
    QVERIFY(label);
    const QString spoken = label->text(QAccessible::Name);
    QVERIFY2(spoken.contains("second & third") && !spoken.contains('<'), qPrintable(spoken));
}

void TestSubtitleBand::band_fits_the_cue_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("grows");
    QTest::addColumn<bool>("shrinks_font");
    // The usual 70 px hold two lines. A third line makes the label grow, and with six lines
    // growing is not enough, so the font gets smaller too.
    QTest::newRow("one line") << 1 << false << false;
    QTest::newRow("two lines") << 2 << false << false;
    QTest::newRow("three lines") << 3 << true << false;
    QTest::newRow("six lines") << 6 << true << true;
}

void TestSubtitleBand::band_fits_the_cue() {
    QFETCH(int, lines);
    QFETCH(bool, grows);
    QFETCH(bool, shrinks_font);
    MediaPlayer window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.subtitle_container->show();
    // Lets the layout give the shown container its width before the cue is fitted to it.
    QApplication::processEvents();
    QStringList cue;
    for (int i = 1; i <= lines; ++i)
        cue << QStringLiteral("Line number %1").arg(i);
    window.update_subtitle_display(cue.join('\n'));
    QApplication::processEvents();

    QLabel *label = window.subtitle_label;
    QCOMPARE(label->height() > 70, grows);
    if (!grows)
        QCOMPARE(label->height(), 70);
    // The container is 10 px taller than its label at any height: 80 px for the usual 70.
    QCOMPARE(window.subtitle_container->height(), label->height() + 10);
    // The smaller size is written into the cue's markup, not into the label's font, so the text
    // tells whether it was used.
    QCOMPARE(label->text().contains("font-size:"), shrinks_font);
    QCOMPARE(shown_text(window), cue.join('\n'));
    const QImage shot = label->grab().toImage();
    // The grabbed image counts device pixels and the label's size does not; at a ratio of 2 the
    // image is twice as wide and twice as high.
    QCOMPARE(shot.size(), label->size() * shot.devicePixelRatio());

    // Every line is inside the label: the text laid out as the label does fits its contents.
    QTextDocument document;
    // The same measurement as in cue_fits(), written out so that a failure can print both heights.
    // A reduced font size needs no extra step, as it is part of the HTML.
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    document.setTextWidth(label->contentsRect().width());
    QVERIFY2(document.size().height() <= label->contentsRect().height(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(document.size().height())
                            .arg(label->contentsRect().height())));

    // After the cue the band is back to its usual size.
    window.update_subtitle_display(QString());
    // No events are processed after the empty text, so the height must be reset within the call
    // itself.
    QCOMPARE(label->height(), 70);
    QCOMPARE(window.subtitle_container->height(), 80);
}

void TestSubtitleBand::band_refits_to_the_window_data() {
    QTest::addColumn<bool>("fullscreen");
    QTest::newRow("window resized") << false;
    QTest::newRow("fullscreen entered and left") << true;
}

// The cue on show is fitted again as soon as the band's width changes, not at the next cue.
void TestSubtitleBand::band_refits_to_the_window() {
    QFETCH(bool, fullscreen);
    MediaPlayer window;
    // Narrow enough to leave room for a clearly wider band later in the test.
    window.resize(560, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.has_subtitles = true; // as a loaded subtitle file leaves it: fullscreen keeps the band
    window.subtitle_container->show();
    QApplication::processEvents();
    QLabel *label = window.subtitle_label;
    // Kept as the measure for the cue's length and for the width expected at the end.
    const int narrow_width = label->contentsRect().width();

    // A little more than two lines of the narrow band: it grows there, and fits a wider one.
    QString cue;
    const QFontMetrics metrics(label->font());
    // The cue ends just above 2.1 narrow widths, so it needs at least three lines there. With a
    // width of 500 it is longer than 1050; a band wider than 650, as awaited below, holds that in
    // two lines. Multiplying before dividing keeps the fraction in whole-number arithmetic.
    while (metrics.horizontalAdvance(cue) < narrow_width * 21 / 10)
        cue += QStringLiteral("word ");
    cue = cue.trimmed();
    window.update_subtitle_display(cue);
    QVERIFY(label->height() > 70);
    QVERIFY(cue_fits(label));

    if (fullscreen)
        window.enter_fullscreen();
    else
        window.resize(1200, 600);
    // The new size reaches the label through events, so the checks after a resize or a fullscreen
    // change retry. The width is awaited first; the height depends on it.
    QTRY_VERIFY(label->contentsRect().width() > narrow_width * 13 / 10);
    // No new cue is sent in between: the change of width alone has to bring the label back to 70
    // px.
    QTRY_COMPARE(label->height(), 70);
    QVERIFY(cue_fits(label));
    QCOMPARE(window.subtitle_container->height(), 80);

    if (fullscreen)
        window.exit_fullscreen();
    else
        window.resize(560, 600);
    // The way back must restore the exact width, and with it the taller band.
    QTRY_COMPARE(label->contentsRect().width(), narrow_width);
    QTRY_VERIFY(label->height() > 70);
    QVERIFY(cue_fits(label));
    QCOMPARE(window.subtitle_container->height(), label->height() + 10);
    // Wrapping is a matter of layout and adds no line breaks, so the text is still the cue as it
    // was given.
    QCOMPARE(shown_text(window), cue);
}

void TestSubtitleBand::hostile_cue_is_cut() {
    MediaPlayer window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.subtitle_container->show();
    // One 30 MB line: only the start is laid out, and the band ends it with an ellipsis.
    window.update_subtitle_display(QString(30'000'000, QLatin1Char('w')));
    // The limit covers the markup too, so the label never receives the long text.
    QVERIFY(window.subtitle_label->text().size() < 10000);
    QVERIFY(shown_text(window).endsWith(QChar(0x2026)));
    QVERIFY(!window.subtitle_label->grab().isNull());
}

void TestSubtitleBand::encoding_menu_rereads_the_file() {
    QTemporaryDir dir;
    const QString greek = QStringLiteral("Καλημέρα σας");
    QStringEncoder encoder("windows-1253");
    // Which encodings QStringEncoder knows by name depends on how Qt was built, so this is checked
    // before the file is written with it.
    QVERIFY(encoder.isValid());
    const QString path = dir.filePath("greek.srt");
    // The time line is plain ASCII, which has the same bytes in windows-1253; just the cue's text
    // depends on the encoding.
    QVERIFY(write_file(path, "00:00:01,000 --> 00:00:02,000\n" + encoder.encode(greek) + "\n"));

    MediaPlayer window;
    window.load_subtitle_file(path);
    QVERIFY(worker_loaded(window));
    QMenu *menu = nullptr;
    for (QAction *action : window.view_menu->actions()) {
        if (action->menu() && action->text() == "Subtitle encoding")
            menu = action->menu();
    }
    QVERIFY(menu);
    QVERIFY(find_action(menu, "Auto")->isChecked());
    QAction *windows_1253 = find_action(menu, "windows-1253");
    QVERIFY(windows_1253);

    window.toggle_subtitles_visibility(); // hidden by the user: re-reading keeps it so
    QPointer<SubtitleWorker> detected = window.subtitle_worker.get();
    windows_1253->trigger();
    // A choice of encoding replaces the worker rather than changing it, and the old one is gone
    // when trigger() returns.
    QVERIFY(detected.isNull());
    QVERIFY(worker_loaded(window));
    // The text is compared in the worker's cue list because the band is hidden and no position has
    // been reported.
    QCOMPARE(window.subtitle_worker->subtitles()->first().text, greek);
    // Loading another file would show the band again; re-reading the same one keeps the user's
    // choice.
    QCOMPARE(band_state(window), 2);
    QVERIFY(window.subtitle_choice->encoding() == "windows-1253");

    // The menus built from now on show the choice; the next media file goes back to Auto.
    window.update_ui_language();
    // The submenu is looked up again because the language update builds the menus anew, and the
    // pointers found earlier belong to the old ones.
    for (QAction *action : window.view_menu->actions()) {
        if (action->menu() && action->text() == "Subtitle encoding")
            menu = action->menu();
    }
    QVERIFY(find_action(menu, "windows-1253")->isChecked());
    window.session().open(data_file("tone.ogg"));
    QVERIFY(window.subtitle_choice->encoding().isEmpty());
    // The menu built before shows it too, without being opened again.
    QVERIFY(find_action(menu, "Auto")->isChecked());
    QVERIFY(!find_action(menu, "windows-1253")->isChecked());
}

void TestSubtitleBand::encoding_under_an_embedded_track_reads_no_earlier_file() {
    QTemporaryDir dir;
    const QString media = dir.filePath("Clip.webm");
    QVERIFY(QFile::copy(data_file("clip.webm"), media));
    QVERIFY(
        write_file(dir.filePath("Clip.srt"), "1\n00:00:00,000 --> 00:00:10,000\nEarlier film\n"));
    MediaPlayer window;
    // The first film loads Clip.srt, which gives the window an earlier file that it could wrongly
    // return to.
    window.session().open(media);
    QVERIFY(window.subtitle_worker);

    // The next film shows an embedded track; an encoding chosen now has no file to read.
    window.session().open(data_file("tracks.mkv"));
    QVERIFY(window.subtitle_choice->loaded_file().isEmpty());
    // The engine reports its tracks some time after open(), so the choice of track 0 has to wait
    // until both are listed.
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->subtitle_tracks().size() == 2, 10000);
    window.choose_subtitle(nuvra::SubtitleChoice::track_choice(0));
    window.set_subtitle_encoding("windows-1253");
    // If the path of Clip.srt had been kept, setting an encoding would start a worker on it, and
    // the earlier film's cue could reach the band.
    QVERIFY(!window.subtitle_worker);
    // Setting the encoding must not move the choice away from the embedded track, and the band
    // stays shown for it without a worker.
    QCOMPARE(window.subtitle_choice->active(), nuvra::SubtitleChoice::track_choice(0));
    QCOMPARE(band_state(window), 1);
    QVERIFY(shown_text(window) != QString("Earlier film"));
}

NUVRA_TEST_MAIN(TestSubtitleBand)
#include "tst_subtitle_band.moc"
