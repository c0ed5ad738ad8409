// The per-file memory of the subtitle choice, the subtitle delay and the audio delay, in its own
// file beside the positions.

#include "storage/app_settings.h"
#include "storage/file_manager.h"
#include "storage/playback_position_manager.h"
#include "storage/track_choice_store.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

using nuvra::test::home;

namespace {

// A media file that exists, in the test's home: entries of missing files are pruned.
QString media(const QString &name) {
    const QString path = QDir(home().path()).filePath("Documents/" + name);
    if (!QFileInfo::exists(path))
        nuvra::test::write_file(path, "media");
    return path;
}

QJsonObject stored() {
    return QJsonDocument::fromJson(nuvra::test::read_file(TrackChoiceStore::default_path()))
        .object();
}

} // namespace

class TestTrackChoices : public QObject {
    Q_OBJECT

private slots:
    void init() { home().wipe(); }

    void kept_across_stores_by_normalised_path() {
        const QString film = media("Film.mkv");
        QString backslashed = film;
        backslashed.replace('/', '\\');
        const QString other = media("other.mkv");
        {
            TrackChoiceStore store;
            store.set_choice(backslashed, {"track:1", -300, 0});
            store.set_choice(other, {"file:/films/other.ar.srt", 0, 0});
        }
        TrackChoiceStore store;
        QCOMPARE(store.choice(film), (TrackChoice{"track:1", -300, 0}));
        QCOMPARE(store.choice(other).subtitle, QString("file:/films/other.ar.srt"));
        QVERIFY(store.choice(media("never.mkv")).is_default());

        // Back to the default: the entry goes.
        store.set_choice(other, {});
        store.flush();
        QVERIFY(!stored().contains(other));
        QVERIFY(stored().contains(film));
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
                              "/d": {"subtitle_delay_ms": -200},
                              "/e": {"audio_delay_ms": 1e300, "subtitle_delay_ms": 300},
                              "/f": {"audio_delay_ms": "300"},
                              "/g": {"secondary_subtitle": 4},
                              "/h": {"secondary_subtitle": "track:1"}})")
            << 4;
    }

    void forgiving_loader() {
        QFETCH(QByteArray, json);
        QFETCH(int, entries);
        const QHash<QString, TrackChoice> parsed = TrackChoiceStore::parse(json);
        QCOMPARE(parsed.size(), entries);
        if (entries == 4) {
            QCOMPARE(parsed.value("/c"), (TrackChoice{"off", 0, 0})); // the absurd delay dropped
            QCOMPARE(parsed.value("/d"), (TrackChoice{"", -200, 0}));
            QCOMPARE(parsed.value("/e"), (TrackChoice{"", 300, 0}));
            QCOMPARE(parsed.value("/h"), (TrackChoice{"", 0, 0, "track:1"}));
        }
        // The store reads the same file without complaint.
        QVERIFY(nuvra::test::write_file(TrackChoiceStore::default_path(), json));
        TrackChoiceStore store;
        QVERIFY(store.choice("/c").is_default()); // no such file: pruned
    }

    // Files written before the audio delay and the secondary subtitle existed read with neither;
    // one written now keeps them beside the subtitle fields.
    void audio_delay_beside_the_subtitle_choice() {
        const QString film = media("Film.mkv");
        const QString old_entry = QStringLiteral(R"({"%1": {"subtitle": "track:0",
                                                              "subtitle_delay_ms": 400}})")
                                      .arg(film);
        QVERIFY(nuvra::test::write_file(TrackChoiceStore::default_path(), old_entry.toUtf8()));
        {
            TrackChoiceStore store;
            QCOMPARE(store.choice(film), (TrackChoice{"track:0", 400, 0}));
            store.set_choice(film, {"track:0", 400, -250});
        }
        QCOMPARE(TrackChoiceStore().choice(film), (TrackChoice{"track:0", 400, -250}));
        QCOMPARE(stored().value(film).toObject().value("audio_delay_ms").toInt(), -250);

        // An audio delay alone is worth an entry.
        {
            TrackChoiceStore store;
            store.set_choice(film, {"", 0, 100});
        }
        QCOMPARE(TrackChoiceStore().choice(film), (TrackChoice{"", 0, 100}));

        // So is a secondary subtitle alone.
        const QString second = "file:" + media("Film.fr.srt");
        {
            TrackChoiceStore store;
            store.set_choice(film, {"", 0, 0, second});
        }
        QCOMPARE(TrackChoiceStore().choice(film), (TrackChoice{"", 0, 0, second}));
        QCOMPARE(stored().value(film).toObject().value("secondary_subtitle").toString(), second);
    }

    // Ten presses of a delay key write the file once, after the last, with the last value.
    void written_once_the_changes_settle() {
        const QString film = media("Film.mkv");
        const QString path = TrackChoiceStore::default_path();
        TrackChoiceStore store(path, 0); // settles at the next turn of the event loop
        for (int press = 1; press <= 10; ++press) {
            store.set_choice(film, {"", press * 100, 0});
            QVERIFY2(!QFileInfo::exists(path),
                     qPrintable(QString("written at press %1").arg(press)));
        }
        QVERIFY(store.write_pending());
        QTRY_VERIFY(QFileInfo::exists(path));
        QVERIFY(!store.write_pending());
        QCOMPARE(stored().value(film).toObject().value("subtitle_delay_ms").toInt(), 1000);

        // Written once: nothing writes it again while nothing changes.
        QVERIFY(QFile::remove(path));
        QCoreApplication::processEvents();
        QVERIFY(!QFileInfo::exists(path));
        // Setting what is already stored is no change.
        store.set_choice(film, {"", 1000, 0});
        QVERIFY(!store.write_pending());
    }

    // What has not settled yet is written at close (flush) and when the store goes; a reset of
    // the data folder cancels it.
    void pending_change_flushed_or_cancelled() {
        const QString film = media("Film.mkv");
        const QString path = TrackChoiceStore::default_path();
        {
            TrackChoiceStore store;
            store.set_choice(film, {"off", 0, 0});
            QVERIFY(!QFileInfo::exists(path));
            store.flush();
            QCOMPARE(stored().value(film).toObject().value("subtitle").toString(), QString("off"));

            store.set_choice(film, {"off", -100, 0});
        } // destroyed with the change waiting
        QCOMPARE(stored().value(film).toObject().value("subtitle_delay_ms").toInt(), -100);

        {
            TrackChoiceStore store;
            store.set_choice(film, {"off", 700, 0});
            QVERIFY(AppSettings().reset_to_defaults());
            store.cancel_pending_write();
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    // Entries of files deleted since are dropped when the file is read, and the next write leaves
    // them out; addresses of streams are kept.
    void entries_of_missing_files_pruned() {
        const QString kept = media("Kept.mkv");
        const QString gone = media("Gone.mkv");
        const QString stream = QStringLiteral("https://example.com/live.m3u8");
        {
            TrackChoiceStore store;
            store.set_choice(kept, {"off", 0, 0});
            store.set_choice(gone, {"track:0", 0, 0});
            store.set_choice(stream, {"track:1", 0, 0});
        }
        QCOMPARE(stored().size(), 3);
        QVERIFY(QFile::remove(gone));

        {
            TrackChoiceStore store;
            QVERIFY(store.choice(gone).is_default());
            QCOMPARE(store.choice(kept).subtitle, QString("off"));
            QCOMPARE(store.choice(stream).subtitle, QString("track:1"));
            // Restoring the file later does not bring the entry back.
            media("Gone.mkv");
            QVERIFY(store.choice(gone).is_default());
        }
        const QJsonObject after = stored();
        QCOMPARE(after.keys(), QStringList({kept, stream}));
    }

    void settings_reset_removes_it() {
        const QString film = media("film.mkv");
        TrackChoiceStore().set_choice(film, {"off", 100, 0});
        QVERIFY(QFileInfo::exists(TrackChoiceStore::default_path()));
        QVERIFY(AppSettings().reset_to_defaults());
        QVERIFY(!QFileInfo::exists(TrackChoiceStore::default_path()));
        QVERIFY(TrackChoiceStore().choice(film).is_default());
    }
};

NUVRA_TEST_MAIN(TestTrackChoices)
#include "tst_track_choices.moc"
