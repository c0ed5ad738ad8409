// The About box: its picture with the fallbacks and scaling, its fixed texts and its look.

#include "test_support.h"

#include "i18n/translation_manager.h"
#include "player/media_player.h"

#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

// Saves a solid blue picture; QImage takes the format from the extension, so the ".png" names used
// here give PNG files. QVERIFY leaves only this helper when the save fails, so the calling test
// runs on.
void write_image(const QString &path, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(path));
}

// Runs `action` with the working folder set to `folder`.
template <typename Action> void in_folder(const QString &folder, Action action) {
    // The working folder belongs to the whole process, so it is put back before later code
    // resolves relative paths.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    action();
    QDir::setCurrent(previous);
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init() { nuvra::test::home().wipe(); }

    void picture_fits_the_icon_square_data();
    void picture_fits_the_icon_square();
    void fixed_texts_and_theme();
    void show_about_runs_modally();
};

void TestAbout::picture_fits_the_icon_square_data() {
    QTest::addColumn<QSize>("beside_executable");
    QTest::addColumn<QSize>("in_working_folder");
    QTest::addColumn<QSize>("shown");
    // A default QSize is -1 by -1 and so not valid; the rows use it for "no file here" and "no
    // picture shown".
    const QSize none;
    // The longer side is brought to 256 and the ratio kept: 512x256 is halved to 256x128.
    QTest::newRow("wide image shrinks") << QSize(512, 256) << none << QSize(256, 128);
    QTest::newRow("small image grows") << QSize(64, 64) << none << QSize(256, 256);
    // The two files have different shapes so that the result tells which was used: 100x50 grows
    // 2.56 times to 256x128, while 64x64 would have given 256x256.
    QTest::newRow("beside the executable first")
        << QSize(100, 50) << QSize(64, 64) << QSize(256, 128);
    QTest::newRow("working folder as fallback") << none << QSize(128, 256) << QSize(128, 256);
    QTest::newRow("missing in both") << none << none << none;
}

void TestAbout::picture_fits_the_icon_square() {
    QFETCH(QSize, beside_executable);
    QFETCH(QSize, in_working_folder);
    QFETCH(QSize, shown);
    QTemporaryDir base, working;
    if (beside_executable.isValid())
        write_image(QDir(base.path()).filePath("icon.png"), beside_executable);
    if (in_working_folder.isValid())
        write_image(QDir(working.path()).filePath("icon.png"), in_working_folder);

    MediaPlayer window(QString(), base.path());
    std::unique_ptr<QMessageBox> box;
    // Only building the box happens inside the working folder; its picture is examined after the
    // old folder is back.
    in_folder(working.path(), [&] { box = window.create_about_box(); });

    if (shown.isValid()) {
        QCOMPARE(box->iconPixmap().size(), shown);
    } else {
        // No picture at all, not a stock icon.
        QVERIFY(box->iconPixmap().isNull());
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
    }
}

void TestAbout::fixed_texts_and_theme() {
    MediaPlayer window;
    // Set before the box is built, with no update of the rest of the window: the box has to pick
    // up the language at creation.
    window.language = "Arabic";
    std::unique_ptr<QMessageBox> box = window.create_about_box();
    QCOMPARE(box->windowTitle(), window.translation_manager->get_string("Arabic", "about_title"));
    QCOMPARE(box->textFormat(), Qt::RichText);
    // The names stay; the words are the language's own.
    for (const char *part : {"Nuvra Media Player", "Nuvra Team", "#e2e8f0"})
        QVERIFY2(box->text().contains(QString::fromUtf8(part)), part);
    const auto arabic = [&](const char *key) {
        return window.translation_manager->get_string("Arabic", key);
    };
    for (const QString &part : {arabic("about_version").arg(NUVRA_VERSION),
                                arabic("about_developed_by"), arabic("about_rights")})
        QVERIFY2(box->text().contains(part), qPrintable(part));
    // Catches an English phrase left in the text beside its translation.
    QVERIFY(!box->text().contains("Developed by"));
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->standardButton(box->defaultButton()), QMessageBox::Ok);
    QCOMPARE(box->size(), QSize(500, 400));
    QVERIFY(box->styleSheet().contains("#1a202c"));

    // The theme changes while the first box still exists, and the colours are looked for in a
    // newly built one; assigning it to the pointer deletes the first.
    window.apply_theme("Light");
    box = window.create_about_box();
    QVERIFY(box->text().contains("#2c3e50"));
    QVERIFY(!box->text().contains("#e2e8f0"));
    QVERIFY(box->styleSheet().contains("stop:0 #ffffff, stop:1 #f8f9fa"));
}

void TestAbout::show_about_runs_modally() {
    MediaPlayer window;
    // Created before the call below, because the count, title and text are read only once
    // show_about() has returned.
    nuvra::test::ModalWatcher box;
    window.show_about();
    QCOMPARE(box.count(), 1);
    QCOMPARE(box.title(), window.translation_manager->get_string("English", "about_title"));
    QVERIFY(box.text().contains("Version " NUVRA_VERSION));
}

NUVRA_TEST_MAIN(TestAbout)
#include "tst_about.moc"
