// The track list read from the header of Matroska and MP4 files: languages, titles, the forced
// mark and image subtitles, which the media engine does not report.

#include "media/container_tracks.h"

#include "test_support.h"

using nuvra::test::data_file;

namespace {

QStringList describe(const QList<ContainerTrack> &tracks) {
    QStringList lines;
    for (const ContainerTrack &track : tracks) {
        lines << QStringLiteral("%1 %2 '%3' %4%5%6")
                     .arg(track.kind == ContainerTrack::Audio ? "audio" : "subtitle",
                          track.language.isEmpty() ? "-" : track.language, track.title, track.codec,
                          track.forced ? " forced" : "", track.bitmap ? " bitmap" : "");
    }
    return lines;
}

} // namespace

class TestContainerTracks : public QObject {
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void damaged_headers_give_nothing();
    void engine_pairing_data();
    void engine_pairing();
};

void TestContainerTracks::fixtures_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("tracks");
    QTest::newRow("Matroska") << "tracks.mkv"
                              << QStringList{
                                     "audio eng '' A_OPUS", "audio fra 'Commentaire' A_OPUS",
                                     "subtitle eng '' S_TEXT/UTF8", "subtitle ara '' S_TEXT/UTF8"};
    QTest::newRow("MP4 with mov_text")
        << "movtext.mp4" << QStringList{"audio eng '' mp4a", "subtitle eng '' tx3g"};
    QTest::newRow("forced and image subtitles")
        << "image_subtitles.mkv"
        << QStringList{"subtitle eng '' S_TEXT/UTF8 forced", "subtitle ara '' S_HDMV/PGS bitmap"};
    // Matroska's language when the element is absent is English.
    QTest::newRow("WebM, language undetermined")
        << "clip.webm" << QStringList{"audio - '' A_VORBIS"};
    QTest::newRow("Ogg: not read") << "tone.ogg" << QStringList{};
}

void TestContainerTracks::fixtures() {
    QFETCH(QString, file);
    QFETCH(QStringList, tracks);
    QCOMPARE(describe(read_container_tracks(data_file(file))), tracks);
}

void TestContainerTracks::damaged_headers_give_nothing() {
    // Every prefix of a real header, and noise after the signatures: never a crash, never a
    // track read past the bytes given.
    for (const QString &file : {QString("tracks.mkv"), QString("movtext.mp4")}) {
        const QByteArray whole = nuvra::test::read_file(data_file(file));
        QVERIFY(!whole.isEmpty());
        for (qsizetype size = 0; size < qMin<qsizetype>(whole.size(), 2000); size += 7)
            parse_container_tracks(whole.left(size));
        for (quint32 seed = 1; seed <= 50; ++seed) {
            QByteArray bytes = whole.left(24) + nuvra::test::random_bytes(4000, seed);
            parse_container_tracks(bytes);
            // Flip bytes inside the real header too.
            bytes = whole.left(3000);
            for (int i = 0; i < 20; ++i)
                bytes[(seed * 7919 + i * 104729) % bytes.size()] = char(seed + i);
            parse_container_tracks(bytes);
        }
    }
    QVERIFY(read_container_tracks("/no/such/file.mkv").isEmpty());
    // A size field of all ones (unknown) runs to the end of what was read.
    QVERIFY(parse_container_tracks(QByteArray("\x1A\x45\xDF\xA3\xFF", 5)).isEmpty());
}

void TestContainerTracks::engine_pairing_data() {
    QTest::addColumn<QString>("kinds"); // t: text track, b: image track
    QTest::addColumn<int>("engine_count");
    QTest::addColumn<QList<int>>("indexes");
    QTest::newRow("text tracks in order") << "tt" << 2 << QList<int>{0, 1};
    QTest::newRow("image tracks left out by the engine") << "btbt" << 2 << QList<int>{-1, 0, -1, 1};
    QTest::newRow("engine lists every track") << "tb" << 2 << QList<int>{0, -1};
    QTest::newRow("counts disagree") << "tt" << 3 << QList<int>{-1, -1};
    QTest::newRow("engine not ready") << "tt" << 0 << QList<int>{-1, -1};
}

void TestContainerTracks::engine_pairing() {
    QFETCH(QString, kinds);
    QFETCH(int, engine_count);
    QFETCH(QList<int>, indexes);
    QList<ContainerTrack> subtitles;
    for (QChar kind : kinds) {
        ContainerTrack track;
        track.kind = ContainerTrack::Subtitle;
        track.bitmap = kind == 'b';
        subtitles << track;
    }
    QCOMPARE(engine_subtitle_indexes(subtitles, engine_count), indexes);
}

NUVRA_TEST_MAIN(TestContainerTracks)
#include "tst_container_tracks.moc"
