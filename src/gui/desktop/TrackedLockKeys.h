#pragma once

#include "gui/desktop/LockKeyPlatform.h"

#include <array>

namespace lw::gui {

// The toggle states followed from the key events alone, for platforms that do not tell them.
// Caps Lock is learnt from a typed letter (upper case without Shift, or lower case with it,
// means on) and Num Lock from a keypad key (a digit means on, a movement key off); a lock
// key's press then flips what is known. Scroll Lock is never learnt. Insert is the
// program's own toggle: off at start, flipped by each Insert press.
class TrackedLockKeys : public LockKeyPlatform {
public:
    std::optional<bool> Read(LockKey key) override;
    bool Write(LockKey key, bool on) override;
    void Observe(const QKeyEvent& event) override;

private:
    std::optional<bool>& Slot(LockKey key);
    void Flip(LockKey key);

    std::array<std::optional<bool>, 4> states_ { std::nullopt, std::nullopt, std::nullopt, false };
};

} // namespace lw::gui
