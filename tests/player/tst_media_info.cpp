// The media-information box: its texts in the user's language, and what the engine knows of a
// playing file on each engine.

#include "test_support.h"

#include "fake_engine.h"

#include "i18n/translation_manager.h"
#include "player/media_player.h"
#include "storage/app_settings.h"

#include <QDir>
#include <QFile>

class TestMediaInfo : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    // A file the engine has not opened: what the file system tells, and an unknown duration.
    // English and Arabic keep the texts they had; French has its own now.
    void box_texts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("with_media");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        const QStringList english = {"Media Information:", "",
                                     "Name: Clip.MP4",     "Path: %1",
                                     "Size: 1.50 KB",      "Extension: .mp4",
                                     "Duration: Unknown",  ""};
        const QStringList arabic = {"معلومات الوسائط:",  "",
                                    "الاسم: Clip.MP4",   "المسار: %1",
                                    "الحجم: 1.50 KB",    "الامتداد: .mp4",
                                    "المدة: غير معروفة", ""};
        const QStringList french = {"Informations sur le média :",
                                    "",
                                    "Nom : Clip.MP4",
                                    "Chemin : %1",
                                    "Taille : 1.50 KB",
                                    "Extension : .mp4",
                                    "Durée : Inconnue",
                                    ""};
        QTest::newRow("English") << "English" << true << "Media Information" << english;
        QTest::newRow("French") << "French" << true << "Informations sur le média" << french;
        QTest::newRow("Arabic") << "Arabic" << true << "معلومات الوسائط" << arabic;
        QTest::newRow("no media") << "English" << false << "Information"
                                  << QStringList{"No active media file"};
        QTest::newRow("no media, Arabic")
            << "Arabic" << false << "معلومات" << QStringList{"لا يوجد ملف وسائط نشط"};
        QTest::newRow("no media, Hindi")
            << "Hindi" << false << "जानकारी" << QStringList{"कोई सक्रिय मीडिया फ़ाइल नहीं"};
    }
    void box_texts() {
        QFETCH(QString, language);
        QFETCH(bool, with_media);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("Clip.MP4");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1536, '\0'));
        file.close();

        MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
        window.language = language;
        if (with_media)
            window.session().open(path);
        nuvra::test::ModalWatcher box;
        window.show_media_info();
        QVERIFY(box.wait());
        QCOMPARE(box.title(), title);
        if (with_media) {
            const QString indent(12, ' ');
            QCOMPARE(box.text(), "\n" + indent + lines.join("\n" + indent).arg(path));
        } else {
            QCOMPARE(box.text(), lines.first());
        }
    }

    void unreadable_file_says_so() {
        MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
        window.session().open("/no/such/folder/gone.mkv");
        nuvra::test::ModalWatcher box;
        window.show_media_info();
        QVERIFY(box.wait());
        QVERIFY(box.text().contains("Name: gone.mkv"));
        QVERIFY(box.text().contains("The file could not be read: "));
        QVERIFY(!box.text().contains("Size:"));
    }

    // In a right-to-left window a path, a size and an extension read left to right inside the
    // Arabic line, not with the path's slash and the size's unit thrown to the other end.
    void values_read_left_to_right_in_arabic() {
        AppSettings().save_setting("language", "Arabic");
        MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
        QCOMPARE(window.layoutDirection(), Qt::RightToLeft);
        window.session().open(nuvra::test::data_file("tone.ogg"));
        nuvra::test::ModalWatcher box;
        window.show_media_info();
        QVERIFY(box.wait());
        const QString isolated = QChar(0x2066) + window.session().current() + QChar(0x2069);
        QVERIFY2(box.text().contains("المسار: " + isolated), qPrintable(box.text()));
        QVERIFY(
            box.text().contains("الحجم: " + QString(QChar(0x2066)) + "5.40 KB" + QChar(0x2069)));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // A playing film, on each engine this build has: the duration the seek bar shows, the
    // picture's and the sound's figures and the file's tags. The reference values are ffprobe's
    // (scripts/make-media-info-fixtures.sh): 61.529 s, h264 48x32 at 30000/1001 fps, aac 8000 Hz
    // mono, and 97735 bytes over 61.529 s, 12707 bit/s. Where an engine does not tell a figure its
    // line is left out, but what it shows must be right. Stream bit rates: 3677 and 6011 bit/s.
    void playing_film_data() {
        QTest::addColumn<QString>("engine");
        for (const QString &engine : nuvra::available_media_engines())
            QTest::newRow(qPrintable(engine)) << engine;
    }
    void playing_film() {
        QFETCH(QString, engine);
        qputenv("NUVRA_ENGINE", engine.toUtf8());
        MediaPlayer window;
        qunsetenv("NUVRA_ENGINE");
        QCOMPARE(window.session().engine()->name(), engine);
        window.show();
        window.session().open(nuvra::test::data_file("media_info.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->duration() > 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window.duration_label->text(), QString("01:01"), 5000);
        // The streams' tags reach GStreamer's collection a moment after the duration.
        QTest::qWait(300);

        nuvra::test::ModalWatcher box;
        window.show_media_info();
        QVERIFY(box.wait());
        QStringList lines = box.text().split('\n');
        for (QString &line : lines)
            line = line.trimmed();

        const QStringList required = {"Duration: 01:01", "Bit rate: 13 kb/s", "Video codec: h264",
                                      "Audio codec: aac"};
        for (const QString &line : required)
            QVERIFY2(lines.contains(line), qPrintable(line + " in:\n" + lines.join('\n')));
        // Every figure the engine gives is the file's.
        const QStringList allowed = {"Resolution: 48 \u00D7 32", "Frame rate: 29.97 fps",
                                     "Sample rate: 8000 Hz",     "Channels: 1",
                                     "Title: Night Train",       "Artist: Nuvra Tests",
                                     "Album: Fixtures",          "Video bit rate: 4 kb/s",
                                     "Audio bit rate: 6 kb/s"};
        for (const QString &line : lines) {
            const QString caption = line.section(':', 0, 0) + ':';
            for (const QString &expected : allowed) {
                if (expected.startsWith(caption))
                    QCOMPARE(line, expected);
            }
        }
        if (engine == "gstreamer") {
            // GStreamer tells all of it.
            for (const QString &line : allowed.mid(0, 7))
                QVERIFY2(lines.contains(line), qPrintable(line + " in:\n" + lines.join('\n')));
        }
    }
};

NUVRA_TEST_MAIN(TestMediaInfo)
#include "tst_media_info.moc"
