/*
 * Draws the program's icons in code rather than loading images: each public function wraps a
 * painting lambda in a QIcon whose engine calls that lambda for whatever size and device pixel
 * ratio Qt asks for. Every lambda takes the target rectangle and works in fractions of it, usually
 * of its shorter side, so the same drawing fits 16 pixels or 256. The engine dims disabled icons
 * by painting them at reduced opacity, and a shared helper frames both flags with a grey border.
 */
#include "gui/app/Glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace lw::gui {
namespace {

using Painter = std::function<void(QPainter&, const QRectF&)>;

// Paints the glyph straight into whatever rectangle and device ratio it is asked for.
class DrawnIconEngine : public QIconEngine {
public:
    // Holds the lambda by value; each engine and each clone owns its own copy of the painting
    // function.
    explicit DrawnIconEngine(Painter paint) : paint_(std::move(paint)) {}

    // save and restore bracket the call so the opacity, antialiasing and any pen or brush the
    // lambda sets never leak into the painter Qt passed in.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A disabled icon is the same drawing at 40 percent opacity; the state argument is
        // ignored, so on and off icons look alike.
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        paint_(*painter, QRectF(rect));
        painter->restore();
    }

    // Plain pixmap requests are the scale-1 case of scaledPixmap, so both paths draw through the
    // same code.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // The pixmap is made in device pixels and then tagged with the ratio: a 16 by 16 request at
    // scale 2 paints a 32 by 32 pixmap that still reports a logical size of 16 by 16, so it stays
    // sharp on high-density screens.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size * scale);
        pm.fill(Qt::transparent);
        {
            // The painter lives in its own block so it finishes and releases the pixmap before the
            // ratio is set and the pixmap is returned.
            QPainter p(&pm);
            paint(&p, QRect(QPoint(0, 0), pm.size()), mode, state);
        }
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    // QIcon calls clone when it needs its own copy of the engine; copying the function keeps the
    // copy drawing the same glyph.
    QIconEngine* clone() const override { return new DrawnIconEngine(paint_); }

private:
    Painter paint_;
};

// QIcon takes ownership of the engine and deletes it with the icon.
QIcon Drawn(Painter paint) { return QIcon(new DrawnIconEngine(std::move(paint))); }

void FlagBorder(QPainter& p, const QRectF& r)
{
    // The border's pen width follows the flag's height: a 24 pixel high flag gets a 2 pixel
    // border.
    p.setPen(QPen(QColor(60, 60, 60), r.height() / 12.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

}  // namespace

QIcon FrenchFlag()
{
    return Drawn([](QPainter& p, const QRectF& r) {
        // Three equal vertical bands; the third takes whatever width is left so rounding never
        // leaves a gap at the right edge.
        const qreal w = r.width() / 3.0;
        p.setPen(Qt::NoPen);
        p.fillRect(QRectF(r.left(), r.top(), w, r.height()), QColor(0, 35, 149));
        p.fillRect(QRectF(r.left() + w, r.top(), w, r.height()), Qt::white);
        p.fillRect(QRectF(r.left() + 2 * w, r.top(), r.width() - 2 * w, r.height()), QColor(237, 41, 57));
        FlagBorder(p, r);
    });
}

QIcon EnglishFlag()
{
    return Drawn([](QPainter& p, const QRectF& r) {
        p.fillRect(r, QColor(1, 33, 105));
        p.save();
        // The diagonals are drawn with thick pens whose ends reach past the corners, so clipping
        // keeps them inside the flag.
        p.setClipRect(r);
        // Every stripe is a fraction of the height: at 20 pixels high, t is 4, the white diagonals
        // are 4 wide, the red ones 1.6, the white cross 8 and the red cross 4.
        const qreal t = r.height() / 5.0;
        p.setPen(QPen(Qt::white, t));
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.topRight());
        p.setPen(QPen(QColor(200, 16, 46), t / 2.5));
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.topRight());
        p.restore();
        const QPointF c = r.center();
        // The straight cross is painted after restore, over the diagonals, so it covers their
        // crossing at the centre.
        p.fillRect(QRectF(r.left(), c.y() - t, r.width(), 2 * t), Qt::white);
        p.fillRect(QRectF(c.x() - t, r.top(), 2 * t, r.height()), Qt::white);
        p.fillRect(QRectF(r.left(), c.y() - t / 2, r.width(), t), QColor(200, 16, 46));
        p.fillRect(QRectF(c.x() - t / 2, r.top(), t, r.height()), QColor(200, 16, 46));
        FlagBorder(p, r);
    });
}

QIcon HidePicture()
{
    return Drawn([](QPainter& p, const QRectF& r) {
        // s is the shorter side, so the padlock stays square and centred even in a wide or tall
        // rectangle.
        const qreal s = qMin(r.width(), r.height());
        const QRectF box(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
        // shackle
        p.setPen(QPen(QColor(90, 90, 100), s * 0.11, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF arc(box.left() + s * 0.28, box.top() + s * 0.08, s * 0.44, s * 0.5);
        // Qt measures arc angles in sixteenths of a degree; 0 to 180 times 16 is the upper half,
        // the top of the shackle.
        p.drawArc(arc, 0, 180 * 16);
        p.drawLine(QPointF(arc.left(), arc.center().y()), QPointF(arc.left(), box.top() + s * 0.48));
        p.drawLine(QPointF(arc.right(), arc.center().y()), QPointF(arc.right(), box.top() + s * 0.48));
        // body
        p.setPen(QPen(QColor(120, 80, 0), s * 0.05));
        p.setBrush(QColor(230, 170, 30));
        p.drawRoundedRect(QRectF(box.left() + s * 0.16, box.top() + s * 0.44, s * 0.68, s * 0.48), s * 0.08, s * 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 50, 0));
        p.drawEllipse(QPointF(box.center().x(), box.top() + s * 0.64), s * 0.07, s * 0.07);
        p.drawRect(QRectF(box.center().x() - s * 0.03, box.top() + s * 0.66, s * 0.06, s * 0.14));
    });
}

QIcon ShowPicture()
{
    return Drawn([](QPainter& p, const QRectF& r) {
        const qreal s = qMin(r.width(), r.height());
        const QPointF c = r.center();
        QPainterPath eye;
        eye.moveTo(c.x() - s * 0.46, c.y());
        // Two quadratic curves through the same end points make the almond outline of the eye, one
        // bulging up and one down.
        eye.quadTo(c.x(), c.y() - s * 0.5, c.x() + s * 0.46, c.y());
        eye.quadTo(c.x(), c.y() + s * 0.5, c.x() - s * 0.46, c.y());
        p.setPen(QPen(QColor(30, 60, 120), s * 0.06));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 120, 200));
        p.drawEllipse(c, s * 0.17, s * 0.17);
        p.setBrush(QColor(10, 20, 40));
        p.drawEllipse(c, s * 0.08, s * 0.08);
    });
}

QIcon ProgramIcon()
{
    return Drawn([](QPainter& p, const QRectF& r) {
        // The lantern is laid out in a centred square of side s, so its ring, cap, glass and base
        // keep their proportions at any size.
        const qreal s = qMin(r.width(), r.height());
        const QRectF b(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
        p.setPen(QPen(QColor(60, 40, 10), s * 0.06));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(b.left() + s * 0.35, b.top() + s * 0.02, s * 0.3, s * 0.2), 0, 180 * 16);
        p.setBrush(QColor(70, 50, 20));
        p.drawRect(QRectF(b.left() + s * 0.25, b.top() + s * 0.12, s * 0.5, s * 0.1));
        p.drawRect(QRectF(b.left() + s * 0.22, b.top() + s * 0.84, s * 0.56, s * 0.12));
        // The glass is filled with a radial gradient from pale yellow at the centre to orange at
        // 35 percent of s, which makes the light look like it comes from inside.
        QRadialGradient glow(b.center(), s * 0.35);
        glow.setColorAt(0, QColor(255, 240, 150));
        glow.setColorAt(1, QColor(240, 150, 20));
        p.setBrush(glow);
        p.drawRoundedRect(QRectF(b.left() + s * 0.28, b.top() + s * 0.22, s * 0.44, s * 0.62), s * 0.08, s * 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(b.center().x(), b.top() + s * 0.56), s * 0.07, s * 0.12);
    });
}

}  // namespace lw::gui
