#include "gui/desktop/TKeyState.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include "gui/desktop/DesktopServices.h"

namespace lw::gui {

TKeyState::TKeyState(DesktopServices& services, QObject* parent) : QObject(parent), services_(services)
{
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

bool TKeyState::GetCapsLock() const { return services_.CapsLockOn(); }

void TKeyState::Init()
{
    Fire(OnNumLock);
    Fire(OnScrollLock);
    Fire(OnCapsLock);
    Fire(OnInsert);
}

void TKeyState::Fire(const Notify& notify)
{
    if (notify)
        notify(this);
}

bool TKeyState::eventFilter(QObject* watched, QEvent* event)
{
    // A key press reaches the window first and is then passed on to its widgets, each
    // passing through this filter; looking at the window alone sees every press once.
    if (event->type() != QEvent::KeyPress || !qobject_cast<QWindow*>(watched))
        return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_CapsLock:
        services_.CapsLockPressed();
        Fire(OnCapsLock);
        break;
    case Qt::Key_Insert:
        Fire(OnInsert);
        break;
    case Qt::Key_NumLock:
        Fire(OnNumLock);
        break;
    case Qt::Key_ScrollLock:
        Fire(OnScrollLock);
        break;
    default:
        break;
    }
    return false;
}

}  // namespace lw::gui
