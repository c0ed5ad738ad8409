// Several files, folders and playlist files given to the window at once (command line, drop,
// open dialog), and what of them may be remembered: never a folder, a missing path or a playlist
// file as the last media or a recent file. Real engine, offscreen.

#include "test_support.h"

#include "media/folder_playlist.h"
#include "player/media_player.h"
#include "storage/file_manager.h"
#include "storage/settings_keys.h"
#include "subtitles/subtitle_choice.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

using nuvra::test::data_file;
using nuvra::test::ModalWatcher;

namespace {

QVariant stored(const char *key) {
    return QSettings(FileManager::get_settings_path(), QSettings::IniFormat).value(key);
}

void store(const char *key, const QVariant &value) {
    QSettings settings(FileManager::get_settings_path(), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

void drop_paths(MediaPlayer &window, const QStringList &paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // A drop reaches the window only after the drag entered it.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

// Chooses `file` in the next open-file dialog that shows while it lives. The dialog is closed
// as accepted only once it reports the file as its selection: a dialog that is still reading its
// folder (slow on a loaded machine) may not take the choice at once, and its own accept() then
// stays open without a word. It is asked again on each tick; a dialog that never takes the file
// is rejected after 5 s, so that the test fails instead of waiting in it for ever.
class FileDialogAnswer : public QObject {
public:
    explicit FileDialogAnswer(const QString &file) : file_(file) {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            dialog->selectFile(file_);
            if (dialog->selectedFiles() == QStringList{file_}) {
                timer_.stop();
                QMetaObject::invokeMethod(dialog, "accept"); // protected in QFileDialog
            } else if (++tries_ > 250) {
                timer_.stop();
                QMetaObject::invokeMethod(dialog, "reject");
            }
        });
        timer_.start();
    }

private:
    QString file_;
    QTimer timer_;
    int tries_ = 0;
};

} // namespace

class TestOpenPaths : public QObject {
    Q_OBJECT

private slots:
    void init();
    void several_files_become_the_playlist_in_order();
    void several_files_on_the_command_line();
    void folder_opens_as_open_folder_data();
    void folder_opens_as_open_folder();
    void playlist_file_replaces_the_playlist_and_counts_what_it_skipped();
    void stored_folders_and_playlists_are_never_reopened();
    void special_files_are_refused_data();
    void special_files_are_refused();
    void special_file_beside_the_media_is_not_read();
    void subtitle_file_alone_plays_its_media_data();
    void subtitle_file_alone_plays_its_media();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path(const QString &name) const { return dir->filePath(name); }
};

void TestOpenPaths::init() {
    nuvra::test::home().wipe();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Names whose folder order differs from the order they are given in.
    for (const char *name : {"c.ogg", "a.ogg"})
        QVERIFY(QFile::copy(data_file("tone.ogg"), path(name)));
    QVERIFY(QFile::copy(data_file("clip.webm"), path("b.webm")));
    QVERIFY(
        nuvra::test::write_file(path("c.srt"), "1\n00:00:00,000 --> 00:00:30,000\nGiven cue\n\n"));
}

void TestOpenPaths::several_files_become_the_playlist_in_order() {
    MediaPlayer window;
    window.show();
    window.open_paths({path("c.ogg"), path("c.srt"), path("b.webm")});

    // Not the folder's name order: the order given, the subtitle file shown with the first.
    const QStringList given = {path("c.ogg"), path("b.webm")};
    QCOMPARE(window.session().playlist().entries(), given);
    QCOMPARE(window.session().playlist().index(), 0);
    QCOMPARE(window.session().current(), path("c.ogg"));
    QCOMPARE(window.subtitle_choice->loaded_file(), path("c.srt"));
    QTRY_COMPARE_WITH_TIMEOUT(nuvra::test::shown_text(window.subtitle_label), QString("Given cue"),
                              5000);

    // Next walks the given list and keeps it.
    window.session().next();
    QCOMPARE(window.session().current(), path("b.webm"));
    QCOMPARE(window.session().playlist().entries(), given);
    QCOMPARE(window.session().playlist().index(), 1);

    // A file from elsewhere brings the folder playlist back.
    window.session().open(path("a.ogg"));
    QCOMPARE(window.session().playlist().entries(),
             (QStringList{path("a.ogg"), path("b.webm"), path("c.ogg")}));
}

void TestOpenPaths::several_files_on_the_command_line() {
    MediaPlayer window(QStringList{path("b.webm"), path("missing.ogg"), path("a.ogg")});
    QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), path("b.webm"), 5000);
    QCOMPARE(window.session().playlist().entries(), (QStringList{path("b.webm"), path("a.ogg")}));
    QTRY_COMPARE_WITH_TIMEOUT(window.session().engine()->state(),
                              nuvra::MediaEngine::State::Playing, 10000);
}

void TestOpenPaths::folder_opens_as_open_folder_data() {
    QTest::addColumn<bool>("dropped");
    QTest::newRow("command line") << false;
    QTest::newRow("dropped") << true;
}

void TestOpenPaths::folder_opens_as_open_folder() {
    QFETCH(bool, dropped);
    store(settings_keys::remember_last_file, true);
    const QString folder = dir->path();

    std::unique_ptr<MediaPlayer> window;
    ModalWatcher boxes(15000);
    if (dropped) {
        window = std::make_unique<MediaPlayer>();
        drop_paths(*window, {folder});
    } else {
        window = std::make_unique<MediaPlayer>(QStringList{folder});
    }
    QVERIFY(boxes.wait(10000));
    QCOMPARE(boxes.title(), QString("Success"));
    QCOMPARE(boxes.text(), QString("Added 3 files to playlist"));
    QCOMPARE(window->session().current(), path("a.ogg"));
    QCOMPARE(window->session().playlist().entries(),
             (QStringList{path("a.ogg"), path("b.webm"), path("c.ogg")}));

    window->close();
    QCOMPARE(stored(settings_keys::last_media_file).toString(), path("a.ogg"));
    QCOMPARE(stored(settings_keys::recent_files).toString(), path("a.ogg"));
}

void TestOpenPaths::playlist_file_replaces_the_playlist_and_counts_what_it_skipped() {
    store(settings_keys::remember_last_file, true);
    QVERIFY(nuvra::test::write_file(path("list.m3u"),
                                    "#EXTM3U\r\nc.ogg\r\ngone.ogg\r\nmissing/x.ogg\r\n" +
                                        QUrl::fromLocalFile(path("a.ogg")).toEncoded() + "\r\n"));

    MediaPlayer window;
    {
        ModalWatcher boxes(15000);
        window.open_paths({path("list.m3u")});
        QVERIFY(boxes.wait(10000));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.text(),
                 QString("2 entries of the playlist could not be found and were skipped."));
    }
    QCOMPARE(window.session().playlist().entries(), (QStringList{path("c.ogg"), path("a.ogg")}));
    QCOMPARE(window.session().current(), path("c.ogg"));

    window.close();
    QCOMPARE(stored(settings_keys::last_media_file).toString(), path("c.ogg"));
    QCOMPARE(stored(settings_keys::recent_files).toString(), path("c.ogg"));

    // A playlist without one entry that exists plays nothing and says so once.
    QVERIFY(nuvra::test::write_file(path("empty.pls"), "[playlist]\nFile1=gone.ogg\n"));
    ModalWatcher second(15000);
    window.open_paths({path("empty.pls")});
    QVERIFY(second.wait(10000));
    QCOMPARE(second.count(), 1);
    QVERIFY(second.text().startsWith("1 entries"));
    QCOMPARE(window.session().current(), path("c.ogg"));
}

// Values earlier versions could store: none of them is played at start or offered as recent.
void TestOpenPaths::stored_folders_and_playlists_are_never_reopened() {
    QVERIFY(nuvra::test::write_file(path("list.m3u"), "a.ogg\n"));
    store(settings_keys::remember_last_file, true);
    for (const QString &last : {dir->path(), path("list.m3u")}) {
        store(settings_keys::last_media_file, last);
        store(settings_keys::recent_files,
              QStringList{dir->path(), path("list.m3u"), path("a.ogg")});
        MediaPlayer window;
        window.load_last_media();
        QTest::qWait(800); // the last media would start 500 ms after load_last_media
        QVERIFY(window.session().current().isEmpty());

        QStringList offered;
        for (QAction *action : window.recent_files_menu->actions())
            if (!action->data().toString().isEmpty())
                offered << action->data().toString();
        QCOMPARE(offered, QStringList{path("a.ogg")});
        QCOMPARE(stored(settings_keys::recent_files).toString(), path("a.ogg"));
    }
}

void TestOpenPaths::special_files_are_refused_data() {
    QTest::addColumn<QString>("pipe");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("plays"); // empty: nothing

    QTest::newRow("as media") << "pipe.mp4" << QStringList() << QString();
    QTest::newRow("as subtitle file") << "pipe.srt" << QStringList() << QString();
    QTest::newRow("as playlist file") << "pipe.m3u" << QStringList() << QString();
    QTest::newRow("among other files") << "pipe.mkv" << QStringList{"a.ogg"} << "a.ogg";
}

// A named pipe is never opened: one warning names it, and the rest goes on. Were it opened, the
// pipe's watch would let the reader through and count it instead of leaving the window hanging.
void TestOpenPaths::special_files_are_refused() {
    QFETCH(QString, pipe);
    QFETCH(QStringList, others);
    QFETCH(QString, plays);
    nuvra::test::NamedPipe fifo(path(pipe));
    QVERIFY(fifo.made());
    QStringList given{fifo.path()};
    for (const QString &other : others)
        given << path(other);

    MediaPlayer window;
    {
        ModalWatcher boxes(10000);
        window.open_paths(given);
        QVERIFY(boxes.wait(5000));
        QTest::qWait(200);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.title(), QString("Cannot Open File"));
        QVERIFY2(boxes.text().startsWith("Only regular files and folders can be opened.") &&
                     boxes.text().contains(fifo.path()),
                 qPrintable(boxes.text()));
    }
    QCOMPARE(window.session().current(), plays.isEmpty() ? QString() : path(plays));
    QVERIFY(!window.has_subtitles);
    QVERIFY(!window.session().playlist().entries().contains(fifo.path()));

    // The roads that take a path without looking at its kind refuse it as well.
    {
        ModalWatcher boxes(10000);
        window.session().open(fifo.path(), nuvra::PlaybackSession::Origin::Recent);
        window.load_subtitle_file(fifo.path());
        window.open_playlist_file(fifo.path());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 3, 5000);
    }
    QCOMPARE(fifo.readers(), 0);
}

void TestOpenPaths::special_file_beside_the_media_is_not_read() {
    nuvra::test::NamedPipe exact(path("a.srt"));
    nuvra::test::NamedPipe tagged(path("a.en.srt"));
    nuvra::test::NamedPipe media(path("d.ogg"));
    QVERIFY(exact.made() && tagged.made() && media.made());
    MediaPlayer window;
    ModalWatcher boxes(1000);
    window.session().open(path("a.ogg"));
    QVERIFY(!window.has_subtitles);
    QVERIFY(window.subtitle_choice->sidecars().isEmpty());
    // Nor does the folder's playlist offer the pipe among the media.
    QCOMPARE(window.session().playlist().entries(),
             (QStringList{path("a.ogg"), path("b.webm"), path("c.ogg")}));
    QTest::qWait(300);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(exact.readers() + tagged.readers() + media.readers(), 0);
}

void TestOpenPaths::subtitle_file_alone_plays_its_media_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("media"); // empty: there is none beside it

    QTest::newRow("dropped, named like its film") << "drop"
                                                  << "Film.srt"
                                                  << "Film.webm";
    QTest::newRow("dropped, with a language tag") << "drop"
                                                  << "Film.fr.srt"
                                                  << "Film.webm";
    QTest::newRow("command line") << "command line"
                                  << "Film.fr.srt"
                                  << "Film.webm";
    QTest::newRow("second start") << "second start"
                                  << "Film.fr.srt"
                                  << "Film.webm";
    QTest::newRow("open dialog") << "open dialog"
                                 << "Film.fr.srt"
                                 << "Film.webm";
    QTest::newRow("dropped, no film") << "drop"
                                      << "Lonely.srt" << QString();
    QTest::newRow("command line, no film") << "command line"
                                           << "Lonely.srt" << QString();
}

// A subtitle file given alone plays the media file of its name beside it, with this subtitle
// (a French file the automatic choice would not take for an English interface); without one a
// message says so.
void TestOpenPaths::subtitle_file_alone_plays_its_media() {
    QFETCH(QString, road);
    QFETCH(QString, subtitle);
    QFETCH(QString, media);
    // Qt's own file dialog, driven from a timer, now and then does not take the chosen file while
    // the whole suite runs beside it (it stays open, or reports another selection), which hung or
    // failed this row in two of five full runs; alone it passes. Until it is driven some steadier
    // way the row is skipped where it cannot be relied on.
    if (road == "open dialog" && qEnvironmentVariableIsEmpty("NUVRA_TEST_FILE_DIALOG"))
        QSKIP("the widget file dialog is not steady enough under a loaded suite; "
              "NUVRA_TEST_FILE_DIALOG=1 runs it");
    QVERIFY(QFile::copy(data_file("clip.webm"), path("Film.webm")));
    QVERIFY(nuvra::test::write_file(path(subtitle), "1\n00:00:00,000 --> 00:00:30,000\nAlone\n\n"));

    // The open dialog is answered by its own watcher: this one would close it, so it starts
    // watching there only once the dialog is gone.
    std::optional<ModalWatcher> boxes;
    if (road != "open dialog")
        boxes.emplace(15000);
    std::unique_ptr<MediaPlayer> window;
    if (road == "command line") {
        window = std::make_unique<MediaPlayer>(QStringList{path(subtitle)});
    } else {
        window = std::make_unique<MediaPlayer>();
        if (road == "drop") {
            drop_paths(*window, {path(subtitle)});
        } else if (road == "second start") {
            window->receive_handed_over_paths({path(subtitle)});
        } else {
            // The dialog opens in the working folder: the film's, so that choosing the file
            // does not make it read another folder first.
            const QString working = QDir::currentPath();
            QDir::setCurrent(dir->path());
            FileDialogAnswer answer(path(subtitle));
            window->open_file();
            QDir::setCurrent(working);
            boxes.emplace(15000);
        }
    }

    if (media.isEmpty()) {
        QVERIFY(boxes->wait(10000));
        QCOMPARE(boxes->title(), QString("Subtitles"));
        QCOMPARE(boxes->text(), QString("No media file with the same name as the subtitle file "
                                        "%1 was found beside it. Open the media file first, then "
                                        "the subtitle file.")
                                    .arg(subtitle));
        QVERIFY(window->session().current().isEmpty());
        QVERIFY(!window->has_subtitles);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(window->session().current(), path(media), 5000);
    QCOMPARE(window->subtitle_choice->loaded_file(), path(subtitle));
    QVERIFY(window->has_subtitles);
    QTRY_COMPARE_WITH_TIMEOUT(nuvra::test::shown_text(window->subtitle_label), QString("Alone"),
                              10000);
    QCOMPARE(boxes->count(), 0);
}

NUVRA_TEST_MAIN(TestOpenPaths)
#include "tst_open_paths.moc"
