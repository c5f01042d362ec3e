#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace lw::gui {

// Follows one file on the disk, whether it is written in place, replaced by a rename, removed
// or created (its folder too). changed() comes once a burst of changes has settled and the
// file is not what it was.
class WatchedFile : public QObject {
    Q_OBJECT
public:
    explicit WatchedFile(QString path, QObject* parent = nullptr);

    const QString& path() const { return path_; }
    // What tells one version of a file from another: its identity, size and times; empty when
    // it does not exist.
    static QByteArray Stamp(const QString& path);

signals:
    void changed();

private:
    void arm();
    void look();

    QString path_;
    QByteArray stamp_;
    QByteArray watchedIdentity_; // the file the watcher holds, which a rename replaces
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

} // namespace lw::gui
