// Screenshot files: their names, their folder, and that none is ever overwritten.

#include "test_support.h"

#include "media/frame_screenshot.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

// Checks how a media path, a position in milliseconds and a copy number become a screenshot's file
// name, and how saving uses those names. The naming rows go through file_names without touching
// the disk in the test itself; the two saving tests each work in a temporary folder, which
// QTemporaryDir removes afterwards. Saving answers with a record of ok, path and error, so a
// failure is checked by reading that record.
class TestFrameScreenshot : public QObject {
    Q_OBJECT

private slots:
    void file_names_data();
    void file_names();
    void saves_png_in_a_new_folder_and_never_overwrites();
    void unwritable_folder_is_an_error();
};

void TestFrameScreenshot::file_names_data() {
    QTest::addColumn<QString>("media");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("copy");
    QTest::addColumn<QString>("name");

    QTest::newRow("start") << "/m/Holiday.mp4" << qint64(0) << 1 << "Holiday_00-00-00.000.png";
    // 3723004 ms is 1 * 3600000 + 2 * 60000 + 3 * 1000 + 4, hence 01-02-03.004.
    QTest::newRow("hours, minutes, seconds, milliseconds")
        << "/m/Holiday.mp4" << qint64(3723004) << 1 << "Holiday_01-02-03.004.png";
    QTest::newRow("second copy") << "/m/Holiday.mp4" << qint64(12500) << 2
                                 << "Holiday_00-00-12.500 (2).png";
    QTest::newRow("dots in the name")
        << "/m/My.Film.2024.mkv" << qint64(1000) << 1 << "My.Film.2024_00-00-01.000.png";
    // The name comes from the last part of the URL's path, with %20 decoded; login, host,
    // extension and query stay out of it.
    QTest::newRow("stream") << "https://u:p@cdn.example.com/live/Big%20Show.m3u8?t=1"
                            << qint64(61000) << 1 << "Big Show_00-01-01.000.png";
    // Each of : * ? turns into an underscore, and the one before the time makes the last two.
    QTest::newRow("characters file names cannot hold")
        << "/m/a:b*c?.mp4" << qint64(0) << 1 << "a_b_c__00-00-00.000.png";
    // Hours are padded to two digits but not cut or wrapped at 100.
    QTest::newRow("more than 99 hours")
        << "/m/x.ogg" << qint64(360000000) << 1 << "x_100-00-00.000.png";
}

void TestFrameScreenshot::file_names() {
    QFETCH(QString, media);
    QFETCH(qint64, position);
    QFETCH(int, copy);
    QFETCH(QString, name);
    QCOMPARE(nuvra::screenshot_file_name(media, position, copy), name);
}

void TestFrameScreenshot::saves_png_in_a_new_folder_and_never_overwrites() {
    QTemporaryDir dir;
    // Neither level exists yet, so saving must create both.
    const QString folder = dir.filePath("Pictures/deeper");
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);

    const nuvra::SavedScreenshot first = nuvra::save_screenshot(image, folder, "/m/a.mp4", 5000);
    QVERIFY2(first.ok, qPrintable(first.error));
    QCOMPARE(first.path, QDir(folder).filePath("a_00-00-05.000.png"));
    QImageReader reader(first.path);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), QSize(320, 180));

    // The same moment again, and a third time with the second copy's name already taken.
    const nuvra::SavedScreenshot second = nuvra::save_screenshot(image, folder, "/m/a.mp4", 5000);
    QVERIFY(second.ok);
    QCOMPARE(second.path, QDir(folder).filePath("a_00-00-05.000 (2).png"));
    // A foreign file takes number 3, so the third save has to move on to 4 instead of writing over
    // it.
    QVERIFY(nuvra::test::write_file(QDir(folder).filePath("a_00-00-05.000 (3).png"), "mine"));
    const nuvra::SavedScreenshot third = nuvra::save_screenshot(image, folder, "/m/a.mp4", 5000);
    QCOMPARE(third.path, QDir(folder).filePath("a_00-00-05.000 (4).png"));
    QCOMPARE(nuvra::test::read_file(QDir(folder).filePath("a_00-00-05.000 (3).png")),
             QByteArray("mine"));
    QCOMPARE(QImageReader(first.path).size(), QSize(320, 180));
}

void TestFrameScreenshot::unwritable_folder_is_an_error() {
    QTemporaryDir dir;
    const QString file = dir.filePath("a file");
    QVERIFY(nuvra::test::write_file(file, "x"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A file where the folder should be.
    const nuvra::SavedScreenshot saved = nuvra::save_screenshot(image, file, "/m/a.mp4", 0);
    QVERIFY(!saved.ok);
    QVERIFY(!saved.error.isEmpty());
    QVERIFY(!nuvra::save_screenshot(QImage(), dir.path(), "/m/a.mp4", 0).ok);
    // Neither the refused folder nor the null image may leave a new file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a file"});
}

NUVRA_TEST_MAIN(TestFrameScreenshot)
#include "tst_frame_screenshot.moc"
