// Telling streams from local paths, and the forms a stream is stored and shown in.

#include "test_support.h"

#include "media/playlist_file.h"
#include "media/stream_url.h"

class TestStreamUrl : public QObject {
    Q_OBJECT

private slots:
    void recognised_data();
    void recognised();
    void stored_forms_data();
    void stored_forms();
};

void TestStreamUrl::recognised_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stream");
    QTest::addColumn<bool>("hls");

    QTest::newRow("http") << "http://example.com/film.mp4" << true << false;
    QTest::newRow("https, upper-case scheme") << "HTTPS://Example.com/a.webm" << true << false;
    QTest::newRow("HLS") << "https://cdn.example.com/live/index.m3u8?token=abc" << true << true;
    QTest::newRow("HLS, upper-case suffix") << "http://h.example/LIVE.M3U8" << true << true;
    QTest::newRow("white space around") << "  http://127.0.0.1:8080/x.ogg\n" << true << false;
    QTest::newRow("credentials and port") << "http://ann:pw@h.example:81/x" << true << false;
    QTest::newRow("no path") << "http://radio.example" << true << false;
    QTest::newRow("local path") << "/home/ann/film.mp4" << false << false;
    QTest::newRow("relative path with a colon") << "http:film.mp4" << false << false;
    QTest::newRow("file URL") << "file:///home/ann/film.mp4" << false << false;
    QTest::newRow("other scheme") << "rtsp://h.example/stream" << false << false;
    QTest::newRow("no host") << "http:///film.mp4" << false << false;
    QTest::newRow("space in the host") << "http://ex ample.com/x" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("a text with an address inside") << "see http://h.example/x" << false << false;
}

void TestStreamUrl::recognised() {
    QFETCH(QString, text);
    QFETCH(bool, stream);
    QFETCH(bool, hls);
    QCOMPARE(nuvra::is_stream_url(text), stream);
    QCOMPARE(nuvra::stream_url(text).isValid(), stream);
    QCOMPARE(nuvra::is_hls_url(nuvra::stream_url(text)), hls);
    // A stream may be a recent file or the last media (none of the paths here exists).
    QCOMPARE(nuvra::is_rememberable_media(text), stream);
}

void TestStreamUrl::stored_forms_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("without_credentials");
    QTest::addColumn<QString>("resume_key");
    QTest::addColumn<QString>("name");

    QTest::newRow("user and password")
        << "https://ann:s%40cret@cdn.example.com/films/a.mp4?token=1#t=10"
        << "https://cdn.example.com/films/a.mp4?token=1#t=10"
        << "https://cdn.example.com/films/a.mp4"
        << "a.mp4";
    QTest::newRow("user alone") << "http://ann@h.example/x.m3u8"
                                << "http://h.example/x.m3u8"
                                << "http://h.example/x.m3u8"
                                << "x.m3u8";
    QTest::newRow("port kept, host in lower case") << "http://H.Example:8080/live/?a=b"
                                                   << "http://h.example:8080/live/?a=b"
                                                   << "http://h.example:8080/live/"
                                                   << "h.example";
    QTest::newRow("encoded name shown decoded") << "http://h.example/Caf%C3%A9%20Noir.mp4"
                                                << "http://h.example/Caf%C3%A9%20Noir.mp4"
                                                << "http://h.example/Caf%C3%A9%20Noir.mp4"
                                                << "Café Noir.mp4";
    QTest::newRow("local path unchanged") << "/m/ann:pw@x/film?.mp4"
                                          << "/m/ann:pw@x/film?.mp4"
                                          << "/m/ann:pw@x/film?.mp4"
                                          << "film?.mp4";
}

void TestStreamUrl::stored_forms() {
    QFETCH(QString, path);
    QFETCH(QString, without_credentials);
    QFETCH(QString, resume_key);
    QFETCH(QString, name);
    QCOMPARE(nuvra::without_credentials(path), without_credentials);
    QCOMPARE(nuvra::resume_key(path), resume_key);
    QCOMPARE(nuvra::media_display_name(path), name);
}

NUVRA_TEST_MAIN(TestStreamUrl)
#include "tst_stream_url.moc"
