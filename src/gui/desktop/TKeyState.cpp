/*
 * Tracks four toggle keys through the platform that DesktopServices provides, and calls the
 * owner's callbacks. An application-wide event filter passes each key event of a window to the
 * platform's Observe. It then fires the key's callback on press, and again on release if the state
 * differs from the one read at the press. Each activation fires all four callbacks through Init.
 * Three four-slot arrays indexed by Index keep the last reading, the saved states and the state
 * read at each press.
 */
#include "gui/desktop/TKeyState.h"

#include "gui/desktop/DesktopServices.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace lw::gui {
namespace {

// This order, Num Lock, Scroll Lock, Caps Lock, Insert, is the order Init, SaveState and
// RestoreState use.
constexpr LockKey kKeys[] = { LockKey::NumLock, LockKey::ScrollLock, LockKey::CapsLock, LockKey::Insert };

std::optional<LockKey> LockKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_CapsLock:
        return LockKey::CapsLock;
    case Qt::Key_Insert:
        return LockKey::Insert;
    case Qt::Key_NumLock:
        return LockKey::NumLock;
    case Qt::Key_ScrollLock:
        return LockKey::ScrollLock;
    default:
        return std::nullopt;
    }
}

} // namespace

TKeyState::TKeyState(DesktopServices& services, QObject* parent)
    : QObject(parent)
    , services_(services)
{
    // Without an application there is no filter and no activation hook, so notifications come only
    // from calling Init.
    if (auto* app = QGuiApplication::instance()) {
        app->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                Init();
        });
    }
}

TKeyState::~TKeyState()
{
    if (auto* app = QGuiApplication::instance())
        app->removeEventFilter(this);
}

size_t TKeyState::Index(LockKey key)
{
    switch (key) {
    case LockKey::NumLock:
        return 0;
    case LockKey::ScrollLock:
        return 1;
    case LockKey::CapsLock:
        return 2;
    case LockKey::Insert:
        break;
    }
    // Insert and any value outside the enumerators both map to 3, which keeps the index within the
    // four slots.
    return 3;
}

std::optional<bool> TKeyState::ReadLock(LockKey key)
{
    auto state = services_.LockKeys().Read(key);
    lastRead_[Index(key)] = state;
    return state;
}

bool TKeyState::SetState(LockKey key, bool on)
{
    // An unknown state (nullopt) never equals on, so a write is attempted.
    if (ReadLock(key) == on)
        return true;
    if (!services_.LockKeys().Write(key, on))
        return false;
    // The state is read again so State() reflects the write. True is returned once the write
    // succeeds, whatever the reading shows.
    ReadLock(key);
    return true;
}

bool TKeyState::State(LockKey key) const
{
    return lastRead_[Index(key)].value_or(false);
}

void TKeyState::SaveState()
{
    for (LockKey key : kKeys)
        saved_[Index(key)] = ReadLock(key);
}

void TKeyState::RestoreState()
{
    // Keys whose state was unknown at save are skipped, and a failed set is ignored.
    for (LockKey key : kKeys)
        if (const auto state = saved_[Index(key)])
            SetState(key, *state);
}

void TKeyState::Init()
{
    for (LockKey key : kKeys)
        Fire(*NotifyFor(key));
}

const TKeyState::Notify* TKeyState::NotifyFor(LockKey key) const
{
    switch (key) {
    case LockKey::NumLock:
        return &OnNumLock;
    case LockKey::ScrollLock:
        return &OnScrollLock;
    case LockKey::CapsLock:
        return &OnCapsLock;
    case LockKey::Insert:
        break;
    }
    return &OnInsert;
}

void TKeyState::Fire(const Notify& notify)
{
    // Callbacks the owner left unset are skipped.
    if (notify)
        notify(this);
}

bool TKeyState::eventFilter(QObject* watched, QEvent* event)
{
    // A key event reaches the window first and is then passed on to its widgets, each
    // passing through this filter; looking at the window alone sees every key once.
    const bool press = event->type() == QEvent::KeyPress;
    // Only events on a QWindow are handled, and the filter returns false everywhere, so no event
    // is consumed.
    if ((!press && event->type() != QEvent::KeyRelease) || !qobject_cast<QWindow*>(watched))
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    services_.LockKeys().Observe(*keyEvent);
    const auto key = LockKeyOf(keyEvent->key());
    if (!key)
        return false;
    const size_t i = Index(*key);
    if (press) {
        atPress_[i] = services_.LockKeys().Read(*key);
        Fire(*NotifyFor(*key));
    } else if (!keyEvent->isAutoRepeat() && services_.LockKeys().Read(*key) != atPress_[i]) {
        Fire(*NotifyFor(*key));
    }
    return false;
}

} // namespace lw::gui
