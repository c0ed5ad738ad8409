// The per-file memory of the subtitle choice and delay, in its own file beside the positions.

#include "storage/app_settings.h"
#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"
#include "storage/track_choice_store.h"

#include "test_support.h"

#include <QFileInfo>

using nuvra::test::home;

class TestTrackChoices : public QObject {
    Q_OBJECT

private slots:
    void init() { home().wipe(); }

    void kept_across_stores_by_normalised_path() {
        {
            TrackChoiceStore store;
            store.set_choice("C:\\Films\\Film.mkv", {"track:1", -300});
            store.set_choice("/films/other.mkv", {"file:/films/other.ar.srt", 0});
        }
        TrackChoiceStore store;
        QCOMPARE(store.choice("C:/Films/Film.mkv"), (TrackChoice{"track:1", -300}));
        QCOMPARE(store.choice("/films/other.mkv").subtitle, QString("file:/films/other.ar.srt"));
        QVERIFY(store.choice("/films/never.mkv").is_default());

        // Back to the default: the entry goes.
        store.set_choice("/films/other.mkv", {});
        QVERIFY(!nuvra::test::read_file(TrackChoiceStore::default_path()).contains("other"));
        // The positions file is not touched.
        QVERIFY(!QFileInfo::exists(FileManager::get_positions_path()));
    }

    void forgiving_loader_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("entries");
        QTest::newRow("not JSON") << QByteArray("{\"a\": {") << 0;
        QTest::newRow("an array") << QByteArray("[1, 2]") << 0;
        QTest::newRow("values of the wrong type")
            << QByteArray(R"({"/a": 5, "/b": {"subtitle": 3, "subtitle_delay_ms": "x"},
                              "/c": {"subtitle": "off", "subtitle_delay_ms": 1e300},
                              "/d": {"subtitle_delay_ms": -200}})")
            << 2;
    }

    void forgiving_loader() {
        QFETCH(QByteArray, json);
        QFETCH(int, entries);
        QVERIFY(nuvra::test::write_file(TrackChoiceStore::default_path(), json));
        const QHash<QString, TrackChoice> parsed = TrackChoiceStore::parse(json);
        QCOMPARE(parsed.size(), entries);
        TrackChoiceStore store; // reads the same file without complaint
        if (entries == 2) {
            QCOMPARE(store.choice("/c"), (TrackChoice{"off", 0})); // the absurd delay dropped
            QCOMPARE(store.choice("/d"), (TrackChoice{"", -200}));
        }
    }

    void settings_reset_removes_it() {
        TrackChoiceStore().set_choice("/films/film.mkv", {"off", 100});
        QVERIFY(QFileInfo::exists(TrackChoiceStore::default_path()));
        QVERIFY(AppSettings().reset_to_defaults());
        QVERIFY(!QFileInfo::exists(TrackChoiceStore::default_path()));
        QVERIFY(TrackChoiceStore().choice("/films/film.mkv").is_default());
    }
};

NUVRA_TEST_MAIN(TestTrackChoices)
#include "tst_track_choices.moc"
