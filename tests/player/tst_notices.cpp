// The boxes that only tell something: one at a time, never over a failing file's error, and the
// notice that the data folder cannot be written.

#include "player/media_player.h"
#include "storage/data_file.h"
#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

using nuvra::test::data_file;
using nuvra::test::home;

namespace {

// Watches every message box of the application while it lives: the titles in the order they
// first appeared, the most shown at once, and whether one was ever alive but hidden (where it
// would leave the window's shortcuts dead). Each box is answered `answer_after_ms` after it
// appeared.
class BoxLog : public QObject {
public:
    explicit BoxLog(int answer_after_ms) : answer_after_ms_(answer_after_ms) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &BoxLog::poll);
        timer_.start();
    }
    QStringList titles;
    int most_at_once = 0;
    bool hidden_box = false;

private:
    void poll() {
        int shown = 0;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box)
                continue;
            if (!box->isVisible()) {
                // A box taken down goes at once; a hidden one still holding the window is the
                // fault.
                hidden_box = hidden_box || box == QApplication::activeModalWidget();
                continue;
            }
            ++shown;
            if (!seen_.contains(box)) {
                seen_.insert(box, 0);
                titles.append(box->windowTitle());
            }
            if ((seen_[box] += 10) >= answer_after_ms_ && box == QApplication::activeModalWidget())
                box->done(QMessageBox::Ok);
        }
        most_at_once = std::max(most_at_once, shown);
    }

    int answer_after_ms_;
    QTimer timer_;
    QHash<QMessageBox *, int> seen_;
};

QString noise_file(const QTemporaryDir &folder, const QString &name) {
    const QString path = folder.filePath(name);
    QByteArray noise(64 * 1024, '\0');
    QRandomGenerator generator(7);
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    nuvra::test::write_file(path, noise);
    return path;
}

} // namespace

class TestNotices : public QObject {
    Q_OBJECT

private slots:
    void init() {
        home().wipe();
        nuvra::SaveProblems::instance().clear();
    }
    void cleanup() { nuvra::set_file_writer_for_tests({}); }

    // A folder whose first file is damaged: its error box first, alone; the folder's count after.
    void folder_with_damaged_first_file() {
        QTemporaryDir folder;
        noise_file(folder, "01 damaged.mp4");
        QVERIFY(QFile::copy(data_file("tone.ogg"), folder.filePath("02 tone.ogg")));
        MediaPlayer window;
        window.show();
        window.session().set_play_next(false);
        BoxLog log(400);
        window.open_folder_path(folder.path());
        QTRY_COMPARE_WITH_TIMEOUT(log.titles.size(), 2, 15000);
        QCOMPARE(log.titles, (QStringList{"Playback Error", "Success"}));
        QCOMPARE(log.most_at_once, 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(!log.hidden_box);
        // The window takes its shortcuts again: the next file plays from the keyboard.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget *focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : &window, QKeySequence("Ctrl+Right"));
        QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), folder.filePath("02 tone.ogg"), 5000);
    }

    // A notice already showing gives way to an error box and comes back after it.
    void notice_gives_way_to_an_error() {
        MediaPlayer window;
        window.show();
        BoxLog log(300);
        window.open_folder_path(QFileInfo(data_file("tone.ogg")).path());
        QTRY_VERIFY_WITH_TIMEOUT(!log.titles.isEmpty(), 10000);
        QTemporaryDir folder;
        window.session().open(noise_file(folder, "damaged.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(log.titles.size(), 2, 15000);
        QCOMPARE(log.most_at_once, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);
    }

    // Saves that fail are told once, naming the data folder; the film plays on.
    void failed_saves_are_told_once() {
        MediaPlayer window;
        window.show();
        window.session().open(data_file("long.ogg"));
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 0, 10000);
        nuvra::set_file_writer_for_tests([](const QString &, const QByteArray &, QString *error) {
            *error = "No space left on device";
            return false;
        });
        nuvra::test::ModalWatcher boxes(4000);
        // Two saves of the 20 s film's position, as the window makes them.
        window.position_manager->set_position(window.session().current(), 5000);
        window.position_manager->set_position(window.session().current(), 6000);
        QVERIFY(boxes.wait(4000));
        QTest::qWait(300);
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.text().contains(QDir::toNativeSeparators(FileManager::get_app_data_path())),
                 qPrintable(boxes.text()));
        QVERIFY2(boxes.text().startsWith("Your settings and playback positions cannot be saved"),
                 qPrintable(boxes.text()));
        QCOMPARE(window.session().engine()->state(), nuvra::MediaEngine::State::Playing);
    }
};

NUVRA_TEST_MAIN(TestNotices)
#include "tst_notices.moc"
