// Linux: the user's number, the folder's owner and rights as lstat() reports them, and the
// socket's peer credentials.

#include "platform/private_folder.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nuvra {

namespace {
// Describes the current errno, so it must be called before another system call can change it.
QString last_error() {
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

std::optional<UserId> current_user_id() {
    // getuid() cannot fail, so here the result always holds a value.
    return UserId(::getuid());
}

QString private_folder_problem(const QString &path, UserId owner) {
    struct stat info {};
    // lstat() examines a link itself; stat() would follow it and let a link to a private folder
    // pass.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return path + ": " + last_error();
    if (S_ISLNK(info.st_mode))
        return path + " is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return path + " is not a folder";
    if (UserId(info.st_uid) != owner)
        return path + " belongs to another user";
    // Mode 0700 leaves no bits here and passes; 0750 leaves 0050 and is refused.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return path + " is open to other users";
    return {};
}

QString create_private_folder(const QString &path) {
    // The process's umask can only take rights away from 0700, never add any for others.
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return path + ": " + last_error();
    return {};
}

std::optional<UserId> peer_user_id(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // The kernel writes back the length it filled in; any other length means the structure cannot
    // be relied on.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof(credentials))
        return std::nullopt;
    return UserId(credentials.uid);
}

} // namespace nuvra
