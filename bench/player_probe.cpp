// The player as src/main.cpp starts it, with the benchmark probe attached (probe.h). Everything up
// to `window.show()` is main.cpp's own sequence for a window given paths; the probe only watches,
// and acts as a user would when bench_runner asks: pauses, presses the Next key, opens a URL,
// picks a subtitle track, rests the pointer on the seek bar and sweeps it, closes the window.
// The engine is the one NUVRA_ENGINE names, as for the player itself.
// Usage: bench_player [FILE]   (run by bench_runner, with a temporary HOME)
//
// Commands of its own, beside the probe's:
//   subtitle CHOICE  chooses a subtitle as the track menus do ("track:0", "off");
//   rests            rests the pointer on the seek bar at ten places of the film in turn, each
//                    until its picture has painted (2 s at most), and prints "rest <ms>" for each
//                    (from the pointer's last move to the picture's first paint; -1 for none),
//                    then "rested";
//   sweep MS         moves the pointer along the seek bar and back for MS milliseconds as a
//                    hand does (a move every 16 ms, a short stop now and then so that pictures
//                    are asked for and superseded), then prints "swept <pictures>".

#include "platform/app_environment.h"
#include "player/media_player.h"
#include "widgets/clickable_slider.h"
#include "widgets/seek_bar_preview.h"
#include "widgets/video_view.h"

#include "probe.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVideoWidget>

#include <array>
#include <cstdio>

namespace {

// Rests and sweeps the pointer on the seek bar through the events a mouse gives it.
class PreviewDriver : public QObject {
public:
    explicit PreviewDriver(MediaPlayer &window) : window_(window) {
        connect(window_.seek_bar_preview(), &SeekBarPreview::shown, this, [this] {
            ++pictures_;
            if (QLabel *popup = window_.seek_bar_preview()->popup(); popup && !filtered_) {
                popup->installEventFilter(this);
                filtered_ = true;
            }
            awaiting_paint_ = resting_;
        });
    }

    void rests() {
        next_rest_ = 0;
        rest_next();
    }

    void sweep(int ms) {
        sweep_end_ns_ = bench::monotonic_ns() + qint64(ms) * 1000000;
        pictures_ = 0;
        step_ = 0;
        sweep_step();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && awaiting_paint_ && resting_) {
            awaiting_paint_ = false;
            resting_ = false;
            rest_done(double(bench::monotonic_ns() - moved_ns_) / 1e6);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void move_to(double fraction) {
        ClickableSlider *slider = window_.progress_slider;
        const QPointF at(fraction * (slider->width() - 1), slider->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
    }

    // Ten places of the film, each a few key frames away from the others, in no order.
    static constexpr std::array<double, 10> rest_places{0.55, 0.15, 0.85, 0.35, 0.70,
                                                        0.05, 0.45, 0.95, 0.25, 0.62};

    void rest_next() {
        if (next_rest_ >= int(rest_places.size())) {
            std::printf("rested\n");
            std::fflush(stdout);
            return;
        }
        const int index = next_rest_++;
        resting_ = true;
        awaiting_paint_ = false;
        moved_ns_ = bench::monotonic_ns();
        move_to(rest_places[size_t(index)]);
        QTimer::singleShot(2000, this, [this, index] {
            if (resting_ && next_rest_ == index + 1) {
                resting_ = false;
                rest_done(-1);
            }
        });
    }

    void rest_done(double ms) {
        std::printf("rest %.1f\n", ms);
        std::fflush(stdout);
        // The pointer leaves between two rests, as a hand lifts off the bar.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(window_.progress_slider, &leave);
        QTimer::singleShot(100, this, [this] { rest_next(); });
    }

    void sweep_step() {
        if (bench::monotonic_ns() >= sweep_end_ns_) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(window_.progress_slider, &leave);
            std::printf("swept %d\n", pictures_);
            std::fflush(stdout);
            return;
        }
        // 150 steps one way (2.4 s), and every 12th step stopped for 80 ms.
        const int position = step_ % 300;
        const double fraction = (position < 150 ? position : 300 - position) / 150.0;
        move_to(0.02 + 0.96 * fraction);
        const bool stop = ++step_ % 12 == 0;
        QTimer::singleShot(stop ? 80 : 16, Qt::PreciseTimer, this, [this] { sweep_step(); });
    }

    MediaPlayer &window_;
    bool filtered_ = false;
    bool resting_ = false;
    bool awaiting_paint_ = false;
    int next_rest_ = 0;
    qint64 moved_ns_ = 0;
    qint64 sweep_end_ns_ = 0;
    int step_ = 0;
    int pictures_ = 0;
};

} // namespace

int main(int argc, char *argv[]) {
    if (!bench::home_is_temporary())
        return 2;

    QApplication app(argc, argv);
    QApplication::setApplicationName("Nuvra Media Player");
    QApplication::setApplicationVersion("1.0.0");
    QGuiApplication::setDesktopFileName("org.nuvra.MediaPlayer");

    const QString icon_path = QDir(nuvra::app_base_path()).filePath("icon.ico");
    if (QFileInfo::exists(icon_path))
        QApplication::setWindowIcon(QIcon(icon_path));

    // The paths to open, taken as given (none: the window starts empty).
    const QStringList paths = QApplication::arguments().mid(1);

    MediaPlayer window(paths);
    PreviewDriver preview(window);
    bench::Probe::Hooks hooks;
    hooks.window = &window;
    hooks.sink = window.video_widget->videoSink();
    hooks.band = window.subtitle_label;
    hooks.video = window.video_widget;
    hooks.fullscreen = [&window] { window.enter_fullscreen(); };
    // As a user pauses: a key press through the window's shortcuts, or a click on the play button.
    hooks.pause = [&window](const QByteArray &way) {
        if (way == "space") {
            // Shortcuts answer keys only in the active window.
            window.activateWindow();
            (void)QTest::qWaitForWindowActive(&window, 2000);
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &window, Qt::Key_Space);
        } else {
            window.play_btn->click();
        }
    };
    hooks.quit = [&window] { window.close(); };
    // The Next key, through the window's shortcuts. The runner makes the window active beforehand
    // (the probe's "activate"), so that the wait for it is not timed.
    hooks.next = [&window] {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key_Right, Qt::ControlModifier);
    };
    hooks.open = [&window](const QByteArray &url) {
        const QString address = QString::fromUtf8(url);
        if (address.startsWith("http://") || address.startsWith("https://"))
            window.open_url_address(address);
        else
            window.session().open(address);
    };
    hooks.command = [&window, &preview](const QByteArray &command) {
        if (command.startsWith("subtitle ")) {
            window.choose_subtitle(QString::fromUtf8(command.mid(9)));
        } else if (command == "rests") {
            preview.rests();
        } else if (command.startsWith("sweep ")) {
            preview.sweep(command.mid(6).toInt());
        } else {
            return false;
        }
        return true;
    };
    bench::Probe probe(std::move(hooks));
    QObject::connect(window.session().engine(), &nuvra::MediaEngine::position_changed, &probe,
                     [&probe](qint64 position) { probe.engine_report("position", position); });
    QObject::connect(
        window.session().engine(), &nuvra::MediaEngine::state_changed, &probe,
        [&probe](nuvra::MediaEngine::State state) { probe.engine_report("state", int(state)); });
    QObject::connect(window.session().engine(), &nuvra::MediaEngine::subtitle_cue_changed, &probe,
                     [&probe](const nuvra::EngineCue &cue) {
                         if (!cue.text.isEmpty())
                             probe.engine_cue(cue.start_ms);
                     });
    window.show();
    return app.exec();
}
