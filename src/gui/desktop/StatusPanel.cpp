/*
 * Gives StatusPanel an accessible interface with the status bar role, whose name falls back to the
 * label's text. The constructor installs the factory once per process. The factory answers only
 * for objects whose class name is exactly StatusPanel and returns null for all others.
 */
#include "gui/desktop/StatusPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

namespace lw::gui {
namespace {

class StatusPanelAccessible : public QAccessibleWidget {
public:
    explicit StatusPanelAccessible(StatusPanel* panel)
        : QAccessibleWidget(panel, QAccessible::StatusBar)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set explicitly still takes precedence over the shown text.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const StatusPanel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* StatusPanelInterface(const QString& className, QObject* object)
{
    // A subclass of StatusPanel has a different class name, so it gets Qt's default interface.
    if (className == QLatin1String(StatusPanel::staticMetaObject.className()))
        if (auto* panel = qobject_cast<StatusPanel*>(object))
            return new StatusPanelAccessible(panel);
    return nullptr;
}

} // namespace

StatusPanel::StatusPanel(QWidget* parent)
    : QLabel(parent)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(StatusPanelInterface); });
}

} // namespace lw::gui
