// Extension lists, file-dialog filters, file sizes and the media-information record.

#include "test_support.h"

#include "media/media_utils.h"

#include <QDir>
#include <QFile>

class TestMediaUtils : public QObject {
    Q_OBJECT

private slots:
    void formats_file_sizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        const qint64 KiB = 1024, MiB = KiB * KiB, TiB = MiB * MiB;
        QTest::newRow("nothing") << qint64(0) << "0 B";
        QTest::newRow("one byte") << qint64(1) << "1.00 B";
        QTest::newRow("just under a kibibyte") << KiB - 1 << "1023.00 B";
        QTest::newRow("one kibibyte") << KiB << "1.00 KB";
        QTest::newRow("one and a half") << KiB + 512 << "1.50 KB";
        QTest::newRow("just under a mebibyte") << MiB - 1 << "1024.00 KB";
        QTest::newRow("700 MiB") << 700 * MiB << "700.00 MB";
        QTest::newRow("terabytes stay in GB") << 2 * TiB << "2048.00 GB";
        QTest::newRow("tie goes to even") << qint64(1024 * 1.125) << "1.12 KB";
    }
    void formats_file_sizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(MediaUtils::format_file_size(bytes), text);
    }

    void lists_and_filters() {
        const auto formats = MediaUtils::get_supported_formats();
        QCOMPARE(formats.value("audio").size(), 27);
        QCOMPARE(formats.value("video").size(), 40);
        QCOMPARE(formats.value("video").count("m4v"), 2);
        QCOMPARE(formats.value("subtitles"),
                 QStringList({"srt", "vtt", "ass", "sub", "ssa", "smi", "txt", "ttml", "xml"}));

        const auto filters = MediaUtils::get_file_filters();
        QVERIFY(filters.value("audio").startsWith("Audio Files (*.mp3 *.wav *.flac"));
        QVERIFY(filters.value("audio").endsWith("*.s3m *.it)"));
        QVERIFY(filters.value("video").startsWith("Video Files (*.mp4 *.mkv"));
        QCOMPARE(filters.value("all_files"), QString("All Files (*.*)"));
        const QString all = filters.value("all_media");
        QVERIFY(all.startsWith("All Media Files (*.mp3 "));
        QVERIFY(all.endsWith(" *.mpv)"));
        QCOMPARE(all.count("*."), 67);
        QCOMPARE(all.count("*.m4v "), 2);
        QVERIFY(all.contains("*.it *.mp4"));
    }

    void media_info_record() {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("Clip.MP4");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1536, 'x'));
        file.close();

        const auto info = MediaUtils::get_media_info(path);
        QCOMPARE(info.value("name"), QString("Clip.MP4"));
        QCOMPARE(info.value("path"), path);
        QCOMPARE(info.value("size"), QString("1.50 KB"));
        QCOMPARE(info.value("extension"), QString(".mp4"));
        QCOMPARE(info.value("duration"), QString("Unknown"));
        QVERIFY(!info.contains("error"));

        QVERIFY(QFile::remove(path));
        const auto gone = MediaUtils::get_media_info(path);
        QCOMPARE(gone.keys(), QStringList({"error", "name"}));
        QCOMPARE(gone.value("name"), QString("Clip.MP4"));

        const auto bare = MediaUtils::get_media_info(dir.filePath("README"));
        QVERIFY(bare.contains("error"));
    }

    void extension_edge_cases_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("none") << "README"
                              << "";
        QTest::newRow("last of several") << "movie.part1.MKV"
                                         << ".mkv";
        QTest::newRow("hidden file without extension") << ".hidden"
                                                       << "";
        QTest::newRow("hidden file with extension") << ".clip.webm"
                                                    << ".webm";
    }
    void extension_edge_cases() {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QTemporaryDir dir;
        QFile file(QDir(dir.path()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(MediaUtils::get_media_info(file.fileName()).value("extension"), extension);
    }
};

NUVRA_TEST_MAIN(TestMediaUtils)
#include "tst_media_utils.moc"
