/*
 * Paints a checkable tool button as its icon alone, drawn over the whole button and dimmed when
 * disabled. It is darkened while held down and framed by two rings when it has focus. Return or
 * Enter trigger click(), and an empty nextCheckState leaves the checked mark to the code that sets
 * it.
 */
#include "gui/desktop/FlagButton.h"

#include <QKeyEvent>
#include <QPainter>

namespace lw::gui {

FlagButton::FlagButton(QWidget* parent)
    : QToolButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
}

void FlagButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    icon().paint(&painter, area, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    if (isDown())
        painter.fillRect(area, QColor(0, 0, 0, 60));
    if (hasFocus()) {
        // Two rings, dark and light, so the mark shows on every colour of a flag.
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawRect(area.adjusted(1, 1, -2, -2));
    }
}

void FlagButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void FlagButton::nextCheckState()
{
}

} // namespace lw::gui
