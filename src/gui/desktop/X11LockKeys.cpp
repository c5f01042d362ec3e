#include "gui/desktop/X11LockKeys.h"

#include <QGuiApplication>

// Xlib defines macros (Bool, None, Status) that clash with Qt names; include it last.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace lw::gui {
namespace {

Display* X11Display()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The real modifier the keymap binds to the key; 0 when it binds none (Insert never has one).
unsigned ModifierOf(Display* display, LockKey key)
{
    switch (key) {
    case LockKey::CapsLock:
        return LockMask;
    case LockKey::NumLock:
        return XkbKeysymToModifiers(display, XK_Num_Lock);
    case LockKey::ScrollLock:
        return XkbKeysymToModifiers(display, XK_Scroll_Lock);
    case LockKey::Insert:
        break;
    }
    return 0;
}

std::optional<bool> ReadIndicator(Display* display, const char* name)
{
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0)
        return std::nullopt;
    int state = 0;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
        return std::nullopt;
    return state != 0;
}

} // namespace

std::optional<bool> X11LockKeys::Read(LockKey key)
{
    Display* display = X11Display();
    if (!display || key == LockKey::Insert)
        return TrackedLockKeys::Read(key);
    // A round trip to the server: the state after every event already delivered, which is
    // why a lock switched off at the key's release reads off once the release is seen.
    XkbStateRec state {};
    if (const unsigned mask = ModifierOf(display, key); mask != 0 && XkbGetState(display, XkbUseCoreKbd, &state) == 0)
        return (state.locked_mods & mask) != 0;
    if (key == LockKey::ScrollLock)
        if (const auto lit = ReadIndicator(display, "Scroll Lock"))
            return lit;
    return TrackedLockKeys::Read(key);
}

bool X11LockKeys::Write(LockKey key, bool on)
{
    Display* display = X11Display();
    if (!display || key == LockKey::Insert)
        return TrackedLockKeys::Write(key, on);
    const unsigned mask = ModifierOf(display, key);
    if (mask == 0 || !XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0))
        return false;
    XSync(display, False);
    return true;
}

} // namespace lw::gui
