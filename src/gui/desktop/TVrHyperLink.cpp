/*
 * Draws a clickable caption whose font, text colour and background follow whether the mouse is
 * over the widget while it is enabled. Each setter stores its value and schedules a repaint. Enter
 * and leave events set mouseOver_ and emit their signals, and paintEvent chooses the enter or
 * leave look from that flag.
 */
#include "gui/desktop/TVrHyperLink.h"

#include <QMouseEvent>
#include <QPainter>

namespace lw::gui {

TVrHyperLink::TVrHyperLink(QWidget* parent) : QWidget(parent)
{
    QFont f(QStringList {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPointSize(12);
    f.setBold(true);
    f.setUnderline(true);
    // Both looks start with the same font, so only the colours differ until SetFontEnter or
    // SetFontLeave is called.
    fontEnter_ = fontLeave_ = f;
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleDescription(tr("Link"));
}

void TVrHyperLink::SetCaption(const QString& caption)
{
    caption_ = caption;
    setAccessibleName(caption);
    update();
}

void TVrHyperLink::SetFontEnter(const QFont& font, const QColor& colour)
{
    fontEnter_ = font;
    textEnter_ = colour;
    update();
}

void TVrHyperLink::SetFontLeave(const QFont& font, const QColor& colour)
{
    fontLeave_ = font;
    textLeave_ = colour;
    update();
}

void TVrHyperLink::SetColorEnter(const QColor& colour) { colorEnter_ = colour; update(); }
void TVrHyperLink::SetColorLeave(const QColor& colour) { colorLeave_ = colour; update(); }
void TVrHyperLink::SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; update(); }
void TVrHyperLink::SetWordWrap(bool wrap) { wordWrap_ = wrap; update(); }
void TVrHyperLink::SetTransparent(bool transparent) { transparent_ = transparent; update(); }

void TVrHyperLink::SetTextOutline(const QColor& colour, int width, bool visible)
{
    outlineColour_ = colour;
    outlineWidth_ = width;
    outlineVisible_ = visible;
    update();
}

void TVrHyperLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A disabled link keeps the leave look even under the mouse.
    const bool hot = mouseOver_ && isEnabled();
    if (!transparent_)
        p.fillRect(rect(), hot ? colorEnter_ : colorLeave_);
    const int w = outlineVisible_ ? outlineWidth_ : 0;
    // The text is inset by the outline width so the offset copies stay inside the widget: width 2
    // on a 100x20 widget leaves 96x16.
    const QRect text = rect().adjusted(w, w, -w, -w);
    // AlignTop is added to the stored alignment, so the default AlignHCenter draws centred at the
    // top.
    const int flags = int(alignment_ | Qt::AlignTop) | Qt::TextExpandTabs | (wordWrap_ ? Qt::TextWordWrap : 0);
    p.setFont(hot ? fontEnter_ : fontLeave_);
    if (w > 0) {
        p.setPen(outlineColour_);
        for (int i = 1; i <= w; ++i)
            for (int j = 1; j <= w; ++j)
                for (const QPoint d : {QPoint(i, j), QPoint(i, -j), QPoint(-i, j), QPoint(-i, -j)})
                    p.drawText(text.translated(d), flags, caption_);
    }
    p.setPen(hot ? textEnter_ : textLeave_);
    p.drawText(text, flags, caption_);
}

void TVrHyperLink::enterEvent(QEnterEvent*)
{
    mouseOver_ = true;
    update();
    emit mouseEntered();
}

void TVrHyperLink::leaveEvent(QEvent*)
{
    mouseOver_ = false;
    update();
    emit mouseLeft();
}

void TVrHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release inside the widget counts, so moving off before releasing drops the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

}  // namespace lw::gui
