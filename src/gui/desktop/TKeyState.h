#pragma once

#include <QObject>
#include <functional>

namespace lw::gui {

class DesktopServices;

// Reports the lock keys to its owner: a notification for every key-down of Caps Lock,
// Num Lock, Scroll Lock and Insert anywhere in the application, and all four (in that order:
// Num Lock, Scroll Lock, Caps Lock, Insert) whenever the application becomes active.
class TKeyState : public QObject {
    Q_OBJECT
public:
    using Notify = std::function<void(TKeyState*)>;

    explicit TKeyState(DesktopServices& services, QObject* parent = nullptr);
    ~TKeyState() override;

    bool GetCapsLock() const;
    // Fires the four notifications, as an activation does.
    void Init();

    Notify OnNumLock;
    Notify OnScrollLock;
    Notify OnCapsLock;
    Notify OnInsert;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fire(const Notify& notify);

    DesktopServices& services_;
};

}  // namespace lw::gui
