#pragma once

#include "platform/private_folder.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Handing files from a second start of the player to the window that is already running, over a
// local socket in a folder only the user can enter: $XDG_RUNTIME_DIR, else a folder of ours in the
// temporary folder, created for the user alone and checked before each use. The second start
// sends only to a window that runs as the same user. Which window serves is decided by a lock
// file beside the socket, held for the life of the serving window, never by the socket's name.
//
// A message is a 4-byte big-endian length followed by that many bytes: the absolute paths and
// stream addresses (http, https) in UTF-8, separated by NUL bytes. An empty message asks the
// running window to come to the front. The running window answers a whole message with one byte, so
// the sender knows it was taken.
namespace nuvra {

inline constexpr qsizetype max_hand_over_size = 1024 * 1024; // bytes after the length
// A connection that has not brought a whole message within this time is dropped; a second start
// waits no longer than this for the running window to take its message.
inline constexpr int hand_over_timeout_ms = 900;

// Where the window that takes files from second starts listens.
struct HandOverPlace {
    QString socket_path;
    QString lock_path; // held by the serving window
    UserId owner = 0;  // the user the window at the other end must run as
};

// The place for this user and the data folder `data_folder` (two homes of one user never reach
// each other's window), or none, with the reason in `problem`, when no folder private to the
// user can be had: then nothing is handed over either way.
std::optional<HandOverPlace> hand_over_place(const QString &data_folder,
                                             QString *problem = nullptr);

QByteArray encode_hand_over(const QStringList &paths);
// The paths of a message body (without the length), or none when it is not one: invalid UTF-8,
// an empty or relative path that is no stream address, or a control character in either.
std::optional<QStringList> decode_hand_over(const QByteArray &body);

enum class HandOverResult {
    Delivered,   // the running window took the message
    NoWindow,    // nothing listens at the place (or only a stale socket is left)
    NotAnswered, // something listens but did not take the message in time
    Refused,     // what answers runs as another user: nothing was sent
};

// Sends `paths` (made absolute against the current folder; stream addresses as they are) to the
// window serving at `place`, giving up within hand_over_timeout_ms.
HandOverResult hand_over_to_running_window(const HandOverPlace &place, const QStringList &paths);

// The listening side, owned by the running window.
class HandOverServer : public QObject {
    Q_OBJECT

public:
    explicit HandOverServer(QObject *parent = nullptr);
    ~HandOverServer() override;

    // Serves at `place` unless another live window does: takes the lock (kept until close()),
    // removes a socket left behind by a window that ended without closing, and listens. False
    // when another window holds the lock or listening failed.
    bool listen(const HandOverPlace &place);
    bool is_listening() const;
    // Stops listening, removes this window's socket and gives the lock up.
    void close();

signals:
    // A whole, well-formed message arrived; `paths` is empty for "come to the front".
    void paths_received(const QStringList &paths);

private:
    void accept_connections();
    void read_from(QLocalSocket *socket);
    void reject(QLocalSocket *socket, const QString &reason);

    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
    bool malformed_logged_ = false;
};

} // namespace nuvra
