#include "platform/single_instance.h"

#include "platform/app_environment.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace nuvra {

namespace {
constexpr int header_size = 4;
constexpr char ack_byte = '\x06';
} // namespace

QString hand_over_server_name(const QString &data_folder) {
#ifdef Q_OS_UNIX
    const QByteArray user = QByteArray::number(qulonglong(::getuid()));
#else
    const QByteArray user = QDir::homePath().toUtf8();
#endif
    const QByteArray key = user + '\0' + QDir::cleanPath(data_folder).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("nuvra-media-player-") + QString::fromLatin1(hash.left(24));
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
        if (path.isEmpty() || !QDir::isAbsolutePath(path))
            return std::nullopt;
        for (const QChar c : path)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return std::nullopt;
    }
    return paths;
}

HandOverResult hand_over_to_running_window(const QString &name, const QStringList &paths) {
    QStringList absolute;
    for (const QString &path : paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    const QByteArray message = encode_hand_over(absolute);
    if (message.size() > header_size + max_hand_over_size)
        return HandOverResult::NotAnswered; // too much for one message: open a window instead

    const QDeadlineTimer deadline(hand_over_timeout_ms);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return HandOverResult::NoWindow;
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

HandOverServer::~HandOverServer() = default;

bool HandOverServer::listen(const QString &name) {
    close();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &HandOverServer::accept_connections);
    if (server_->listen(name))
        return true;
    if (server_->serverError() == QAbstractSocket::AddressInUseError) {
        // Either a live window listens there, or a player that crashed left its socket behind.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(hand_over_timeout_ms)) {
            probe.abort();
        } else {
            QLocalServer::removeServer(name);
            if (server_->listen(name))
                return true;
        }
    }
    print_line("Could not listen for files from a second start: " + server_->errorString());
    close();
    return false;
}

bool HandOverServer::is_listening() const {
    return server_ && server_->isListening();
}

void HandOverServer::close() {
    if (!server_)
        return;
    server_->close();
    delete server_;
    server_ = nullptr;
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
