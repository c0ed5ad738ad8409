/*
 * Sorts an engine's error into a reason the user can be told, and turns that reason into a
 * translation key. Specific error kinds are mapped directly, except that a server error with a 3xx
 * status counts as endless redirects. General kinds are sorted by the HTTP status in the engine's
 * text and, failing that, by its wording. The wording checks run in a fixed order because one
 * message can fit several of them.
 */
#include "engine/playback_failure.h"

#include <QRegularExpression>

namespace nuvra {

namespace {

// "(404)" as the GStreamer engine adds it, or "HTTP 404" / "HTTP/1.1 404" as others write it.
int http_status_in(const QString &text) {
    // The word boundary after the third digit rejects longer numbers: "(1920x1080)" gives no
    // status. A closing parenthesis is not required.
    static const QRegularExpression status(
        QStringLiteral(R"((?:\(|\bHTTP(?:/\d\.\d)?\s+)([1-5]\d\d)\b)"));
    const QRegularExpressionMatch match = status.match(text);
    // The first match in the text wins; 0 stands for no status, which no real match can give.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

bool says(const QString &text, const char *words) {
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

} // namespace

PlaybackFailure classify_failure(MediaEngine::Error error, const QString &engine_text) {
    using Error = MediaEngine::Error;
    PlaybackFailure failure;
    const int status = http_status_in(engine_text);
    switch (error) {
    case Error::ServerUnreachable:
        failure.reason = FailureReason::ServerUnreachable;
        return failure;
    case Error::ServerError:
        // A 302 becomes TooManyRedirects with http_status left at 0, a 404 stays ServerError with
        // 404, and a text without a status gives ServerError with 0.
        failure.reason = status >= 300 && status < 400 ? FailureReason::TooManyRedirects
                                                       : FailureReason::ServerError;
        failure.http_status = failure.reason == FailureReason::ServerError ? status : 0;
        return failure;
    case Error::TooManyRedirects:
        failure.reason = FailureReason::TooManyRedirects;
        return failure;
    case Error::ConnectionBroken:
        failure.reason = FailureReason::ConnectionBroken;
        return failure;
    case Error::UnknownFormat:
        failure.reason = FailureReason::UnknownFormat;
        return failure;
    case Error::Damaged:
        failure.reason = FailureReason::Damaged;
        return failure;
    case Error::SoundOutputLost:
        failure.reason = FailureReason::SoundOutputLost;
        return failure;
    // These kinds say too little by themselves, so they go on to the text checks below.
    case Error::None:
    case Error::Resource:
    case Error::Format:
    case Error::Network:
    case Error::AccessDenied:
        break;
    }
    // A server's answer: a redirect that never ends in the media, or an error status.
    if (status >= 300 && status < 400) {
        failure.reason = FailureReason::TooManyRedirects;
    } else if (status >= 400) {
        failure.reason = FailureReason::ServerError;
        failure.http_status = status;
    } else if (says(engine_text, "Could not determine type of stream") ||
               says(engine_text, "No decoder available") ||
               says(engine_text, "missing a plug-in") ||
               says(engine_text, "Cannot play stream of type")) {
        // Must be tested before the Damaged branch: "No decoder available" also contains "decode"
        // and would otherwise count as a damaged file under Error::Format.
        failure.reason = FailureReason::UnknownFormat;
    } else if (says(engine_text, "Could not resolve server name") ||
               says(engine_text, "Could not connect to server")) {
        failure.reason = FailureReason::ServerUnreachable;
    } else if (says(engine_text, "pa_stream_") || says(engine_text, "Disconnected:")) {
        failure.reason = FailureReason::SoundOutputLost;
    } else if (error == Error::Format &&
               (says(engine_text, "demux") || says(engine_text, "decode"))) {
        // "demux" and "decode" are loose words that also match inside element names such as
        // "qtdemux", so they count only for a format error.
        failure.reason = FailureReason::Damaged;
    }
    // When nothing matched, the reason is still Other and the status 0.
    return failure;
}

QString failure_text_key(FailureReason reason) {
    switch (reason) {
    case FailureReason::ServerUnreachable:
        return QStringLiteral("error_server_unreachable");
    case FailureReason::ServerError:
        return QStringLiteral("error_server_status");
    case FailureReason::TooManyRedirects:
        return QStringLiteral("error_too_many_redirects");
    case FailureReason::ConnectionBroken:
        return QStringLiteral("error_connection_broken");
    case FailureReason::UnknownFormat:
        return QStringLiteral("error_format_unknown");
    case FailureReason::Damaged:
        return QStringLiteral("error_file_damaged");
    case FailureReason::SoundOutputLost:
        return QStringLiteral("error_sound_output_lost");
    case FailureReason::Other:
        // Other has no sentence of its own, so the caller gets an empty string and has to test for
        // it.
        break;
    }
    return QString();
}

} // namespace nuvra
