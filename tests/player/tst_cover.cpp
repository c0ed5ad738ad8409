// The cover and the tags of an audio media: the cover in the video area with the title and the
// artist under it, the window title, and what the desktop's media controls (MPRIS, read with the
// real "playerctl" client over a private session bus) say. Runs on each engine.

#include "test_support.h"

#include "media/cover_art.h"
#include "player/media_player.h"
#include "widgets/cover_view.h"
#include "widgets/video_view.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QUrl>
#include <QVideoWidget>

using nuvra::test::data_file;
using nuvra::test::playerctl;

namespace {

QString bus_address;

bool near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(QColor colour) {
    return colour.name();
}

} // namespace

class TestCover : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void cover_and_tags_of_each_format_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QColor>("colour"); // of the front cover the fixture script made
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("album");
        QTest::addColumn<bool>("beside"); // the cover is the picture beside the file
        // FLAC: the back cover (black) comes first in the file, the front cover second.
        QTest::newRow("FLAC PICTURE") << "music/tagged.flac" << QColor("#d02030") << "Red Song"
                                      << "Flac Artist"
                                      << "Flac Album" << false;
        QTest::newRow("ID3 APIC") << "music/tagged.mp3" << QColor("#20c040") << "Grüne Lieder"
                                  << "Mp3 Artist"
                                  << "Mp3 Album" << false;
        QTest::newRow("MP4 covr") << "music/tagged.m4a" << QColor("#2040d0") << "Blue Song"
                                  << "M4a Artist"
                                  << "M4a Album" << false;
        QTest::newRow("Vorbis METADATA_BLOCK_PICTURE")
            << "music/tagged.ogg" << QColor("#e0c020") << "Yellow Song"
            << "Ogg Artist"
            << "Ogg Album" << false;
        // No tags, nothing embedded; cover.jpg is preferred to front.png (black) beside it.
        QTest::newRow("cover.jpg beside") << "music/beside/untagged.ogg" << QColor("#c020c0")
                                          << "untagged.ogg" << QString() << QString() << true;
    }

    void cover_and_tags_of_each_format() {
        QFETCH(QString, file);
        QFETCH(QColor, colour);
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, album);
        QFETCH(bool, beside);
        if (qgetenv("NUVRA_ENGINE") == "qt" && file.endsWith(".flac"))
            QSKIP("Qt Multimedia gives a file's first picture only, here the back cover");

        MediaPlayer window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.mpris_service);
        window.session().set_repeat(
            !window.session().repeat()); // the short file plays on while it is looked at
        window.session().open(data_file(file));

        CoverView *view = window.cover_view();
        QVERIFY(view);
        QTRY_VERIFY(view->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!view->cover().isNull(), 10000);
        if (!title.isEmpty() && !beside)
            QTRY_COMPARE(view->title(), title);
        QCOMPARE(view->geometry(), window.video_widget->rect());

        // The middle of the video area is the cover's colour, its corner the theme's background.
        const QImage area = window.video_widget->grab().toImage();
        const QColor middle = area.pixelColor(area.width() / 2, area.height() / 3);
        QVERIFY2(near(middle, colour), qPrintable(describe(middle)));
        QVERIFY2(near(area.pixelColor(2, 2), QColor("#1a202c"), 4),
                 qPrintable(describe(area.pixelColor(2, 2))));
        // The cover fills the height left by the text, centred.
        const QRect drawn = view->cover_rect();
        QVERIFY(view->shows_text());
        QVERIFY(drawn.height() > area.height() / 2);
        QVERIFY(std::abs(drawn.center().x() - area.width() / 2) <= 1);

        const QString heading = artist.isEmpty() ? title : artist + " - " + title;
        QCOMPARE(window.windowTitle(), heading + " - Nuvra Media Player");
        QCOMPARE(view->artist(), artist);

        if (bus_address.isEmpty() || QStandardPaths::findExecutable("playerctl").isEmpty())
            QSKIP("no private session bus or no playerctl: the media controls are not read");
        QTRY_COMPARE(playerctl({"metadata", "xesam:title"}), title);
        QCOMPARE(playerctl({"metadata", "xesam:artist"}), artist);
        QCOMPARE(playerctl({"metadata", "xesam:album"}), album);
        QTRY_VERIFY(!playerctl({"metadata", "mpris:artUrl"}).isEmpty());
        const QUrl art(playerctl({"metadata", "mpris:artUrl"}));
        QVERIFY(art.isLocalFile());
        if (beside) {
            QCOMPARE(art.toLocalFile(),
                     QFileInfo(data_file("music/beside/cover.jpg")).absoluteFilePath());
        } else {
            // A copy of the embedded picture in the cache folder, which a desktop can read.
            QCOMPARE(QFileInfo(art.toLocalFile()).absolutePath(),
                     QDir(nuvra::CoverArt::cache_folder()).absolutePath());
            const QImage copy(art.toLocalFile());
            QVERIFY(!copy.isNull());
            QVERIFY(near(copy.pixelColor(8, 8), colour));
        }
    }

    void small_area_drops_the_text_and_light_theme_recolours() {
        MediaPlayer window;
        window.resize(600, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.session().set_repeat(!window.session().repeat());
        window.session().open(data_file("music/tagged.mp3"));
        CoverView *view = window.cover_view();
        QTRY_VERIFY_WITH_TIMEOUT(!view->cover().isNull(), 10000);
        window.apply_theme("Light");
        QTRY_VERIFY(view->isVisible());
        // A low window: no room for the text, the cover takes the height.
        window.resize(600, window.height() - window.video_widget->height() + 110);
        QTRY_COMPARE(view->height(), window.video_widget->height());
        QVERIFY(!view->shows_text());
        const QImage area = window.video_widget->grab().toImage();
        const QColor low = area.pixelColor(area.width() / 2, area.height() - 20);
        QVERIFY2(near(low, QColor("#20c040")), qPrintable(describe(low)));
        QVERIFY(near(area.pixelColor(2, 2), QColor("#e9ecef"), 4));
    }

    void film_hides_the_cover_view() {
        MediaPlayer window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.session().open(data_file("music/tagged.flac"));
        QTRY_VERIFY(window.cover_view()->isVisible());
        window.session().open(data_file("clip.webm"));
        QTRY_VERIFY(window.session().engine()->has_video());
        QVERIFY(!window.cover_view()->isVisible());
        QCOMPARE(window.windowTitle(), QString("clip.webm - Nuvra Media Player"));
    }
};

NUVRA_TEST_MAIN_ON_PRIVATE_BUS(TestCover, bus_address)

#include "tst_cover.moc"
