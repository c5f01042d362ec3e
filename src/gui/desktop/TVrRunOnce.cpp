#include "gui/desktop/TVrRunOnce.h"

#include "gui/desktop/DesktopServices.h"
#include "gui/desktop/QtDesktopServices.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lw::gui {
namespace {
constexpr int kWaitMs = 2000;
constexpr char kRestore[] = "restore\n";
}  // namespace

QString TVrRunOnce::PrivateFolder()
{
    const uid_t user = ::getuid();
    // A folder of the user's own that no one else can enter: nobody else can put a lock or a
    // socket there.
    auto isPrivate = [user](const QByteArray& path) {
        struct stat st {};
        return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user &&
               (st.st_mode & 077) == 0;
    };
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivate(runtime))
        return QString::fromLocal8Bit(runtime);

    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/')) {
        QByteArray home = qgetenv("HOME");
        if (home.isEmpty()) {
            if (const passwd* entry = ::getpwuid(user))
                home = entry->pw_dir;
        }
        if (home.isEmpty())
            return {};
        cache = home + "/.cache";
    }
    QDir().mkpath(QString::fromLocal8Bit(cache));
    const QByteArray folder = cache + "/lanternwick-run";
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // A folder of the user's own that others may enter is closed; anyone else's is not used.
    if (::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user && (st.st_mode & 077) != 0)
        ::chmod(folder.constData(), 0700);
    return isPrivate(folder) ? QString::fromLocal8Bit(folder) : QString();
}

QString TVrRunOnce::ServerName(const QString& title)
{
    const QString folder = PrivateFolder();
    if (folder.isEmpty())
        return {};
    // The hash keeps the name a safe file name of a fixed length.
    return folder + QStringLiteral("/lanternwick-") +
           QString::fromLatin1(QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

TVrRunOnce::TVrRunOnce(const QString& title, QObject* parent) : QObject(parent), name_(ServerName(title)) {}

void TVrRunOnce::Loaded()
{
    // Without a private folder the guard would be a name others can take: no guard at all
    // is better than a start that someone else can block.
    if (name_.isEmpty())
        return;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TVrRunOnce::Accept);
    lock_ = std::make_unique<QLockFile>(name_ + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);  // only a holder that no longer runs gives the lock up
    if (!lock_->tryLock(0)) {
        // Held by a running copy, or not to be had at all: both count as a running copy.
        otherCopy_ = true;
        if (OnExists)
            OnExists(this);
        if (RestorePrevInst)
            AskRunningCopy();
        if (Terminate) {
            if (ShowMessage) {
                if (Services)
                    Services->ShowInformation(nullptr, MessageText);
                else
                    ShowPlainMessageBox(nullptr, QMessageBox::Information, QCoreApplication::applicationName(),
                        MessageText);
            }
            terminated_ = true;
        }
        return;
    }
    // A socket left by a copy that did not end cleanly is in the way of listening.
    QLocalServer::removeServer(name_);
    server_->listen(name_);
}

TVrRunOnce::~TVrRunOnce() = default;

bool TVrRunOnce::CopyAnswers(const QString& title)
{
    if (ServerName(title).isEmpty())
        return false;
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
