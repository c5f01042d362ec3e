/*
 * Declares the link widget whose setters each repaint it and whose enter, leave and click signals
 * come from its mouse events.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace lw::gui {

// A label that changes font and background under the mouse and reports clicks; the main
// window opens its web address from the click.
class TVrHyperLink : public QWidget {
    Q_OBJECT
public:
    explicit TVrHyperLink(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    void SetFontEnter(const QFont& font, const QColor& colour);
    void SetFontLeave(const QFont& font, const QColor& colour);
    void SetColorEnter(const QColor& colour);
    void SetColorLeave(const QColor& colour);
    void SetAlignment(Qt::Alignment alignment);
    void SetWordWrap(bool wrap);
    void SetTransparent(bool transparent);
    void SetTextOutline(const QColor& colour, int width, bool visible);
    // The flag is set by the enter and leave events whether or not the widget is enabled.
    bool MouseOver() const { return mouseOver_; }

signals:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    QFont fontEnter_, fontLeave_;
    // These are the default text colours: brighter green under the mouse, darker green otherwise.
    QColor textEnter_ {0, 255, 0}, textLeave_ {0, 128, 0};
    // These are the default backgrounds: blue under the mouse, black otherwise. Neither is painted
    // when transparent_ is set.
    QColor colorEnter_ {0, 0, 255}, colorLeave_ {Qt::black};
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    bool wordWrap_ = true;
    bool transparent_ = false;
    QColor outlineColour_ {Qt::black};
    // An outline is drawn only when outlineVisible_ is set and this width is above zero.
    int outlineWidth_ = 0;
    bool outlineVisible_ = false;
    bool mouseOver_ = false;
};

}  // namespace lw::gui
