#include "platform/qt/HandOver.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cstdint>

namespace fennelpad::qt {

namespace {

constexpr int kWaitMs = 5000;
// A path longer than any the system allows is no path.
constexpr std::uint32_t kLongestPath = 64 * 1024;
const char kTaken = 'k';

QString socketIn(const QString& folder) { return folder + QStringLiteral("/handover"); }

}  // namespace

bool HandOver::listen(const QString& folder, std::function<void(const std::u16string& path)> open) {
    if (folder.isEmpty()) return false;
    open_ = std::move(open);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // This process holds the lock, so a socket left there is a dead instance's.
    QLocalServer::removeServer(socketIn(folder));
    if (!server_->listen(socketIn(folder))) {
        server_.reset();
        return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { arrived(); });
    return true;
}

// Each connection is read as its bytes come, in the event loop: a client that sends nothing holds up
// nothing but itself.
void HandOver::arrived() {
    while (QLocalSocket* connection = server_->nextPendingConnection()) {
        QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        QObject::connect(connection, &QLocalSocket::readyRead, connection, [this, connection] {
            if (connection->bytesAvailable() < 4) return;
            QDataStream in(connection);
            in.startTransaction();
            std::uint32_t length = 0;
            in >> length;
            if (length > kLongestPath || length % 2 != 0) {
                connection->abort();
                return;
            }
            if (connection->bytesAvailable() < static_cast<qint64>(length)) {
                in.rollbackTransaction();
                return;
            }
            std::u16string path(length / 2, u'\0');
            in.readRawData(reinterpret_cast<char*>(path.data()), static_cast<int>(length));
            in.commitTransaction();
            connection->write(&kTaken, 1);
            connection->flush();
            connection->disconnectFromServer();
            QTimer::singleShot(0, server_.get(), [this, path] { open_(path); });
        });
    }
}

bool HandOver::send(const QString& folder, const std::u16string& path) {
    if (folder.isEmpty() || path.size() * 2 > kLongestPath) return false;
    QLocalSocket socket;
    socket.connectToServer(socketIn(folder));
    if (!socket.waitForConnected(kWaitMs)) return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << static_cast<std::uint32_t>(path.size() * 2);
    out.writeRawData(reinterpret_cast<const char*>(path.data()), static_cast<int>(path.size() * 2));
    socket.write(message);
    if (!socket.waitForBytesWritten(kWaitMs)) return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(kWaitMs)) return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kTaken;
}

}  // namespace fennelpad::qt
