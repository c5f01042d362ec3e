#pragma once

#include <optional>

class QKeyEvent;

namespace lw::gui {

// The four toggle keys, with the platform's virtual-key codes of the shipped system as values.
enum class LockKey { CapsLock = 0x14, Insert = 0x2D, NumLock = 0x90, ScrollLock = 0x91 };

// The platform's side of the toggle keys. A state the platform cannot tell is reported as
// nothing, never guessed.
class LockKeyPlatform {
public:
    virtual ~LockKeyPlatform() = default;

    // The key's toggle state now.
    virtual std::optional<bool> Read(LockKey key) = 0;
    // Sets the key's toggle state; false when the platform cannot.
    virtual bool Write(LockKey key, bool on) = 0;
    // Every key press and release the application sees, for states that can only be followed
    // from the keys.
    virtual void Observe(const QKeyEvent& event) = 0;
};

} // namespace lw::gui
