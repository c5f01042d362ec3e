#pragma once

#include "gui/desktop/LockKeyPlatform.h"

#include <QObject>
#include <array>
#include <functional>
#include <optional>

namespace lw::gui {

class DesktopServices;

// The toggle keys for the windows: Caps Lock, Num Lock, Scroll Lock and Insert. It tells its
// owner of every press of one of them anywhere in the application, and of all four (in the
// order Num Lock, Scroll Lock, Caps Lock, Insert) whenever the application becomes active.
// Some desktops switch a lock off only when its key is released; the notification then comes
// again at the release, so an owner that reads the state in it always shows the real one.
class TKeyState : public QObject {
    Q_OBJECT
public:
    using Notify = std::function<void(TKeyState*)>;

    explicit TKeyState(DesktopServices& services, QObject* parent = nullptr);
    ~TKeyState() override;

    // Read the platform now. True only when the key is known to be on: a state the platform
    // cannot tell reads false here and nothing from ReadLock.
    bool GetCapsLock() { return Get(LockKey::CapsLock); }
    bool GetNumLock() { return Get(LockKey::NumLock); }
    bool GetScrollLock() { return Get(LockKey::ScrollLock); }
    bool GetInsert() { return Get(LockKey::Insert); }
    std::optional<bool> ReadLock(LockKey key);

    // Switch a key on or off; false when the platform cannot set it.
    bool SetCapsLock(bool on) { return SetState(LockKey::CapsLock, on); }
    bool SetNumLock(bool on) { return SetState(LockKey::NumLock, on); }
    bool SetScrollLock(bool on) { return SetState(LockKey::ScrollLock, on); }
    bool SetInsert(bool on) { return SetState(LockKey::Insert, on); }
    bool SetState(LockKey key, bool on);

    // The key's state as last read, without reading again (false before the first reading).
    bool State(LockKey key) const;

    // Remember all four states, and later put back those that were known.
    void SaveState();
    void RestoreState();

    // Fires the four notifications, as an activation does.
    void Init();

    Notify OnNumLock;
    Notify OnScrollLock;
    Notify OnCapsLock;
    Notify OnInsert;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using States = std::array<std::optional<bool>, 4>;
    static size_t Index(LockKey key);
    bool Get(LockKey key) { return ReadLock(key).value_or(false); }
    void Fire(const Notify& notify);
    const Notify* NotifyFor(LockKey key) const;

    DesktopServices& services_;
    States lastRead_ {};
    States saved_ {};
    // What each key read when it went down, to see a lock that changes at the release.
    States atPress_ {};
};

} // namespace lw::gui
