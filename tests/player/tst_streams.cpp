// Network streams in the main window, from an HTTP server the test runs on 127.0.0.1: a file
// served whole and by ranges, an HLS playlist of three segments, a 404, a server that is down, one
// that closes the connection mid-stream and one that stops sending; what is stored of them.

#include "test_support.h"

#include "engine/media_engine.h"
#include "media/stream_url.h"
#include "player/media_player.h"
#include "player/mpris.h"
#include "storage/app_settings.h"
#include "storage/file_manager.h"
#include "storage/settings_keys.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

using nuvra::test::data_file;
using State = nuvra::MediaEngine::State;

namespace {

// A small HTTP/1.1 server: GET of the files it was given, whole or by one byte range; "/missing"
// answers 404, "/unavailable" 503, "/loop/<name>" redirects to itself; "/broken/<name>" sends the
// file's first 12 KiB and closes, and closes every later connection at once; "/stalled/<name>"
// sends them and then nothing while the connection stays open; "/trickle/<name>" sends the file at
// 4 kB/s.
class TestServer : public QObject {
public:
    TestServer() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }
    void serve(const QString &name, const QString &path) { files_[name] = path; }
    QString url(const QString &name) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(name);
    }
    quint16 port() const { return server_.serverPort(); }
    QStringList requests; // "GET /path" lines, with " range" when a Range was asked for

private:
    void answer(QTcpSocket *socket) {
        QByteArray &buffer = pending_[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        QString path = QString::fromUtf8(request.value(1));
        path = path.section('?', 0, 0);
        qint64 range_start = -1;
        static const QRegularExpression range_line(QStringLiteral("^range:\\s*bytes=(\\d+)-"),
                                                   QRegularExpression::CaseInsensitiveOption);
        for (const QByteArray &line : lines) {
            const auto match = range_line.match(QString::fromLatin1(line.trimmed()));
            if (match.hasMatch())
                range_start = match.captured(1).toLongLong();
        }
        requests << "GET " + path + (range_start > 0 ? " range" : "");

        QString mode;
        QString name = path.mid(1);
        // A redirect to itself, for ever.
        if (name.startsWith("loop/")) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + path.toUtf8() +
                          "\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        if (name == "unavailable") {
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n"
                          "Connection: close\r\n\r\nbusy");
            socket->disconnectFromHost();
            return;
        }
        if (name.startsWith("broken/") || name.startsWith("stalled/") ||
            name.startsWith("trickle/")) {
            mode = name.section('/', 0, 0);
            name = name.section('/', 1);
        }
        // The server is gone after the first answer: later connections close at once.
        if (mode == "broken" && broken_served_) {
            socket->abort();
            return;
        }
        if (!files_.contains(name)) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
                          "not found");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray body = nuvra::test::read_file(files_.value(name));
        const qint64 start = qBound<qint64>(0, range_start, body.size());
        QByteArray reply =
            range_start >= 0 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        if (range_start >= 0)
            reply += QStringLiteral("Content-Range: bytes %1-%2/%3\r\n")
                         .arg(start)
                         .arg(body.size() - 1)
                         .arg(body.size())
                         .toLatin1();
        reply +=
            "Accept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(body.size() - start) +
            "\r\n";
        reply += name.endsWith(".m3u8") ? "Content-Type: application/vnd.apple.mpegurl\r\n"
                                        : "Content-Type: application/octet-stream\r\n";
        reply += "\r\n";
        socket->write(reply);
        if (mode.isEmpty()) {
            socket->write(body.mid(start));
        } else if (mode == "trickle") {
            auto *timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket,
                    [socket, timer, rest = body.mid(start)]() mutable {
                        socket->write(rest.left(400));
                        rest.remove(0, 400);
                        if (rest.isEmpty())
                            timer->stop();
                    });
            timer->start(100);
        } else {
            socket->write(body.mid(start, 12288));
            if (mode == "broken") {
                broken_served_ = true;
                socket->flush();
                socket->abort();
            }
        }
    }

    QTcpServer server_;
    QHash<QString, QString> files_;
    QHash<QTcpSocket *, QByteArray> pending_;
    bool broken_served_ = false;
};

bool wait_for_state(MediaPlayer &window, State state, int timeout = 15000) {
    return QTest::qWaitFor([&] { return window.session().engine()->state() == state; }, timeout);
}

// What the window showed while the first error box was open, read from inside the box's own
// event loop before the box is answered.
struct ErrorBox {
    QString text;           // empty when no box came
    QString details;        // the engine's own words
    QString desktop_status; // the desktop media controls' PlaybackStatus
    bool play_icon = false; // the play button offers play
    bool playing = true;
    qint64 played_ms = 0; // the furthest position seen before the box
};

ErrorBox answer_error_box(MediaPlayer &window, int timeout = 20000) {
    ErrorBox seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            seen.played_ms = qMax(seen.played_ms, window.session().engine()->position());
            return;
        }
        poll.stop();
        seen.text = box->text();
        seen.details = box->detailedText();
        if (window.mpris_service)
            seen.desktop_status =
                window.mpris_service->player_snapshot().value("PlaybackStatus").toString();
        seen.play_icon = window.play_btn->icon().cacheKey() == window.play_icon.cacheKey();
        seen.playing = window.session().is_playing();
        box->close();
    });
    poll.start();
    if (!QTest::qWaitFor([&] { return !seen.text.isEmpty(); }, timeout))
        return ErrorBox();
    return seen;
}

} // namespace

class TestStreams : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { nuvra::test::home().wipe(); }

    void plays_a_file_served_whole_and_by_ranges();
    void resume_position_and_recent_entry_without_credentials();
    void hls_playlist_of_three_segments();
    void failures_end_in_the_error_box_data();
    void failures_end_in_the_error_box();
    void slow_stream_shows_its_buffering_and_is_never_called_stopped();
    void a_stopped_or_stalled_stream_lets_its_server_go();
    void open_url_refuses_what_is_not_a_stream();
    void stream_from_a_playlist_file_the_command_line_a_drop_and_recent_files();

private:
    QTemporaryDir fixtures;
    QString long_file() const { return fixtures.filePath("long.mka"); }
};

// The 20 s tone in Matroska, whose header gives the duration at once (an Ogg file's duration over
// HTTP needs a read of its end first).
void TestStreams::initTestCase() {
    QVERIFY(fixtures.isValid());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", data_file("long.ogg"), "-c",
                            "copy", fixtures.filePath("long.mka")});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        QSKIP("ffmpeg cannot make the Matroska copy here");
}

void TestStreams::plays_a_file_served_whole_and_by_ranges() {
    TestServer server;
    server.serve("long.ogg", long_file());
    MediaPlayer window;
    QVERIFY(window.open_url_address(server.url("long.ogg")));
    QCOMPARE(window.session().current(), server.url("long.ogg"));
    QVERIFY(wait_for_state(window, State::Playing));
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->duration() > 19000, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 200, 15000);
    // A seek goes on playing from there (the server answers ranges when asked).
    window.session().engine()->seek(12000);
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() >= 12000, 15000);
    QVERIFY(window.session().is_playing());
    QVERIFY(window.windowTitle().startsWith("long.ogg"));
}

void TestStreams::resume_position_and_recent_entry_without_credentials() {
    TestServer server;
    server.serve("long.ogg", long_file());
    const QString secret =
        QStringLiteral("http://ann:s3cret@127.0.0.1:%1/long.ogg?token=first").arg(server.port());
    const QString plain = QStringLiteral("http://127.0.0.1:%1/long.ogg").arg(server.port());
    {
        // The address with credentials goes nowhere with them.
        AppSettings().save_setting(settings_keys::remember_last_file, true);
        MediaPlayer window;
        window.session().open(secret);
        const QStringList recent =
            AppSettings().load_setting(settings_keys::recent_files).toStringList();
        QCOMPARE(recent.value(0),
                 QStringLiteral("http://127.0.0.1:%1/long.ogg?token=first").arg(server.port()));
        QCOMPARE(AppSettings().load_setting(settings_keys::last_media_file).toString(),
                 recent.value(0));

        // Its position is kept under the address without query string.
        window.session().open(plain + "?token=first");
        QVERIFY(wait_for_state(window, State::Playing));
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->duration() > 19000, 15000);
        window.session().engine()->seek(8000);
        QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() >= 8000, 15000);
        window.close(); // the close step stores the position
    }
    const QByteArray positions = nuvra::test::read_file(FileManager::get_positions_path());
    QVERIFY2(positions.contains(plain.toUtf8() + "\":"), positions.constData());
    QVERIFY(!positions.contains("token"));
    QVERIFY(!nuvra::test::read_file(FileManager::get_settings_path()).contains("s3cret"));

    // Another token names the same film: it resumes there.
    MediaPlayer window;
    window.session().open(plain + "?token=second");
    QVERIFY(wait_for_state(window, State::Playing));
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() >= 7500, 15000);
}

void TestStreams::hls_playlist_of_three_segments() {
    QTemporaryDir dir;
    const QString playlist = dir.filePath("index.m3u8");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner",
                            "-loglevel",
                            "error",
                            "-i",
                            data_file("long.ogg"),
                            "-t",
                            "6",
                            "-c:a",
                            "aac",
                            "-b:a",
                            "32k",
                            "-f",
                            "hls",
                            "-hls_time",
                            "2",
                            "-hls_list_size",
                            "0",
                            "-hls_playlist_type",
                            "vod",
                            "-hls_segment_filename",
                            dir.filePath("part%d.ts"),
                            playlist});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        QSKIP("ffmpeg cannot make the HLS playlist here");
    const QStringList parts = QDir(dir.path()).entryList({"part*.ts"});
    QVERIFY(parts.size() >= 3);

    TestServer server;
    server.serve("live/index.m3u8", playlist);
    for (const QString &part : parts)
        server.serve("live/" + part, dir.filePath(part));
    MediaPlayer window;
    QVERIFY(window.open_url_address(server.url("live/index.m3u8")));
    QVERIFY(wait_for_state(window, State::Playing));
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 2500,
                             20000); // into the second part
    QVERIFY(server.requests.contains("GET /live/part1.ts"));
}

void TestStreams::failures_end_in_the_error_box_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("played"); // the failure surely comes after it has played a while
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text"); // the box's text, the engine's own words left to details
    const QString failed = "The file could not be played. ";
    QTest::addRow("404") << "missing.ogg" << false << "English"
                         << failed + "The server answered with an error (HTTP 404).";
    QTest::addRow("503") << "unavailable" << false << "English"
                         << failed + "The server answered with an error (HTTP 503).";
    QTest::addRow("404 in Arabic") << "missing.ogg" << false << "Arabic"
                                   << "تعذّر تشغيل الملف. ردّ الخادم بخطأ (HTTP 404).";
    QTest::addRow("redirect loop")
        << "loop/long.ogg" << false << "English" << failed + "The server redirected too often.";
    QTest::addRow("server down") << "" << false << "English"
                                 << failed + "The server could not be reached.";
    QTest::addRow("server gone mid-stream") << "broken/long.ogg" << false << "English"
                                            << failed + "The connection to the server broke.";
    QTest::addRow("stream stops sending")
        << "stalled/long.ogg" << true << "English" << failed + "The stream stopped sending data.";
}

void TestStreams::failures_end_in_the_error_box() {
    QFETCH(QString, path);
    QFETCH(bool, played);
    QFETCH(QString, language);
    QFETCH(QString, text);
    AppSettings().save_setting(settings_keys::language, language);
    TestServer server;
    server.serve("long.ogg", long_file());
    QString url = server.url(path);
    if (path.isEmpty()) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1/long.ogg").arg(closed.serverPort());
    }
    MediaPlayer window;
    window.show();
    QTRY_VERIFY(window.mpris_service); // the desktop controls come after the first picture
    window.set_stream_stall_timeout(2000);
    window.open_url_address(url);
    const ErrorBox seen = answer_error_box(window);
    QVERIFY2(!seen.text.isEmpty(), "no error box");
    if (played)
        QVERIFY2(seen.played_ms >= 500, qPrintable(QString::number(seen.played_ms)));
    QCOMPARE(seen.text, text);
    if (path.contains("missing"))
        QCOMPARE(seen.details, QString("Not Found (404)"));
    // Stopped as soon as the error is known, while its box is still open.
    QCOMPARE(seen.desktop_status, QString("Stopped"));
    QVERIFY(seen.play_icon);
    QVERIFY(!seen.playing);
    // A consistent state: stopped, the play button offers play, the window answers.
    QTRY_VERIFY_WITH_TIMEOUT(!window.session().is_playing(), 5000);
    QVERIFY(window.session().engine()->state() != State::Playing);
    QCOMPARE(window.play_btn->icon().cacheKey(), window.play_icon.cacheKey());
    QCOMPARE(window.mpris_service->player_snapshot().value("PlaybackStatus").toString(),
             QString("Stopped"));
    // Nothing of it stored as a resume position.
    QVERIFY(!nuvra::test::read_file(FileManager::get_positions_path()).contains("127.0.0.1"));
}

// 64 kbit/s Opus sent at 4 kB/s: it fills its buffer, plays it, waits again, and so on; each wait
// is longer than the window's stall timeout, but data keeps coming.
void TestStreams::slow_stream_shows_its_buffering_and_is_never_called_stopped() {
    TestServer server;
    server.serve("slow.mka", data_file("formats/stream_64k.mka"));
    MediaPlayer window;
    window.show();
    window.set_stream_stall_timeout(1500);
    QVERIFY(window.open_url_address(server.url("trickle/slow.mka")));
    QSet<int> percents;
    qint64 played = 0;
    bool box = false;
    static const QRegularExpression buffering(QStringLiteral("^Buffering (\\d+)%$"));
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 9000 && !box) {
        QTest::qWait(20);
        const auto match = buffering.match(window.duration_label->text());
        if (match.hasMatch())
            percents.insert(match.captured(1).toInt());
        played = qMax(played, window.session().engine()->position());
        box = QApplication::activeModalWidget() != nullptr;
    }
    if (auto *open = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        const QString text = open->text();
        open->close();
        QFAIL(qPrintable("called stopped: " + text));
    }
    // The fill level shows as it rises, and what came plays.
    QVERIFY2(percents.size() >= 3, qPrintable(QString::number(percents.size())));
    QVERIFY2(played >= 1000, qPrintable(QString::number(played)));
    QVERIFY(window.session().engine()->state() == State::Playing);
}

// Stop lets the stream go (no connection left, no request more) and Play opens it again; a stream
// that stalled is let go the same way once its box is up.
void TestStreams::a_stopped_or_stalled_stream_lets_its_server_go() {
    TestServer server;
    server.serve("long.ogg", long_file());
    MediaPlayer window;
    QVERIFY(window.open_url_address(server.url("long.ogg")));
    QVERIFY(wait_for_state(window, State::Playing));
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 300, 15000);
    window.session().stop();
    QVERIFY(window.session().engine()->source().isEmpty());
    QCOMPARE(window.session().engine()->status(), nuvra::MediaEngine::Status::NoMedia);
    QCOMPARE(window.session().current(), server.url("long.ogg"));
    QCOMPARE(window.time_label->text(), QString("00:00"));
    const int asked = server.requests.size();
    QTest::qWait(1500);
    QCOMPARE(server.requests.size(), asked);
    window.session().toggle_play();
    QVERIFY(wait_for_state(window, State::Playing));
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->position() > 300, 15000);
    QCOMPARE(server.requests.size(), asked + 1);

    // Stalled: the box, and nothing asks the server again.
    window.set_stream_stall_timeout(1500);
    window.session().open(server.url("stalled/long.ogg"));
    QVERIFY(!answer_error_box(window).text.isEmpty());
    const int after_box = server.requests.size();
    QTest::qWait(2500);
    QCOMPARE(server.requests.size(), after_box);
    QVERIFY(window.session().engine()->source().isEmpty());
}

void TestStreams::open_url_refuses_what_is_not_a_stream() {
    MediaPlayer window;
    for (const QString &text :
         {QString("/tmp/film.mp4"), QString("ftp://h/x.mp4"), QString(), QString("http:film.mp4")})
        QVERIFY(!window.open_url_address(text));
    QVERIFY(window.session().current().isEmpty());
}

void TestStreams::stream_from_a_playlist_file_the_command_line_a_drop_and_recent_files() {
    TestServer server;
    server.serve("long.ogg", long_file());
    QTemporaryDir dir;
    const QString list = dir.filePath("list.m3u");
    QVERIFY(nuvra::test::write_file(list, server.url("long.ogg").toUtf8() + "\n"));
    {
        MediaPlayer window;
        window.open_paths({list});
        QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), server.url("long.ogg"), 5000);
        QVERIFY(wait_for_state(window, State::Playing));
        QCOMPARE(window.session().playlist().entries(), QStringList{server.url("long.ogg")});
    }
    {
        MediaPlayer window({server.url("long.ogg")});
        QTRY_COMPARE_WITH_TIMEOUT(window.session().current(), server.url("long.ogg"), 5000);
        QVERIFY(wait_for_state(window, State::Playing));
    }

    // A link dragged from a browser, with a user name and password in it: the stream plays, and
    // the recent list keeps it without them.
    const QString secret =
        QStringLiteral("http://ann:s3cret@127.0.0.1:%1/long.ogg").arg(server.port());
    AppSettings().save_setting(settings_keys::recent_files, QStringList());
    MediaPlayer window;
    QMimeData link;
    link.setData("text/uri-list", secret.toUtf8() + "\r\n");
    link.setText(secret);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QCOMPARE(window.session().current(), secret);
    QVERIFY(wait_for_state(window, State::Playing));
    QCOMPARE(AppSettings().load_setting(settings_keys::recent_files).toStringList(),
             QStringList{server.url("long.ogg")});

    // Chosen from the recent-files menu, it plays again.
    window.session().open(data_file("tone.ogg"));
    const QList<QAction *> entries = window.recent_files_menu->actions();
    QVERIFY(entries.size() >= 2);
    QCOMPARE(entries[1]->data().toString(), server.url("long.ogg"));
    QCOMPARE(entries[1]->text(), QString("long.ogg"));
    entries[1]->trigger();
    QCOMPARE(window.session().current(), server.url("long.ogg"));
    QVERIFY(wait_for_state(window, State::Playing));
    QTRY_VERIFY_WITH_TIMEOUT(window.session().engine()->duration() > 19000, 15000);
}

NUVRA_TEST_MAIN(TestStreams)
#include "tst_streams.moc"
