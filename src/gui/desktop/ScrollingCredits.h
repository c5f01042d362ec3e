#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace lw::gui {

// One credit line with its in-line markup read: "&b", "&i", "&u" (either case) make the whole
// line bold, italic or underlined, "&c r,g,b;" gives its colour (the last one wins), "&&" is an
// ampersand, and "&" before anything else drops both characters.
struct CreditLine {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    // Nothing: the credits' own colour. A colour code that is not three numbers from 0 to
    // 255 is left out.
    std::optional<QColor> color;

    bool operator==(const CreditLine&) const = default;
};

CreditLine ParseCredit(const QString& line);

// Lines of text with in-line markup, drawn centred over a background and scrolled upwards one
// pixel per timer tick while animated. Everything is drawn off-screen first and copied in one
// piece, so the scrolling does not flicker.
class ScrollingCredits : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingCredits(QWidget* parent = nullptr);

    QStringList Credits() const { return credits_; }
    void SetCredits(const QStringList& lines);
    QFont CreditsFont() const { return creditsFont_; }
    void SetCreditsFont(const QFont& font);
    QColor CreditsColor() const { return creditsColor_; }
    void SetCreditsColor(const QColor& color);
    QColor BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(const QColor& color);
    QColor BorderColor() const { return borderColor_; }
    void SetBorderColor(const QColor& color);
    bool ShowBorder() const { return showBorder_; }
    void SetShowBorder(bool show);
    // Stretched over the whole control; a null image shows the background colour.
    QImage BackgroundImage() const { return backgroundImage_; }
    void SetBackgroundImage(const QImage& image);

    // Scrolling on: the first line starts just below the bottom edge. Off: the lines stand
    // still from 4 pixels below the top.
    bool Animate() const { return animate_; }
    void SetAnimate(bool animate);
    int Interval() const { return timer_.interval(); }
    void SetInterval(int milliseconds) { timer_.setInterval(milliseconds); }

    // y of the first line while scrolling (negative once it has left the top).
    int ScrollPosition() const { return scrollPosition_; }
    int LineHeight() const;
    // The next pass starts at the bottom edge and announces every line again.
    void ResetAnimation();
    // One timer tick: one pixel up, or a new pass once the last line has left the top.
    void TimerFired();

signals:
    // A line comes into view for the first time in the present pass (its text without markup).
    void OnShowCredit(const QString& line);
    // The last line has scrolled out at the top.
    void AfterLastCredit();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The lines the present position puts in view, announced once per pass.
    void Announce();
    template <class Visit> void ForEachVisibleLine(int height, Visit&& visit) const;
    QFont LineFont(const CreditLine& line) const;
    void Render();

    QStringList credits_;
    QFont creditsFont_;
    QColor creditsColor_ = Qt::white;
    QColor backgroundColor_ = Qt::black;
    QColor borderColor_ = Qt::white;
    bool showBorder_ = true;
    QImage backgroundImage_;
    bool animate_ = false;
    QTimer timer_;
    static constexpr int kTopMargin = 4;
    int scrollPosition_ = 0;
    int lastAnnounced_ = -1;
    QPixmap offscreen_;
};

} // namespace lw::gui
