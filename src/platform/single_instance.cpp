#include "platform/single_instance.h"

#include "media/stream_url.h"
#include "platform/app_environment.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace nuvra {

namespace {
constexpr int header_size = 4;
constexpr char ack_byte = '\x06';
// A local socket's path holds at most 107 bytes on Linux (108 with the closing NUL).
constexpr qsizetype max_socket_path = 107;

// The folder the socket and its lock live in (not yet checked), or an empty text with the reason
// in `problem`.
QString place_folder(UserId user, QString &problem) {
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty()) {
        if (!QDir::isAbsolutePath(runtime)) {
            problem = "XDG_RUNTIME_DIR is not an absolute path: " + runtime;
            return {};
        }
        return runtime;
    }
    // Named after the user, so that each user of the machine has a folder of their own.
    const QString folder =
        QDir(QDir::tempPath()).filePath("nuvra-media-player-" + QString::number(user));
    problem = create_private_folder(folder);
    return problem.isEmpty() ? folder : QString();
}
} // namespace

std::optional<HandOverPlace> hand_over_place(const QString &data_folder, QString *problem) {
    QString why;
    std::optional<HandOverPlace> place;
    if (const std::optional<UserId> user = current_user_id()) {
        const QString folder = place_folder(*user, why);
        if (!folder.isEmpty())
            why = private_folder_problem(folder, *user);
        if (why.isEmpty()) {
            const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(data_folder).toUtf8(),
                                                             QCryptographicHash::Sha256)
                                        .toHex();
            const QString base = QDir(folder).filePath(QStringLiteral("nuvra-media-player-") +
                                                       QString::fromLatin1(hash.left(16)));
            place = HandOverPlace{base + ".socket", base + ".lock", *user};
            if (QFile::encodeName(place->socket_path).size() > max_socket_path) {
                why = "the socket's path is too long: " + place->socket_path;
                place.reset();
            }
        }
    } else {
        why = "this system does not tell which user runs a program";
    }
    if (problem)
        *problem = why;
    return place;
}

QByteArray encode_hand_over(const QStringList &paths) {
    const QByteArray body = paths.join(QChar(0)).toUtf8();
    QByteArray message(header_size, '\0');
    qToBigEndian<quint32>(quint32(body.size()), message.data());
    return message + body;
}

std::optional<QStringList> decode_hand_over(const QByteArray &body) {
    if (body.isEmpty())
        return QStringList();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        return std::nullopt;
    const QStringList paths = text.split(QChar(0));
    for (const QString &path : paths) {
        // A stream's address exactly as the player opens it, or an absolute path.
        const bool stream = is_stream_url(path) && path == path.trimmed();
        if (path.isEmpty() || (!stream && !QDir::isAbsolutePath(path)))
            return std::nullopt;
        for (const QChar c : path)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return std::nullopt;
    }
    return paths;
}

HandOverResult hand_over_to_running_window(const HandOverPlace &place, const QStringList &paths) {
    QStringList absolute;
    for (const QString &path : paths)
        absolute.append(is_stream_url(path) ? path.trimmed() : QFileInfo(path).absoluteFilePath());
    const QByteArray message = encode_hand_over(absolute);
    if (message.size() > header_size + max_hand_over_size)
        return HandOverResult::NotAnswered; // too much for one message: open a window instead

    const QDeadlineTimer deadline(hand_over_timeout_ms);
    QLocalSocket socket;
    socket.connectToServer(place.socket_path);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return HandOverResult::NoWindow;
    // Only a window of the same user gets the paths.
    if (peer_user_id(socket.socketDescriptor()) != place.owner) {
        socket.abort();
        return HandOverResult::Refused;
    }
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1))) ||
            deadline.hasExpired())
            return HandOverResult::NotAnswered;
    while (socket.bytesAvailable() < 1)
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
            return HandOverResult::NotAnswered;
    return socket.read(1) == QByteArray(1, ack_byte) ? HandOverResult::Delivered
                                                     : HandOverResult::NotAnswered;
}

HandOverServer::HandOverServer(QObject *parent) : QObject(parent) {}

HandOverServer::~HandOverServer() {
    close();
}

bool HandOverServer::listen(const HandOverPlace &place) {
    close();
    // The window holding the lock serves; a lock whose window has ended is taken over (its
    // process is gone), however old, and a live one never is, however old.
    lock_ = std::make_unique<QLockFile>(place.lock_path);
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        print_line(lock_->error() == QLockFile::LockFailedError
                       ? QStringLiteral("Another window already takes files from second starts")
                       : "Could not take the lock for files from a second start: " +
                             place.lock_path);
        lock_.reset();
        return false;
    }
    // Every live window that listens holds the lock: a socket there now was left by a window
    // that ended without closing.
    QFile::remove(place.socket_path);
    // The folder is the user's alone, so the socket needs no access option of its own (which
    // would make Qt create it elsewhere and rename it over whatever is there).
    server_ = new QLocalServer(this);
    connect(server_, &QLocalServer::newConnection, this, &HandOverServer::accept_connections);
    if (server_->listen(place.socket_path))
        return true;
    print_line("Could not listen for files from a second start: " + server_->errorString());
    close();
    return false;
}

bool HandOverServer::is_listening() const {
    return server_ && server_->isListening();
}

void HandOverServer::close() {
    // The socket goes first (closing the server removes it), while the lock still says it is ours.
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    lock_.reset(); // gives the lock up
}

void HandOverServer::accept_connections() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read_from(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A sender that stays silent is not waited for.
        QTimer::singleShot(hand_over_timeout_ms, socket, [socket] { socket->abort(); });
        read_from(socket);
    }
}

void HandOverServer::read_from(QLocalSocket *socket) {
    if (socket->property("done").toBool())
        return;
    if (socket->bytesAvailable() < header_size)
        return;
    QByteArray header = socket->peek(header_size);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    if (length > quint32(max_hand_over_size)) {
        reject(socket, QStringLiteral("longer than %1 bytes").arg(max_hand_over_size));
        return;
    }
    if (socket->bytesAvailable() < header_size + qint64(length))
        return;
    socket->read(header_size);
    const QByteArray body = socket->read(length);
    const std::optional<QStringList> paths = decode_hand_over(body);
    if (!paths) {
        reject(socket, QStringLiteral("not a list of absolute paths"));
        return;
    }
    socket->setProperty("done", true);
    socket->write(QByteArray(1, ack_byte));
    socket->flush();
    socket->disconnectFromServer();
    emit paths_received(*paths);
}

void HandOverServer::reject(QLocalSocket *socket, const QString &reason) {
    socket->setProperty("done", true);
    if (!malformed_logged_) {
        malformed_logged_ = true;
        print_line("Ignored a malformed message from a second start: " + reason);
    }
    socket->abort();
}

} // namespace nuvra
