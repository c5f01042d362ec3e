#pragma once

#include <optional>

namespace lw::gui {

// The Caps Lock state of the X11 keyboard; nothing when the program does not run on X11.
std::optional<bool> X11CapsLock();

}  // namespace lw::gui
