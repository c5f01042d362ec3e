#pragma once

#include "gui/desktop/TrackedLockKeys.h"

namespace lw::gui {

// The toggle keys of the X11 keyboard through XKB: Caps Lock, Num Lock and Scroll Lock are
// read from the server's locked modifiers (Scroll Lock from its indicator when no modifier
// carries it) and set by locking or unlocking their modifier. Insert, and every key when the
// program does not run on X11, falls back to what the key events tell.
class X11LockKeys : public TrackedLockKeys {
public:
    std::optional<bool> Read(LockKey key) override;
    bool Write(LockKey key, bool on) override;
};

} // namespace lw::gui
