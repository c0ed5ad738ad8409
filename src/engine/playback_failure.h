#pragma once

#include "engine/media_engine.h"

#include <QString>

namespace nuvra {

// Why media could not be played, in the classes the user is told about in their language.
enum class FailureReason {
    Other, // only the engine's own text tells
    ServerUnreachable,
    ServerError, // with the HTTP status
    TooManyRedirects,
    ConnectionBroken,
    UnknownFormat,
    Damaged,
    SoundOutputLost
};

struct PlaybackFailure {
    FailureReason reason = FailureReason::Other;
    int http_status = 0; // of a ServerError; 0 when the engine did not give it
};

// What an engine's error report means for the user: the fine kinds as they are, the general ones
// by what the engine's text says (the HTTP status it carries, the wording of GStreamer's own
// messages, which Qt's engine passes on too).
PlaybackFailure classify_failure(MediaEngine::Error error, const QString &engine_text);

// The translation key of the reason's sentence; empty for Other. The server error's text has a
// "%1" for the status.
QString failure_text_key(FailureReason reason);

} // namespace nuvra
