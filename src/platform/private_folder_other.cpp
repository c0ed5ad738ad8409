// Systems where the player does not know how to tell who answers on a local socket: no folder is
// private and no user is known, so a second start always opens a window of its own.

#include "platform/private_folder.h"

namespace nuvra {

std::optional<UserId> current_user_id() {
    return std::nullopt;
}

QString private_folder_problem(const QString &path, UserId) {
    return path + ": the owner of a folder cannot be checked on this system";
}

QString create_private_folder(const QString &path) {
    return path + ": private folders are not supported on this system";
}

std::optional<UserId> peer_user_id(qintptr) {
    return std::nullopt;
}

} // namespace nuvra
