#pragma once

#include <QString>

#include <optional>

namespace nuvra {

// Where a horizontal drag of `dx` pixels on the video seeks to from `position`: `step` ms forward
// for a drag to the right (never past `duration`), `step` ms back for a drag to the left (never
// below 0). A drag of at most `threshold` pixels either way is a click and seeks nowhere.
std::optional<qint64> drag_seek_target(double dx, double threshold, qint64 position,
                                       qint64 duration, qint64 step);

// The on-screen message of a drag seek by `seconds`: the direction symbols, then `words` (the
// user's language's "Forward %1s" or "Backward %1s") with the seconds in place of %1.
QString seek_message_text(bool forward, qint64 seconds, const QString &words);

} // namespace nuvra
