#include "gui/desktop/X11CapsLock.h"

#include <QGuiApplication>

// Xlib defines macros (Bool, None, Status) that clash with Qt names; include it last.
#include <X11/XKBlib.h>

namespace lw::gui {

std::optional<bool> X11CapsLock()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    XkbStateRec state {};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != 0)
        return std::nullopt;
    return (state.locked_mods & LockMask) != 0;
}

}  // namespace lw::gui
