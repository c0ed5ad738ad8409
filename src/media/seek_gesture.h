#pragma once

#include <QString>

#include <optional>

namespace nuvra {

// Where a horizontal drag of `dx` pixels on the video seeks to from `position`: `step` ms forward
// for a drag to the right (never past `duration`), `step` ms back for a drag to the left (never
// below 0). A drag of at most `threshold` pixels either way is a click and seeks nowhere.
std::optional<qint64> drag_seek_target(double dx, double threshold, qint64 position,
                                       qint64 duration, qint64 step);

// The on-screen message of a drag seek by `seconds`: direction symbol, a space, then the fixed
// text, in Arabic when `arabic` and in English otherwise.
QString seek_message_text(bool forward, qint64 seconds, bool arabic);

} // namespace nuvra
