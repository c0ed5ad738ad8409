// The cues of an embedded track handed over ahead of their time, timed for the secondary
// subtitle: ordered, kept once when the media gives them again, ASS events shown as their text.

#include "subtitles/track_cues.h"

#include <QTest>

using nuvra::TrackCues;

class TestTrackCues : public QObject {
    Q_OBJECT

private slots:
    void timed_and_kept_once() {
        TrackCues cues;
        // Out of order, one given twice (a seek back), one without a duration, an empty one.
        cues.add("second", 2000, 1000, false);
        cues.add("first\n", 0, 2500, false);
        cues.add("second", 2000, 1000, false);
        cues.add("open", 10000, 0, false);
        cues.add(" ", 5000, 1000, false);
        QCOMPARE(cues.size(), 3);
        QCOMPARE(cues.text_at(-1), QString());
        QCOMPARE(cues.text_at(1000), QString("first"));
        // Both on screen: one under the other, the earlier first.
        QCOMPARE(cues.text_at(2200), QString("first\nsecond"));
        QCOMPARE(cues.text_at(3000), QString("second"));
        QCOMPARE(cues.text_at(3001), QString());
        // Without a duration, three seconds.
        QCOMPARE(cues.text_at(13000), QString("open"));
        QCOMPARE(cues.text_at(13001), QString());
        cues.clear();
        QCOMPARE(cues.text_at(1000), QString());
    }

    void ass_events_as_their_text_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("0,0,Default,,0,0,0,,Hello") << "Hello";
        QTest::newRow("commas in the text, line breaks")
            << QByteArray("12,0,Sign,Bob,10,10,20,,One, two\\Nthree\\hfour")
            << "One, two\nthree four";
        // Override blocks are left for the cue reader, which drops them.
        QTest::newRow("override block") << QByteArray("1,0,D,,0,0,0,,{\\i1}x") << "{\\i1}x";
        QTest::newRow("too few fields") << QByteArray("1,0,Default") << QString();
    }

    void ass_events_as_their_text() {
        QFETCH(QByteArray, packet);
        QFETCH(QString, text);
        QCOMPARE(TrackCues::ass_event_text(packet), text);
        TrackCues cues;
        cues.add(packet, 0, 1000, true);
        QCOMPARE(cues.text_at(500), text);
    }
};

QTEST_MAIN(TestTrackCues)
#include "tst_track_cues.moc"
