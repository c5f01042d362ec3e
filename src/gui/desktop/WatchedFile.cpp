#include "gui/desktop/WatchedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace lw::gui {
namespace {

QByteArray Identity(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + '/' + QByteArray::number(qulonglong(st.st_ino));
}

} // namespace

WatchedFile::WatchedFile(QString path, QObject* parent)
    : QObject(parent)
    , path_(std::move(path))
    , stamp_(Stamp(path_))
{
    // A writer's steps (a temporary name, the rename, the lock file) arrive as several events.
    settle_.setSingleShot(true);
    settle_.setInterval(50);
    connect(&settle_, &QTimer::timeout, this, &WatchedFile::look);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
    arm();
}

QByteArray WatchedFile::Stamp(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const auto number = [](auto n) { return QByteArray::number(qlonglong(n)); };
    return number(st.st_dev) + '/' + number(st.st_ino) + '/' + number(st.st_size) + '/' + number(st.st_mtim.tv_sec)
        + '.' + number(st.st_mtim.tv_nsec) + '/' + number(st.st_ctim.tv_sec) + '.' + number(st.st_ctim.tv_nsec);
}

void WatchedFile::arm()
{
    // The file itself, for writes in place. A rename over it leaves the watch on the old file:
    // the new one is watched again.
    const QByteArray identity = Identity(path_);
    if (identity != watchedIdentity_ || !watcher_.files().contains(path_)) {
        if (watcher_.files().contains(path_))
            watcher_.removePath(path_);
        if (!identity.isEmpty())
            watcher_.addPath(path_);
        watchedIdentity_ = watcher_.files().contains(path_) ? identity : QByteArray();
    }
    // The nearest folder on its way that exists, for the file's creation, removal and
    // replacement (and for folders created on the way to it).
    QString folder = QFileInfo(path_).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder)
            break;
        folder = up;
    }
    const QStringList watched = watcher_.directories();
    for (const QString& other : watched)
        if (other != folder)
            watcher_.removePath(other);
    if (!watched.contains(folder))
        watcher_.addPath(folder);
}

void WatchedFile::look()
{
    arm();
    const QByteArray now = Stamp(path_);
    if (now == stamp_)
        return;
    stamp_ = now;
    emit changed();
}

} // namespace lw::gui
