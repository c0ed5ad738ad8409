// The window's timeline, volume and resume positions, with the real engine.

#include "test_support.h"

#include "player/media_player.h"
#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"
#include "widgets/clickable_slider.h"
#include "widgets/volume_slider.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

using nuvra::test::data_file;

namespace {

bool playing_with_duration(MediaPlayer &window) {
    return QTest::qWaitFor(
        [&] {
            return window.engine->state() == nuvra::MediaEngine::State::Playing &&
                   window.engine->duration() > 0;
        },
        10000);
}

QJsonObject stored_positions() {
    QFile file(FileManager::get_positions_path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

int stored_volume() {
    return QSettings(FileManager::get_settings_path(), QSettings::IniFormat)
        .value("volume", -1)
        .toInt();
}

} // namespace

class TestTimeline : public QObject {
    Q_OBJECT

private slots:
    void init() { nuvra::test::home().wipe(); }

    void volume_is_applied_and_stored() {
        MediaPlayer window;
        window.volume_slider->setValue(30);
        QCOMPARE(window.volume, 30);
        QCOMPARE(window.engine->volume(), 0.3f);
        QCOMPARE(window.volume_label->text(), QString("30%"));
        QCOMPARE(stored_volume(), 30);

        window.volume_down();
        window.volume_down();
        window.volume_down();
        QCOMPARE(window.volume, 0);
        // Up to the engine's highest volume (150 % where it amplifies), never past it.
        const int highest = window.volume_slider->maximum();
        window.volume_slider->setValue(highest - 5);
        window.volume_up();
        QCOMPARE(window.volume, highest);
        QCOMPARE(stored_volume(), highest);
    }

    void mute_rules() {
        MediaPlayer window;
        const int highest = window.volume_slider->maximum();
        window.volume_slider->setValue(highest);
        window.toggle_mute();
        QVERIFY(window.is_muted);
        QCOMPARE(window.engine->volume(), 0.0f);
        QCOMPARE(window.volume_label->text(), QString("0%"));
        QCOMPARE(window.volume_slider->value(), highest);
        QCOMPARE(window.volume_btn->icon().cacheKey(), window.volume_mute_icon.cacheKey());

        window.volume_up(); // at the top nothing changes, so nothing unmutes
        QVERIFY(window.is_muted);
        window.volume_slider->setValue(0); // dragging to 0 keeps the mute
        QVERIFY(window.is_muted);
        window.volume_slider->setValue(40); // any level above 0 unmutes there
        QVERIFY(!window.is_muted);
        QCOMPARE(window.engine->volume(), 0.4f);
        QCOMPARE(window.volume_btn->icon().cacheKey(), window.volume_icon.cacheKey());

        window.toggle_mute();
        window.toggle_mute();
        QCOMPARE(window.volume_label->text(), QString("40%"));
        QCOMPARE(window.engine->volume(), 0.4f);
    }

    void labels_and_seek_steps() {
        MediaPlayer window;
        window.seek_forward(); // no media: both steps land on 0
        QCOMPARE(window.engine->position(), qint64(0));

        window.play_media(data_file("long.ogg"));
        QVERIFY(playing_with_duration(window));
        const qint64 duration = window.engine->duration();
        QCOMPARE(window.progress_slider->maximum(), int(duration));
        QCOMPARE(window.duration_label->text(), QString("00:20"));
        QCOMPARE(window.position_manager->current_duration, duration);

        window.seek_position(15000);
        QTRY_VERIFY(window.engine->position() >= 15000);
        window.seek_forward();
        QTRY_COMPARE(window.engine->position(), duration);

        window.seek_position(4000);
        QTRY_VERIFY(window.engine->position() >= 4000);
        window.seek_backward();
        QTRY_VERIFY(window.engine->position() < 1000);
        QTRY_VERIFY(window.time_label->text() == "00:00");
    }

    void position_resumes_after_restart() {
        const QString file = data_file("long.ogg");
        {
            MediaPlayer window;
            window.play_media(file);
            QVERIFY(playing_with_duration(window));
            window.seek_position(8000);
            // The periodic save stores it at the next tick after a jump of more than 5 s.
            QTRY_VERIFY_WITH_TIMEOUT(stored_positions().contains(file), 3000);
            QVERIFY(stored_positions().value(file).toInt() >= 8000);
            QVERIFY(window.close());
        }
        MediaPlayer window;
        window.play_media(file);
        QTRY_VERIFY_WITH_TIMEOUT(window.engine->position() >= 8000, 5000);
    }

    void switching_files_stores_the_outgoing_position() {
        const QString first = data_file("long.ogg");
        MediaPlayer window;
        window.play_media(first);
        QVERIFY(playing_with_duration(window));
        window.update_timer->stop(); // no periodic save: only the switch stores it
        window.seek_position(6000);
        QTRY_VERIFY(window.engine->position() >= 6000);
        QVERIFY(!stored_positions().contains(first));
        window.play_media(data_file("clip.webm"));
        QVERIFY(stored_positions().value(first).toInt() >= 6000);
    }

    void resume_is_dropped_when_another_file_starts() {
        // Two long files, so a resume wrongly applied to the second would show.
        QTemporaryDir folder;
        const QString first = folder.filePath("first.ogg");
        const QString second = folder.filePath("second.ogg");
        QVERIFY(QFile::copy(data_file("long.ogg"), first));
        QVERIFY(QFile::copy(data_file("long.ogg"), second));
        PlaybackPositionManager(FileManager::get_positions_path()).set_position(first, 12000);
        MediaPlayer window;
        window.play_media(first);
        window.play_media(second); // within the 500 ms of the first one's resume
        QVERIFY(playing_with_duration(window));
        QTest::qWait(900);
        QCOMPARE(window.current_media, second);
        QVERIFY(window.engine->position() < 5000);
    }

    void close_without_known_duration_stores_no_position() {
        {
            MediaPlayer window;
            window.current_media = data_file("long.ogg"); // loaded, duration not reported yet
            QVERIFY(window.close());
        }
        QVERIFY(!QFile::exists(FileManager::get_positions_path()));
    }
};

NUVRA_TEST_MAIN(TestTimeline)
#include "tst_timeline.moc"
