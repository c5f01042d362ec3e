/*
 * Parses credit lines with ampersand markup into CreditLine values and draws them in a widget,
 * either standing still or scrolling up one pixel per timer tick. scrollPosition_ is the y of the
 * first line. TimerFired lowers it by one, and once every line has left the top it emits
 * AfterLastCredit and restarts the pass. ForEachVisibleLine walks the lines from that position and
 * is shared by Announce, which emits each line's text once per pass using lastAnnounced_, and by
 * Render, which draws into offscreen_ for paintEvent to copy. Every announce and draw parses the
 * lines again.
 */
#include "gui/desktop/ScrollingCredits.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace lw::gui {
namespace {

// "r,g,b": three decimal numbers from 0 to 255; anything else is no colour.
std::optional<QColor> ParseColour(QStringView code)
{
    const auto parts = code.split(u',');
    if (parts.size() != 3)
        return std::nullopt;
    int rgb[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QStringView part = parts[i];
        // The digit-only check rejects signs and spaces such as "+5" or " 12". The limit of three
        // characters keeps the number small, so toInt cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        rgb[i] = part.toInt();
        // A value like "300" passes the digit checks but is out of range.
        if (rgb[i] > 255)
            return std::nullopt;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

} // namespace

CreditLine ParseCredit(const QString& line)
{
    CreditLine out;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        if (line[i] != u'&') {
            out.text += line[i++];
            continue;
        }
        if (i + 1 == n)
            break; // a lone "&" at the end is dropped
        // Lowering the code makes "&B" act the same as "&b".
        const char16_t code = line[i + 1].toLower().unicode();
        i += 2;
        switch (code) {
        case u'&':
            out.text += u'&';
            break;
        case u'b':
            out.bold = true;
            break;
        case u'i':
            out.italic = true;
            break;
        case u'u':
            out.underline = true;
            break;
        case u'c': {
            // A colour runs up to the next ';' or to the end of the line. For example,
            // "&c255,0,0;Name" gives i=2 and end=9, so "255,0,0" becomes red, i moves to 10 and
            // the text is "Name".
            qsizetype end = line.indexOf(u';', i);
            if (end < 0)
                end = n;
            if (const auto colour = ParseColour(QStringView(line).mid(i, end - i)))
                out.color = colour;
            // An invalid colour still consumes its characters up to the ';', so they never show as
            // text.
            i = end < n ? end + 1 : n;
            break;
        }
        default:
            break; // an unknown code: both characters are dropped
        }
    }
    return out;
}

ScrollingCredits::ScrollingCredits(QWidget* parent)
    : QWidget(parent)
    , creditsFont_(font())
{
    resize(305, 201);
    // At 50 ms per tick the default speed is 20 pixels per second.
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &ScrollingCredits::TimerFired);
}

void ScrollingCredits::SetCredits(const QStringList& lines)
{
    credits_ = lines;
    repaint();
}

void ScrollingCredits::SetCreditsFont(const QFont& font)
{
    creditsFont_ = font;
    update();
}

void ScrollingCredits::SetCreditsColor(const QColor& color)
{
    creditsColor_ = color;
    update();
}

void ScrollingCredits::SetBackgroundColor(const QColor& color)
{
    backgroundColor_ = color;
    update();
}

void ScrollingCredits::SetBorderColor(const QColor& color)
{
    borderColor_ = color;
    update();
}

void ScrollingCredits::SetShowBorder(bool show)
{
    showBorder_ = show;
    update();
}

void ScrollingCredits::SetBackgroundImage(const QImage& image)
{
    backgroundImage_ = image;
    update();
}

void ScrollingCredits::SetAnimate(bool animate)
{
    // This starts one line below the bottom edge, whereas ResetAnimation starts at the edge
    // itself. With a height of 201 and lines of 16, that is 217 against 201.
    scrollPosition_ = LineHeight() + height();
    // A new pass: every line is announced again as it comes into view.
    lastAnnounced_ = -1;
    animate_ = animate;
    if (animate)
        timer_.start();
    else
        timer_.stop();
    if (animate)
        Announce();
    repaint();
}

int ScrollingCredits::LineHeight() const
{
    return QFontMetrics(creditsFont_).height();
}

void ScrollingCredits::ResetAnimation()
{
    scrollPosition_ = height();
    lastAnnounced_ = -1;
}

void ScrollingCredits::TimerFired()
{
    const int lines = int(credits_.size());
    // A pass ends when the position drops below minus the total height of all lines. With 10 lines
    // of 16 pixels that happens at -161; with no lines, once the position goes below 0.
    if (scrollPosition_ < -(lines * LineHeight())) {
        emit AfterLastCredit();
        // The reset happens before Announce, so the Announce call that follows already announces
        // the first line of the new pass.
        ResetAnimation();
    } else {
        --scrollPosition_;
    }
    Announce();
    update();
}

template <class Visit> void ScrollingCredits::ForEachVisibleLine(int height, Visit&& visit) const
{
    // Lines below the bottom edge are neither measured nor drawn.
    const int h = LineHeight();
    int y = scrollPosition_;
    for (int i = 0; i < credits_.size(); ++i) {
        // A line that is only partly above the top is still visited.
        if (y + h > 0)
            visit(i, y);
        y += h;
        // The line whose top is past the given height is never visited.
        if (y > height)
            break;
    }
}

void ScrollingCredits::Announce()
{
    QStringList shown;
    ForEachVisibleLine(height(), [&](int i, int) {
        // Within a pass lastAnnounced_ only grows, so each index is emitted once, and lines
        // leaving the top do not affect it.
        if (i > lastAnnounced_) {
            lastAnnounced_ = i;
            shown << ParseCredit(credits_[i]).text;
        }
    });
    // The signals go out after the walk, once lastAnnounced_ is already up to date.
    for (const QString& text : shown)
        emit OnShowCredit(text);
}

QFont ScrollingCredits::LineFont(const CreditLine& line) const
{
    QFont font = creditsFont_;
    if (line.bold) {
        // Bold stands alone: the base font's other styles are dropped, then asked ones added.
        font.setBold(true);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
    }
    if (line.italic)
        font.setItalic(true);
    if (line.underline)
        font.setUnderline(true);
    return font;
}

void ScrollingCredits::Render()
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels and given the ratio, so painting uses logical
    // coordinates. It is reallocated only when the size changes.
    const QSize pixels = size() * ratio;
    if (offscreen_.size() != pixels)
        offscreen_ = QPixmap(pixels);
    offscreen_.setDevicePixelRatio(ratio);

    QPainter painter(&offscreen_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Every frame covers the whole rectangle, either filled with the colour or with the image
    // stretched over it, so no clearing is needed.
    if (backgroundImage_.isNull())
        painter.fillRect(rect(), backgroundColor_);
    else
        painter.drawImage(rect(), backgroundImage_);

    const int width = this->width();
    auto draw = [&](int i, int y) {
        const CreditLine line = ParseCredit(credits_[i]);
        const QFont font = LineFont(line);
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(line.color.value_or(creditsColor_));
        // Lines are centred, so a line wider than the widget gets a negative x.
        const int x = width / 2 - metrics.horizontalAdvance(line.text) / 2;
        // y is the top of the line, and the ascent moves it down to the text baseline.
        painter.drawText(x, y + metrics.ascent(), line.text);
    };
    if (animate_) {
        ForEachVisibleLine(height(), draw);
    } else {
        // Still mode spaces lines by the base font's height, even for bold lines.
        const int h = LineHeight();
        for (int i = 0; i < credits_.size(); ++i)
            draw(i, kTopMargin + i * h);
    }

    if (showBorder_) {
        painter.setPen(borderColor_);
        painter.setBrush(Qt::NoBrush);
        // Shrinking the rectangle by one keeps the one-pixel pen inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ScrollingCredits::paintEvent(QPaintEvent*)
{
    Render();
    QPainter(this).drawPixmap(0, 0, offscreen_);
}

void ScrollingCredits::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release inside the widget emits clicked; a release dragged outside emits
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace lw::gui
