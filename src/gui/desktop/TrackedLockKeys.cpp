#include "gui/desktop/TrackedLockKeys.h"

#include <QKeyEvent>

namespace lw::gui {

std::optional<bool>& TrackedLockKeys::Slot(LockKey key)
{
    switch (key) {
    case LockKey::CapsLock:
        return states_[0];
    case LockKey::NumLock:
        return states_[1];
    case LockKey::ScrollLock:
        return states_[2];
    case LockKey::Insert:
        break;
    }
    return states_[3];
}

std::optional<bool> TrackedLockKeys::Read(LockKey key)
{
    return Slot(key);
}

bool TrackedLockKeys::Write(LockKey key, bool on)
{
    // Only the program's own Insert toggle can be set without the platform.
    if (key != LockKey::Insert)
        return false;
    Slot(key) = on;
    return true;
}

void TrackedLockKeys::Flip(LockKey key)
{
    if (auto& state = Slot(key))
        *state = !*state;
}

void TrackedLockKeys::Observe(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress)
        return;
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    switch (event.key()) {
    case Qt::Key_CapsLock:
        return Flip(LockKey::CapsLock);
    case Qt::Key_NumLock:
        return Flip(LockKey::NumLock);
    case Qt::Key_ScrollLock:
        return Flip(LockKey::ScrollLock);
    case Qt::Key_Insert:
        Flip(LockKey::Insert);
        break;
    default:
        break;
    }

    if (event.modifiers().testFlag(Qt::KeypadModifier)) {
        // Shift turns the keypad's digits into movement keys and back, so only an unshifted
        // key tells the state.
        if (shift)
            return;
        const int key = event.key();
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Period || key == Qt::Key_Comma)
            Slot(LockKey::NumLock) = true;
        else if (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right
            || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown
            || key == Qt::Key_Insert || key == Qt::Key_Delete || key == Qt::Key_Clear)
            Slot(LockKey::NumLock) = false;
        return;
    }

    // A letter that has two cases tells Caps Lock; Ctrl and Alt combinations carry no text
    // worth trusting.
    const QString text = event.text();
    if (text.size() != 1 || event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return;
    const QChar c = text[0];
    if (!c.isLetter() || c.toUpper() == c.toLower())
        return;
    Slot(LockKey::CapsLock) = c.isUpper() != shift;
}

} // namespace lw::gui
