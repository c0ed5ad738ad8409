// Extension lists, file-dialog filters, file sizes and the media-information record.

#include "test_support.h"

#include "media/media_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Checks the helpers that describe media files: size texts, extension and filter lists, the
// information record of one path, and the test for special files. The record's size field has the
// same form as the text from format_file_size, and a failure replaces the details with an error
// text. Tests that need files build them in a temporary folder of their own. The decimal-comma
// test changes the locale and environment of the whole process, so it has to put both back for the
// tests after it.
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
        // 1048575 / 1024 is 1023.999, which rounds to 1024.00: the unit is chosen before rounding,
        // so the text does not move up to 1.00 MB.
        QTest::newRow("just under a mebibyte") << MiB - 1 << "1024.00 KB";
        QTest::newRow("700 MiB") << 700 * MiB << "700.00 MB";
        // GB is the last unit, so 2^41 / 2^30 is written as 2048.00 GB.
        QTest::newRow("terabytes stay in GB") << 2 * TiB << "2048.00 GB";
        // 1152 / 1024 is exactly 1.125 in binary, a true tie between 1.12 and 1.13; the even last
        // digit wins.
        QTest::newRow("tie goes to even") << qint64(1024 * 1.125) << "1.12 KB";
    }
    void formats_file_sizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(MediaUtils::format_file_size(bytes), text);
    }

    // A system number format with a decimal comma ("1,50") leaves the sizes written with a point.
    void file_sizes_ignore_a_decimal_comma() {
        // The German locale is compiled into a private folder, so the test needs no locale
        // installed on the machine, only the definitions of the locales package.
        QTemporaryDir locales;
        const int built = QProcess::execute(
            "localedef", {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
        // localedef can return non-zero for mere warnings and still write the locale, so the test
        // is skipped only when the output is missing too.
        if (built != 0 && !QFileInfo::exists(locales.filePath("de_DE.UTF-8")))
            QSKIP("localedef cannot build de_DE.UTF-8 here");
        // glibc looks for locales in LOCPATH, so it must be set before setlocale asks for the new
        // one.
        qputenv("LOCPATH", QFile::encodeName(locales.path()));
        QVERIFY(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.2f", 1.5);
        const QString system_form = QString::fromLatin1(printed);
        const QString size = MediaUtils::format_file_size(1536);
        const QString tie = MediaUtils::format_file_size(1152);
        // Everything is measured first and compared only after the reset: a failing QCOMPARE
        // returns at once and would leave the German locale on for later tests.
        std::setlocale(LC_NUMERIC, "C");
        qunsetenv("LOCPATH");
        QCOMPARE(system_form, QString("1,50")); // the locale really writes a comma
        QCOMPARE(size, QString("1.50 KB"));
        QCOMPARE(tie, QString("1.12 KB"));
    }

    void lists_and_filters() {
        const auto formats = MediaUtils::get_supported_formats();
        QCOMPARE(formats.value("audio").size(), 27);
        QCOMPARE(formats.value("video").size(), 40);
        // m4v is listed twice, and the 40 above includes both.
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
        // 27 audio and 40 video patterns, repeats included, make 67; subtitle extensions are not
        // part of this filter.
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
        // The extension is lower-cased although name and path keep the file's own spelling.
        QCOMPARE(info.value("extension"), QString(".mp4"));
        QCOMPARE(info.value("duration"), QString("Unknown"));
        QVERIFY(!info.contains("error"));

        QVERIFY(QFile::remove(path));
        const auto gone = MediaUtils::get_media_info(path);
        // On failure the record holds nothing but these two keys; the name still comes from the
        // path.
        QCOMPARE(gone.keys(), QStringList({"error", "name"}));
        QCOMPARE(gone.value("name"), QString("Clip.MP4"));

        const auto bare = MediaUtils::get_media_info(dir.filePath("README"));
        QVERIFY(bare.contains("error"));
    }

    // A size that cannot be read carries the system's own reason; a folder's size can be read.
    void unreadable_sizes_give_the_system_reason_data() {
        QTest::addColumn<QString>("relative_path");
        QTest::addColumn<int>("error_number");
        QTest::newRow("missing") << "gone.mkv" << ENOENT;
        QTest::newRow("below a file") << "clip.mp4/inner.mp4" << ENOTDIR;
        // 304 characters exceed the 255 bytes that common Linux file systems allow for one name.
        QTest::newRow("name too long") << QString(300, 'x') + ".mp4" << ENAMETOOLONG;
        QTest::newRow("folder") << "folder.mp4" << 0;
    }
    void unreadable_sizes_give_the_system_reason() {
        QFETCH(QString, relative_path);
        QFETCH(int, error_number);
        QTemporaryDir dir;
        QVERIFY(nuvra::test::write_file(dir.filePath("clip.mp4"), "x"));
        QVERIFY(QDir(dir.path()).mkdir("folder.mp4"));
        const auto info = MediaUtils::get_media_info(dir.filePath(relative_path));
        if (error_number == 0) {
            QVERIFY(!info.contains("error"));
            QCOMPARE(info.value("extension"), QString(".mp4"));
            // A folder's own size depends on the file system, so only the unit is checked.
            QVERIFY(info.value("size").endsWith(" B") || info.value("size").endsWith(" KB"));
        } else {
            QCOMPARE(info.value("error"), QString::fromLocal8Bit(std::strerror(error_number)));
            QCOMPARE(info.size(), 2);
        }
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
        // Leading dots belong to the name, so the second dot starts no extension.
        QTest::newRow("only leading dots") << "..a"
                                           << "";
        QTest::newRow("trailing dot") << "a."
                                      << "";
    }
    void extension_edge_cases() {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QTemporaryDir dir;
        QFile file(QDir(dir.path()).filePath(name));
        // The file must exist: a record with an error has no extension field, and the rows
        // expecting an empty text would pass without testing anything.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(MediaUtils::get_media_info(file.fileName()).value("extension"), extension);
    }

    // Only regular files and folders are opened; a pipe or a device could be waited on for ever.
    void special_files() {
        QTemporaryDir dir;
        const QString file = dir.filePath("film.mkv");
        QVERIFY(nuvra::test::write_file(file, "x"));
        nuvra::test::NamedPipe pipe(dir.filePath("pipe.mkv"));
        QVERIFY(pipe.made());
        QVERIFY(QFile::link(pipe.path(), dir.filePath("link-to-pipe.mkv")));
        QVERIFY(QFile::link(file, dir.filePath("link-to-film.mkv")));

        QVERIFY(MediaUtils::is_special_file(pipe.path()));
        // Links are judged by what they lead to: this one is special, the link to the film below
        // is not.
        QVERIFY(MediaUtils::is_special_file(dir.filePath("link-to-pipe.mkv")));
        QVERIFY(MediaUtils::is_special_file("/dev/null"));
        QVERIFY(!MediaUtils::is_special_file(file));
        QVERIFY(!MediaUtils::is_special_file(dir.filePath("link-to-film.mkv")));
        QVERIFY(!MediaUtils::is_special_file(dir.path()));
        // A missing path and a null one are not special either, so false does not mean that the
        // path can be opened.
        QVERIFY(!MediaUtils::is_special_file(dir.filePath("missing.mkv")));
        QVERIFY(!MediaUtils::is_special_file(QString()));
        // No reader on the pipe shows that the checks did not open it.
        QCOMPARE(pipe.readers(), 0);
    }
};

NUVRA_TEST_MAIN(TestMediaUtils)
#include "tst_media_utils.moc"
