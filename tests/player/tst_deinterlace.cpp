// View > Deinterlace in the window: Auto by default, the choice kept in the settings for the next
// run, and the picture of an interlaced clip combed only when the user turned it off.

#include "test_support.h"

#include "player/media_player.h"
#include "storage/app_settings.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

using nuvra::test::data_file;

namespace {

QMenu *deinterlace_menu(MediaPlayer &window) {
    for (QAction *action : window.view_menu->actions()) {
        if (action->menu() && action->text() == "Deinterlace")
            return action->menu();
    }
    return nullptr;
}

QString checked_entry(QMenu *menu) {
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            return action->text();
    }
    return {};
}

// Grey levels between each line and the next, on average: the clip's woven frame measures 25.5
// (ffmpeg's own decode), deinterlaced 0 (tst_engine_streams measures the same).
double combing(const QImage &image) {
    qint64 sum = 0;
    for (int y = 0; y + 1 < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qAbs(qGray(image.pixel(x, y)) - qGray(image.pixel(x, y + 1)));
    }
    return double(sum) / double(qMax(1, image.width() * (image.height() - 1)));
}

double combing_while_playing(MediaPlayer &window) {
    window.session().open(data_file("interlaced.mkv"));
    if (!QTest::qWaitFor([&] { return window.session().engine()->position() > 500; }, 10000))
        return -1;
    return combing(window.video_widget->videoSink()->videoFrame().toImage());
}

} // namespace

class TestDeinterlace : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }
    void choice_kept_and_applied();
};

void TestDeinterlace::choice_kept_and_applied() {
    {
        MediaPlayer window;
        QMenu *menu = deinterlace_menu(window);
        QVERIFY(menu);
        QCOMPARE(checked_entry(menu), QString("Auto"));
        if (!menu->menuAction()->isEnabled()) {
            QCOMPARE(window.session().engine()->name(), QString("qt"));
            QSKIP("Qt Multimedia 6.4 has no deinterlacer: the entry is disabled");
        }
        const double automatic = combing_while_playing(window);
        QVERIFY2(automatic >= 0 && automatic < 4, qPrintable(QString::number(automatic)));
        for (QAction *action : menu->actions()) {
            if (action->text() == "Off")
                action->trigger();
        }
        QCOMPARE(AppSettings().load_setting("deinterlace").toString(), QString("off"));
    }
    MediaPlayer window; // the next run
    QCOMPARE(checked_entry(deinterlace_menu(window)), QString("Off"));
    const double off = combing_while_playing(window);
    QVERIFY2(off > 15, qPrintable(QString::number(off)));
}

NUVRA_TEST_MAIN(TestDeinterlace)
#include "tst_deinterlace.moc"
