// Paused, stopped or at the end of the media, the picture stands still: after the one paused
// frame nothing reaches the video widget's sink and the engine reports no position, whichever
// way playback stopped. Run on an X display (Xvfb) when there is one, where the video widget
// draws through OpenGL as on a desktop; the offscreen platform has no such drawing.

#include "test_support.h"

#include "player/media_player.h"
#include "player/mpris.h"
#include "widgets/video_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <atomic>
#include <memory>

using nuvra::test::data_file;

namespace {

// The 8 s H.264 clip of the demo folder, alone in a folder of its own so that nothing plays
// after it.
QString copy_alone(const QTemporaryDir &dir, const QString &source) {
    const QString path = dir.filePath("own/" + QFileInfo(source).fileName());
    if (!QDir().mkpath(dir.filePath("own")) || !QFile::copy(source, path))
        return QString();
    return path;
}

QString demo_clip() {
    return QFileInfo(data_file("clip.webm")).dir().filePath("../../demo/demo.mp4");
}

// Counts what reaches the video widget's sink (on whichever thread delivers it) and the
// engine's position reports.
class Watch {
public:
    explicit Watch(MediaPlayer &window) : window_(window) {
        QObject::connect(
            window.video_widget->videoSink(), &QVideoSink::videoFrameChanged,
            window.video_widget->videoSink(),
            [this](const QVideoFrame &frame) {
                if (frame.isValid()) {
                    ++frames_;
                    last_frame_ms_ = clock_ms();
                }
            },
            Qt::DirectConnection);
        QObject::connect(window.session().engine(), &nuvra::MediaEngine::position_changed,
                         window.session().engine(), [this] { ++positions_; });
    }

    // Playing for real: the engine says so, frames arrive and the position moves.
    bool playing_past(qint64 position_ms) const {
        return QTest::qWaitFor(
            [&] {
                return window_.session().engine()->state() == nuvra::MediaEngine::State::Playing &&
                       frames_ >= 3 && window_.session().engine()->position() >= position_ms;
            },
            30000);
    }

    // After the engine reports `state`, lets the one paused frame arrive (no frame for 1 s, or
    // 3 s whatever comes), then watches 2 s. On a loaded machine the paused frame itself can come
    // more than a second late, so a single frame in the first watch is taken as that frame and
    // the watch starts again; anything more, or any position report, is noise. Empty when
    // nothing came, else what came.
    QString quiet_after(nuvra::MediaEngine::State state) {
        if (!QTest::qWaitFor([&] { return window_.session().engine()->state() == state; }, 10000))
            return QStringLiteral("the engine never reported state %1").arg(int(state));
        QString noise;
        for (int watch = 0; watch < 2; ++watch) {
            const qint64 settle_until = clock_ms() + 3000;
            while (clock_ms() - last_frame_ms_ < 1000 && clock_ms() < settle_until)
                QTest::qWait(50);
            const int frames_before = frames_;
            const int positions_before = positions_;
            QTest::qWait(2000);
            const int frames = frames_ - frames_before;
            const int positions = positions_ - positions_before;
            if (frames == 0 && positions == 0)
                return QString();
            noise = QStringLiteral("%1 frames and %2 position reports in 2 s")
                        .arg(frames)
                        .arg(positions);
            if (frames > 1 || positions > 0)
                break;
        }
        return noise;
    }

    // For a failure message: what the engine and the sink have done.
    QString describe() const {
        return QStringLiteral("state %1, status %2, position %3 ms, %4 frames")
            .arg(int(window_.session().engine()->state()))
            .arg(int(window_.session().engine()->status()))
            .arg(window_.session().engine()->position())
            .arg(int(frames_));
    }

private:
    static qint64 clock_ms() {
        static QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return clock.elapsed();
    }

    MediaPlayer &window_;
    std::atomic<int> frames_{0};
    std::atomic<qint64> last_frame_ms_{0};
    int positions_ = 0;
};

// Triggers the first entry of the context menu, the play/pause entry, as a click would.
void pause_from_context_menu(MediaPlayer &window) {
    QTimer::singleShot(0, &window, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            QAction *first = menu->actions().value(0);
            menu->close();
            if (first)
                first->trigger();
        }
    });
    window.show_context_menu(QPoint(5, 5));
}

// The window as the program starts it with a file on the command line: shown at once, the file
// handed over by the start-up rules some time later.
std::unique_ptr<MediaPlayer> started_with(const QString &file) {
    auto window = std::make_unique<MediaPlayer>(file);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

} // namespace

class TestPause : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void paused_picture_stands_still_data();
    void paused_picture_stands_still();
    void end_of_media_stands_still();
};

void TestPause::paused_picture_stands_still_data() {
    QTest::addColumn<QString>("way");
    for (const char *way : {"Space", "Ctrl+P", "play button", "context menu", "click on video",
                            "MPRIS", "stop button"})
        QTest::newRow(way) << QString(way);
}

void TestPause::paused_picture_stands_still() {
    QFETCH(QString, way);
    QTemporaryDir dir;
    const QString clip = copy_alone(dir, demo_clip());
    QVERIFY(!clip.isEmpty());

    auto window = started_with(clip);
    QVERIFY(window);
    Watch watch(*window);
    QVERIFY2(watch.playing_past(1000), qPrintable(watch.describe()));

    if (way == "Space" || way == "Ctrl+P") {
        QWidget *focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : window.get(), QKeySequence(way));
    } else if (way == "play button") {
        window->play_btn->click();
    } else if (way == "context menu") {
        pause_from_context_menu(*window);
    } else if (way == "click on video") {
        const QPoint centre = window->video_widget->rect().center();
        QTest::mouseClick(window->video_widget, Qt::LeftButton, {}, centre);
        QTRY_VERIFY_WITH_TIMEOUT(!window->single_click_timer->isActive(), 5000);
    } else if (way == "MPRIS") {
        auto *player = window->mpris_service->findChild<MprisPlayerAdaptor *>();
        QVERIFY(player);
        player->Pause();
    } else if (way == "stop button") {
        window->stop_btn->click();
    }

    // Stopping keeps the file loaded, paused.
    const QString noise = watch.quiet_after(nuvra::MediaEngine::State::Paused);
    QVERIFY2(noise.isEmpty(), qPrintable(noise));
    QVERIFY(!window->session().is_playing());
}

void TestPause::end_of_media_stands_still() {
    QTemporaryDir dir;
    const QString clip = copy_alone(dir, data_file("clip.webm"));
    QVERIFY(!clip.isEmpty());

    auto window = started_with(clip);
    QVERIFY(window);
    Watch watch(*window);
    QVERIFY2(watch.playing_past(0), qPrintable(watch.describe()));
    QTRY_COMPARE_WITH_TIMEOUT(window->session().engine()->status(),
                              nuvra::MediaEngine::Status::EndOfMedia, 20000);
    const QString noise = watch.quiet_after(nuvra::MediaEngine::State::Stopped);
    QVERIFY2(noise.isEmpty(), qPrintable(noise));
    QVERIFY(!window->session().is_playing());
}

// The video widget draws through OpenGL only on a real display: without one given, the test
// runs itself again on a virtual X display when xvfb-run is installed.
int main(int argc, char **argv) {
    const bool offscreen = qgetenv("QT_QPA_PLATFORM") == "offscreen";
    const QString xvfb_run = QStandardPaths::findExecutable("xvfb-run");
    // Under AddressSanitizer the software OpenGL driver draws far too slowly for playback, and
    // the X libraries trip its strict string checks: the test stays offscreen there.
    const bool sanitized = qEnvironmentVariableIsSet("ASAN_OPTIONS");
    if (offscreen && !sanitized && !xvfb_run.isEmpty() &&
        !qEnvironmentVariableIsSet("NUVRA_TEST_ON_XVFB")) {
        QStringList arguments{"-a", "-s", "-screen 0 1280x800x24", QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("NUVRA_TEST_ON_XVFB", "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(xvfb_run, arguments);
        if (!child.waitForStarted(10000) || !child.waitForFinished(-1))
            return 1;
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    }

    nuvra::test::home();
    nuvra::test::PrivateSessionBus bus;
    int result = 0;
    {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        TestPause tc;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&tc, argc, argv);
    }
    return result;
}

#include "tst_pause.moc"
