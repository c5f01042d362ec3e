#include "gui/desktop/TVrRunOnce.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

namespace lw::gui {
namespace {
constexpr int kWaitMs = 2000;
constexpr char kRestore[] = "restore\n";
}  // namespace

QString TVrRunOnce::ServerName(const QString& title)
{
    // The user id keeps two users of one machine apart; the hash keeps the name a safe file name.
    const QByteArray key = title.toUtf8() + '/' + QByteArray::number(qulonglong(::getuid()));
    return QStringLiteral("lanternwick-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

TVrRunOnce::TVrRunOnce(const QString& title, QObject* parent) : QObject(parent), name_(ServerName(title))
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TVrRunOnce::Accept);
    lock_ = std::make_unique<QLockFile>(QDir::tempPath() + u'/' + name_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);  // only a holder that no longer runs gives the lock up
    if (!lock_->tryLock(0)) {
        // Held by a running copy, or not to be had at all: either way this copy ends.
        otherCopy_ = true;
        AskRunningCopy();
        return;
    }
    // A socket left by a copy that did not end cleanly is in the way of listening.
    QLocalServer::removeServer(name_);
    server_->listen(name_);
}

TVrRunOnce::~TVrRunOnce() = default;

bool TVrRunOnce::CopyAnswers(const QString& title)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName(title));
    return socket.waitForConnected(kWaitMs);
}

bool TVrRunOnce::AskRunningCopy()
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(kRestore);
    socket.waitForBytesWritten(kWaitMs);
    // Wait for the running copy's acknowledgement so the request is known to have arrived.
    socket.waitForReadyRead(kWaitMs);
    socket.disconnectFromServer();
    return true;
}

void TVrRunOnce::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == kRestore) {
                socket->write("ok\n");
                socket->flush();
                if (OnRestore)
                    OnRestore();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read();  // the request may have arrived with the connection
    }
}

}  // namespace lw::gui
