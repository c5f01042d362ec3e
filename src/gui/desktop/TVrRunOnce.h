#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace lw::gui {

class DesktopServices;

// Keeps the program to one running copy per user. A lock file named after the title plays the
// named mutex (a dead holder's lock is taken over); the copy holding it listens on a local
// socket of the same name, through which a later copy asks it to come to the front before it
// ends. Both live in the user's private folder, where no other user can create them first.
// Nothing happens until Loaded(), so the properties can be set first.
class TVrRunOnce : public QObject {
    Q_OBJECT
public:
    explicit TVrRunOnce(const QString& title, QObject* parent = nullptr);
    ~TVrRunOnce() override;

    // Ask the running copy to come to the front.
    bool RestorePrevInst = true;
    // End this copy (Terminated() tells the caller, which ends before showing anything).
    bool Terminate = true;
    // Shown in an information box before this copy ends, when ShowMessage is set.
    QString MessageText;
    bool ShowMessage = false;
    // Called first when another copy runs.
    std::function<void(TVrRunOnce*)> OnExists;
    // Shows MessageText; Qt's own box when not set.
    DesktopServices* Services = nullptr;

    // Takes the guard, or meets the running copy and acts as the properties say. The
    // program calls it once its main window is made.
    void Loaded();

    // True when another copy runs (or the guard could not be had).
    bool OtherCopyRunning() const { return otherCopy_; }
    // True when this copy is to end.
    bool Terminated() const { return terminated_; }
    // Called in the first copy each time a later one starts.
    std::function<void()> OnRestore;

    // The user's private runtime folder: $XDG_RUNTIME_DIR when it is an absolute path to a
    // folder of the user's own that no one else may enter (0700); else the folder
    // "lanternwick-run" of the user's own under the cache folder, created 0700. Empty when
    // neither can be had: the program then starts without the guard.
    static QString PrivateFolder();
    // The full path of the local socket; empty without a private folder.
    static QString ServerName(const QString& title);
    // True when a copy of the title answers on its socket; takes no lock and asks nothing.
    static bool CopyAnswers(const QString& title);

private:
    bool AskRunningCopy();
    void Accept();

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    bool otherCopy_ = false;
    bool terminated_ = false;
};

}  // namespace lw::gui
