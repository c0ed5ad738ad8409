// The subtitle dialog: the file in use, and choosing a file by hand.

#include "test_support.h"

#include "dialogs/subtitle_dialog.h"
#include "i18n/translation_manager.h"
#include "player/media_player.h"
#include "subtitles/subtitle_choice.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace {

// Answers the file dialog that the next action opens: chooses `path`, or cancels when it is
// empty. Records the dialog's title and filters.
struct FileDialogAnswer {
    // The zero timer cannot fire until an event loop runs, so an answer is made just before the
    // click and acts inside the file dialog's own loop. The lambda holds `this`, so the object has
    // to outlive that loop.
    explicit FileDialogAnswer(const QString &path) {
        QTimer::singleShot(0, [this, path] {
            // Polls, since the dialog may not be the active modal widget yet when the timer fires.
            // A failure returns from the lambda only, and `title` then stays empty.
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // Read before the dialog is closed below, while the pointer is sure to be good.
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(path);
                // accept() is protected in QFileDialog but public in QDialog, hence the cast; the
                // call is virtual.
                static_cast<QDialog *>(dialog)->accept(); // runs the file dialog's own accept
            }
        });
    }
    QString title;
    QStringList filters;
};

} // namespace

class TestSubtitleDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, so files left by one test do not reach the
    // next.
    void init() { nuvra::test::home().wipe(); }

    void builds_its_widgets();
    void choosing_a_file_loads_it_and_shows_its_name();
    void cancelling_changes_nothing();
};

void TestSubtitleDialog::builds_its_widgets() {
    MediaPlayer window;
    const auto owned_dialog = window.create_subtitle_dialog();
    SubtitleDialog &dialog = *owned_dialog;
    const TranslationManager &texts = *window.translation_manager;
    QCOMPARE(dialog.windowTitle(), texts.get_string("English", "subtitle_management"));
    // Its default size, which the English content fits; it can be made larger.
    QCOMPARE(dialog.size(), QSize(380, 320));
    // A fixed size would make the maximum equal to 380 x 320.
    QVERIFY(dialog.maximumWidth() > 380 && dialog.maximumHeight() > 320);
    QCOMPARE(dialog.open_subtitle_btn->text(), texts.get_string("English", "open_subtitle_file"));
    QCOMPARE(dialog.open_subtitle_btn->height(), 35);
    QVERIFY(dialog.subtitle_display->isReadOnly());
    QCOMPARE(dialog.subtitle_display->maximumHeight(), 80);
    // Nothing loaded yet in this run.
    QVERIFY(dialog.subtitle_display->toPlainText().isEmpty());
    QCOMPARE(dialog.styleSheet(), ModernDialog::dark_style_sheet());

    // The window's operation runs one modally.
    nuvra::test::ModalWatcher box;
    // The watcher has to exist before this call, which returns only once the modal dialog has
    // closed.
    window.open_subtitle_dialog();
    QCOMPARE(box.count(), 1);
    QCOMPARE(box.title(), texts.get_string("English", "subtitle_management"));
}

void TestSubtitleDialog::choosing_a_file_loads_it_and_shows_its_name() {
    QTemporaryDir folder;
    const QString subtitle = QDir(folder.path()).filePath("Movie.srt");
    QFile file(subtitle);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n");
    // Flushes the buffered cue to disk before the player reads the file.
    file.close();

    MediaPlayer window;
    const auto owned_dialog = window.create_subtitle_dialog();
    SubtitleDialog &dialog = *owned_dialog;
    dialog.show();
    FileDialogAnswer answer(subtitle);
    dialog.open_subtitle_btn->click();

    QCOMPARE(answer.title,
             window.translation_manager->get_string("English", "choose_subtitle_file"));
    QCOMPARE(answer.filters, QStringList({"Subtitle files (*.srt *.vtt *.ass *.sub *.ssa *.smi "
                                          "*.txt *.ttml *.xml)",
                                          "All files (*)"}));
    // The choice keeps the full path, while the dialog shows the file name alone.
    QCOMPARE(window.subtitle_choice->loaded_file(), subtitle);
    // The window is never shown here, so isVisible() would be false whatever the container's own
    // state; isHidden() tells whether it was hidden itself.
    QVERIFY(!window.subtitle_container->isHidden());
    QCOMPARE(dialog.subtitle_display->toPlainText(), QString("Movie.srt"));
    QVERIFY(dialog.isVisible()); // stays open until OK

    // A new dialog shows the file in use from the start.
    const auto owned_again = window.create_subtitle_dialog();
    SubtitleDialog &again = *owned_again;
    QCOMPARE(again.subtitle_display->toPlainText(), QString("Movie.srt"));
}

void TestSubtitleDialog::cancelling_changes_nothing() {
    MediaPlayer window;
    // Set before the dialog is created, so that there is an earlier file for cancelling to keep.
    window.subtitle_choice->set_active(nuvra::SubtitleChoice::file_choice("/films/Earlier.vtt"));
    const auto owned_dialog = window.create_subtitle_dialog();
    SubtitleDialog &dialog = *owned_dialog;
    dialog.show();
    // Braces, because `answer(QString())` would declare a function. The empty path makes the
    // answer reject the dialog.
    FileDialogAnswer answer{QString()};
    dialog.open_subtitle_btn->click();
    // Proves that the file dialog did open; without it, the checks below would also pass if the
    // click did nothing.
    QVERIFY(!answer.title.isEmpty());
    QCOMPARE(window.subtitle_choice->loaded_file(), QString("/films/Earlier.vtt"));
    QCOMPARE(dialog.subtitle_display->toPlainText(), QString("Earlier.vtt"));
}

NUVRA_TEST_MAIN(TestSubtitleDialog)
#include "tst_subtitle_dialog.moc"
