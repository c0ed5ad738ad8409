// The media-information box in English and Arabic.

#include "test_support.h"

#include "player/media_player.h"

#include <QDir>
#include <QFile>

// Checks the title and text of the box that show_media_info opens: per language, with and without
// a current file, and for a path that cannot be read. The box is modal, so each test sets up a
// ModalWatcher before the call and reads the title and text from it afterwards.
class TestMediaInfo : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void box_texts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("with_media");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        // The name keeps its capitals while the extension is shown in lower case. The empty first
        // and last parts matter too, as they become lines of indent only.
        const QStringList english = {"Media Information:", "",
                                     "Name: Clip.MP4",     "Path: %1",
                                     "Size: 1.50 KB",      "Extension: .mp4",
                                     "Duration: Unknown",  ""};
        const QStringList arabic = {"معلومات الوسائط:", "",
                                    "الاسم: Clip.MP4",  "المسار: %1",
                                    "الحجم: 1.50 KB",   "الامتداد: .mp4",
                                    "المدة: Unknown",   ""};
        QTest::newRow("English") << "English" << true << "Media Information" << english;
        QTest::newRow("French uses English") << "French" << true << "Media Information" << english;
        QTest::newRow("Arabic") << "Arabic" << true << "معلومات الوسائط" << arabic;
        QTest::newRow("no media") << "English" << false << "Information"
                                  << QStringList{"No active media file"};
        QTest::newRow("no media, Arabic")
            << "Arabic" << false << "معلومات" << QStringList{"لا يوجد ملف وسائط نشط"};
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
        // 1536 bytes are 1.5 times 1024, hence "1.50 KB". Closing the file flushes them to disk
        // before the box reads the size.
        file.write(QByteArray(1536, '\0'));
        file.close();

        MediaPlayer window;
        window.language = language;
        if (with_media)
            window.current_media = path;
        nuvra::test::ModalWatcher box;
        window.show_media_info();
        QVERIFY(box.wait());
        QCOMPARE(box.title(), title);
        if (with_media) {
            const QString indent(12, ' ');
            // Each line, the first included, follows a newline and twelve spaces. The path
            // replaces %1 after joining, so one list serves whatever temporary folder is used.
            QCOMPARE(box.text(), "\n" + indent + lines.join("\n" + indent).arg(path));
        } else {
            QCOMPARE(box.text(), lines.first());
        }
    }

    void unreadable_file_says_so() {
        MediaPlayer window;
        window.current_media = "/no/such/folder/gone.mkv";
        nuvra::test::ModalWatcher box;
        window.show_media_info();
        QVERIFY(box.wait());
        // The name comes from the path alone, so it is shown even without a file; the size line
        // gives way to the error.
        QVERIFY(box.text().contains("Name: gone.mkv"));
        QVERIFY(box.text().contains("The file could not be read: "));
        QVERIFY(!box.text().contains("Size:"));
    }
};

NUVRA_TEST_MAIN(TestMediaInfo)
#include "tst_media_info.moc"
