// From an engine's error report to the reason the user is told: the fine kinds the GStreamer
// engine tells apart, and the general kinds by the words of GStreamer's messages (which Qt's
// engine passes on as they are).
#include "engine/playback_failure.h"

#include <QtTest>

using nuvra::FailureReason;
using Error = nuvra::MediaEngine::Error;

// Runs classify_failure on pairs of an engine error and its message text, and compares the reason
// and HTTP status it returns with the expected ones. Each row of classes_data is one case, and Qt
// Test calls classes once per row. Rows with a specific error show that the kind decides, apart
// from a redirect status; rows with Resource, Network or Format show the words deciding. The two
// enums are declared as meta-types because a test column can only hold a type Qt's meta-type
// system knows.
Q_DECLARE_METATYPE(nuvra::MediaEngine::Error)
Q_DECLARE_METATYPE(nuvra::FailureReason)

class TestPlaybackFailure : public QObject {
    Q_OBJECT

private slots:
    // Every row streams its values in the order of these columns, with matching types. A status of
    // 0 stands for "none reported".
    void classes_data() {
        QTest::addColumn<Error>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<FailureReason>("reason");
        QTest::addColumn<int>("status");
        QTest::newRow("server error keeps its status")
            << Error::ServerError << "Not Found (404)" << FailureReason::ServerError << 404;
        // The status in the text overrides the engine's kind here: 302 turns ServerError into
        // TooManyRedirects, and the number itself is not passed on.
        QTest::newRow("a 3xx given up on is a redirect loop")
            << Error::ServerError << "Found (302)" << FailureReason::TooManyRedirects << 0;
        QTest::newRow("server error without a status")
            << Error::ServerError << "Forbidden" << FailureReason::ServerError << 0;
        QTest::newRow("unreachable") << Error::ServerUnreachable << "Internal data stream error."
                                     << FailureReason::ServerUnreachable << 0;
        QTest::newRow("broken") << Error::ConnectionBroken << "Server does not support seeking."
                                << FailureReason::ConnectionBroken << 0;
        // The text says nothing useful, so the reason can come only from the error kind.
        QTest::newRow("unknown format")
            << Error::UnknownFormat << "anything" << FailureReason::UnknownFormat << 0;
        QTest::newRow("damaged") << Error::Damaged << "anything" << FailureReason::Damaged << 0;
        QTest::newRow("sound output")
            << Error::SoundOutputLost << "pa_stream_writable_size() failed: Connection terminated"
            << FailureReason::SoundOutputLost << 0;
        // General kinds, as Qt's engine reports them.
        QTest::newRow("general, status in the text")
            << Error::Resource << "Service Unavailable (HTTP 503)" << FailureReason::ServerError
            << 503;
        // The status is the 500 after the protocol version; the digits of "1.1" must not be taken
        // for it.
        QTest::newRow("general, status line")
            << Error::Network << "HTTP/1.1 500 Internal Server Error" << FailureReason::ServerError
            << 500;
        QTest::newRow("general, redirect")
            << Error::Network << "Found (302)" << FailureReason::TooManyRedirects << 0;
        QTest::newRow("general, type not found")
            << Error::Format << "Could not determine type of stream."
            << FailureReason::UnknownFormat << 0;
        QTest::newRow("general, no decoder")
            << Error::Format << "No decoder available for type 'audio/x-foo'."
            << FailureReason::UnknownFormat << 0;
        // Resource, not Format, yet the reason is UnknownFormat: for general kinds the words count
        // for more than the kind.
        QTest::newRow("general, plug-in missing")
            << Error::Resource << "Your GStreamer installation is missing a plug-in."
            << FailureReason::UnknownFormat << 0;
        QTest::newRow("general, unresolved") << Error::Resource << "Could not resolve server name."
                                             << FailureReason::ServerUnreachable << 0;
        QTest::newRow("general, sound server gone")
            << Error::Resource << "Disconnected: Connection terminated"
            << FailureReason::SoundOutputLost << 0;
        QTest::newRow("general, demuxer") << Error::Format << "Internal data stream error (demux)."
                                          << FailureReason::Damaged << 0;
        // What no class fits keeps the engine's words alone.
        QTest::newRow("other") << Error::Resource << "Could not open resource for reading."
                               << FailureReason::Other << 0;
        // Parentheses alone do not make a status: "(404)" is one, the four digits of "(2024)" are
        // not.
        QTest::newRow("a number is not a status")
            << Error::Resource << "Track 1 (2024) failed" << FailureReason::Other << 0;
        QTest::newRow("empty") << Error::Format << "" << FailureReason::Other << 0;
    }
    // QCOMPARE leaves the function when it fails, so a wrong reason is reported without the status
    // being compared.
    void classes() {
        QFETCH(Error, error);
        QFETCH(QString, text);
        QFETCH(FailureReason, reason);
        QFETCH(int, status);
        const nuvra::PlaybackFailure failure = nuvra::classify_failure(error, text);
        QCOMPARE(failure.reason, reason);
        QCOMPARE(failure.http_status, status);
    }
};

// No display is needed, since the classification works on an enum and a string alone.
QTEST_GUILESS_MAIN(TestPlaybackFailure)
#include "tst_playback_failure.moc"
