#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What the hand-over between two starts of the player needs from the operating system: who the
// user is, whether a folder is the user's alone, and who answers on a local socket. One source
// file per platform; where the platform cannot answer, there is no hand-over.
namespace nuvra {

using UserId = quint64;

// The user this program runs as; none where the platform has no such number.
std::optional<UserId> current_user_id();

// Empty when `path` is a folder only `owner` can enter: a real folder (not a link to one), owned
// by `owner`, with no rights for group or others. Otherwise why not.
QString private_folder_problem(const QString &path, UserId owner);

// Creates the folder `path` with rights for its owner alone, unless something is there already
// (which private_folder_problem then judges). Empty on success, else why not.
QString create_private_folder(const QString &path);

// The user of the process at the other end of the connected local socket `descriptor`; none when
// the system does not tell.
std::optional<UserId> peer_user_id(qintptr descriptor);

} // namespace nuvra
