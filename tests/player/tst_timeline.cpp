// The window's timeline, volume and resume positions, with the real engine.

#include "test_support.h"

#include "fake_engine.h"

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

#include <limits>

using nuvra::test::data_file;

namespace {

// Runs the event loop until the engine is both playing and knows a length above 0, and gives false
// after 10 s. Tests that seek near the end or compare with the length need both, as a file can be
// open before its length is reported.
bool playing_with_duration(MediaPlayer &window) {
    return QTest::qWaitFor(
        [&] {
            return window.session().engine()->state() == nuvra::MediaEngine::State::Playing &&
                   window.session().engine()->duration() > 0;
        },
        10000);
}

// Reads the file afresh at each call, so it can be polled while a window is still saving. A
// missing or unreadable file gives an empty object, and the caller's contains() is then simply
// false. Keys are media paths, values milliseconds.
QJsonObject stored_positions() {
    QFile file(FileManager::get_positions_path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// -1 lies outside the volume range, so a volume that was never stored is told apart from a stored
// 0.
int stored_volume() {
    return QSettings(FileManager::get_settings_path(), QSettings::IniFormat)
        .value("volume", -1)
        .toInt();
}

} // namespace

class TestTimeline : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so no volume or position is carried from one to the next.
    // Within a function nothing is wiped, which lets a second window find what the first one
    // stored.
    void init() { nuvra::test::home().wipe(); }

    void volume_is_applied_and_stored() {
        MediaPlayer window;
        window.volume_slider->setValue(30);
        QCOMPARE(window.session().volume(), 30);
        // The session counts in percent and the engine in fractions: 30 becomes 0.3.
        QCOMPARE(window.session().engine()->volume(), 0.3f);
        QCOMPARE(window.volume_label->text(), QString("30%"));
        QCOMPARE(stored_volume(), 30);

        window.volume_down();
        window.volume_down();
        window.volume_down();
        QCOMPARE(window.session().volume(), 0);
        // Up to the engine's highest volume (150 % where it amplifies), never past it.
        const int highest = window.volume_slider->maximum();
        // From 5 below the top, one step up has to end exactly on the maximum: with 150, from 145
        // to 150.
        window.volume_slider->setValue(highest - 5);
        window.volume_up();
        QCOMPARE(window.session().volume(), highest);
        QCOMPARE(stored_volume(), highest);
    }

    void mute_rules() {
        MediaPlayer window;
        const int highest = window.volume_slider->maximum();
        window.volume_slider->setValue(highest);
        window.session().set_muted(!window.session().is_muted());
        QVERIFY(window.session().is_muted());
        // Muted by the engine, its level kept.
        QVERIFY(window.session().engine()->is_muted());
        // Muting leaves the engine's level and the slider alone and only the label falls to 0%, so
        // unmuting has a level to return to.
        QCOMPARE(window.session().engine()->volume(), float(highest) / 100.0f);
        QCOMPARE(window.volume_label->text(), QString("0%"));
        QCOMPARE(window.volume_slider->value(), highest);
        // QIcon has no equality operator; copies of one icon share its cache key.
        QCOMPARE(window.volume_btn->icon().cacheKey(), window.volume_mute_icon.cacheKey());

        window.volume_up(); // at the top nothing changes, so nothing unmutes
        QVERIFY(window.session().is_muted());
        window.volume_slider->setValue(0); // dragging to 0 keeps the mute
        QVERIFY(window.session().is_muted());
        window.volume_slider->setValue(40); // any level above 0 unmutes there
        QVERIFY(!window.session().is_muted());
        QVERIFY(!window.session().engine()->is_muted());
        QCOMPARE(window.session().engine()->volume(), 0.4f);
        QCOMPARE(window.volume_btn->icon().cacheKey(), window.volume_icon.cacheKey());

        window.session().set_muted(!window.session().is_muted());
        window.session().set_muted(!window.session().is_muted());
        QCOMPARE(window.volume_label->text(), QString("40%"));
        QCOMPARE(window.session().engine()->volume(), 0.4f);
    }

    void labels_and_seek_steps() {
        MediaPlayer window;
        window.seek_forward(); // no media: both steps land on 0
        QCOMPARE(window.session().engine()->position(), qint64(0));

        window.session().open(data_file("long.ogg"));
        QVERIFY(playing_with_duration(window));
        const qint64 duration = window.session().engine()->duration();
        QCOMPARE(window.progress_slider->maximum(), int(duration));
        QCOMPARE(window.duration_label->text(), QString("00:20"));
        QCOMPARE(window.position_manager->current_duration, duration);

        window.seek_position(15000);
        // Seeking takes effect later, so the step forward must wait for the new position or it
        // would start from the old one.
        QTRY_VERIFY(window.session().engine()->position() >= 15000);
        window.seek_forward();
        // About 5 s are left of the 20, and the step has to stop at the end itself.
        QTRY_COMPARE(window.session().engine()->position(), duration);

        window.seek_position(4000);
        QTRY_VERIFY(window.session().engine()->position() >= 4000);
        window.seek_backward();
        QTRY_VERIFY(window.session().engine()->position() < 1000);
        QTRY_VERIFY(window.time_label->text() == "00:00");
    }

    void position_resumes_after_restart() {
        const QString file = data_file("long.ogg");
        {
            MediaPlayer window;
            window.session().open(file);
            QVERIFY(playing_with_duration(window));
            window.seek_position(8000);
            // The periodic save stores it at the next tick after a jump of more than 5 s.
            QTRY_VERIFY_WITH_TIMEOUT(stored_positions().contains(file), 3000);
            // Playback goes on between the seek and the save, so the stored value may be a little
            // above 8000.
            QVERIFY(stored_positions().value(file).toInt() >= 8000);
            QVERIFY(window.close());
        }
        MediaPlayer window;
        window.session().open(file);
        // This window never seeks. Playing from 0 would need 8 s to get here, so reaching it
        // within 5 s shows that the stored position was used.
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() >= 8000, 5000);
    }

    // Storing the outgoing position and dropping a resume when another file starts are the
    // session's (tst_playback_session).

    void seek_bar_of_a_length_past_what_it_counts() {
        // A damaged container's length of 4,294,967 s, as ffprobe reads one: the bar starts empty.
        auto engine = std::make_unique<nuvra::test::FakeEngine>();
        // The window takes ownership of the engine on the next line; this plain pointer stays
        // usable only while the window lives.
        nuvra::test::FakeEngine *fake = engine.get();
        MediaPlayer window(std::move(engine));
        window.session().open(data_file("long.ogg"));
        // In milliseconds this is beyond the slider's int, whose top is 2147483647. Cut to 32 bits
        // it would turn into -296, so the maximum has to stop at the int limit, while a position
        // of 1000 still shows as 1000.
        fake->report_loaded(4294967000);
        fake->report_position(1000);
        QCOMPARE(window.progress_slider->maximum(), std::numeric_limits<int>::max());
        QCOMPARE(window.progress_slider->value(), 1000);
        fake->report_position(3000000000);
        QCOMPARE(window.progress_slider->value(), std::numeric_limits<int>::max());
    }

    void close_without_known_duration_stores_no_position() {
        {
            // The fake engine reports only what a test tells it to, so without report_loaded() the
            // length stays unknown up to the close.
            MediaPlayer window(std::make_unique<nuvra::test::FakeEngine>());
            window.session().open(data_file("long.ogg")); // loaded, duration not reported yet
            QVERIFY(window.close());
        }
        QVERIFY(!QFile::exists(FileManager::get_positions_path()));
    }
};

NUVRA_TEST_MAIN(TestTimeline)
#include "tst_timeline.moc"
