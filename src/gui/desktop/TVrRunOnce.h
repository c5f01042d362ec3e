#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace lw::gui {

// Keeps the program to one running copy per user. The first copy listens on a local socket
// named after the title and the user; a later copy finds it, asks it to come to the front
// and is told to end.
class TVrRunOnce : public QObject {
    Q_OBJECT
public:
    explicit TVrRunOnce(const QString& title, QObject* parent = nullptr);
    ~TVrRunOnce() override;

    // True when another copy runs; it has then been asked to come to the front.
    bool OtherCopyRunning() const { return otherCopy_; }
    // Called in the first copy each time a later one starts.
    std::function<void()> OnRestore;

    static QString ServerName(const QString& title);

private:
    bool AskRunningCopy();
    void Accept();

    QString name_;
    QLocalServer* server_ = nullptr;
    bool otherCopy_ = false;
};

}  // namespace lw::gui
