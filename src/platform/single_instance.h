#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QLocalServer;
class QLocalSocket;

// Handing files from a second start of the player to the window that is already running, over a
// local socket private to the user.
//
// A message is a 4-byte big-endian length followed by that many bytes: the absolute paths in
// UTF-8, separated by NUL bytes. An empty message asks the running window to come to the front.
// The running window answers a whole message with one byte, so the sender knows it was taken.
namespace nuvra {

inline constexpr qsizetype max_hand_over_size = 1024 * 1024; // bytes after the length
// A connection that has not brought a whole message within this time is dropped; a second start
// waits no longer than this for the running window to take its message.
inline constexpr int hand_over_timeout_ms = 900;

// The server name for the user and the data folder `data_folder` (so that two users, or two
// homes, never reach each other's window).
QString hand_over_server_name(const QString &data_folder);

QByteArray encode_hand_over(const QStringList &paths);
// The paths of a message body (without the length), or none when it is not one: invalid UTF-8,
// an empty or relative path, or a control character in a path.
std::optional<QStringList> decode_hand_over(const QByteArray &body);

enum class HandOverResult {
    Delivered,   // the running window took the message
    NoWindow,    // nothing listens under the name (or only a stale socket is left)
    NotAnswered, // something listens but did not take the message in time
};

// Sends `paths` (made absolute against the current folder) to the window listening under `name`.
HandOverResult hand_over_to_running_window(const QString &name, const QStringList &paths);

// The listening side, owned by the running window.
class HandOverServer : public QObject {
    Q_OBJECT

public:
    explicit HandOverServer(QObject *parent = nullptr);
    ~HandOverServer() override;

    // Listens under `name`, readable by this user only. A socket left behind by a player that
    // crashed is removed first; false when another live window already listens there.
    bool listen(const QString &name);
    bool is_listening() const;
    void close();

signals:
    // A whole, well-formed message arrived; `paths` is empty for "come to the front".
    void paths_received(const QStringList &paths);

private:
    void accept_connections();
    void read_from(QLocalSocket *socket);
    void reject(QLocalSocket *socket, const QString &reason);

    QLocalServer *server_ = nullptr;
    bool malformed_logged_ = false;
};

} // namespace nuvra
