/*
 * Paints a password-strength estimate as a partly filled coloured bar and carries the strength
 * word and guess time in its tooltip and accessible description. setEstimate stores the estimate,
 * rebuilds both texts in the language given and schedules a repaint; paintEvent draws from the
 * stored estimate alone.
 */
#include "gui/app/StrengthBar.h"

#include "gui/app/Captions.h"

#include <QPainter>

namespace lw::gui {
namespace {

QColor ColourOf(Strength strength)
{
    // One colour per strength; a value outside the four cases falls through to an invalid QColor.
    switch (strength) {
    case Strength::Weak:
        return QColor(0xD3, 0x2F, 0x2F);
    case Strength::Fair:
        return QColor(0xF5, 0x7C, 0x00);
    case Strength::Good:
        return QColor(0xF2, 0xC0, 0x1A);
    case Strength::Strong:
        return QColor(0x2E, 0x9D, 0x3A);
    }
    return {};
}

} // namespace

StrengthBar::StrengthBar(QWidget* parent)
    : QWidget(parent)
{
    // The bar only shows; it never takes keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    // Starts empty: no estimate, an empty tooltip and an English accessible name.
    setEstimate(std::nullopt, Language::English);
}

void StrengthBar::setEstimate(const std::optional<StrengthEstimate>& estimate, Language language)
{
    estimate_ = estimate;
    // The name stays; what changes with each key press is the description.
    setAccessibleName(Text(Caption::PasswordStrength, language));
    // Stays empty without an estimate, so a cleared password also clears the tooltip and
    // description.
    QString tip;
    if (estimate)
        tip = Text(Caption::PasswordStrengthTip, language)
                  .arg(QString::fromStdString(StrengthWord(estimate->strength, language)),
                      QString::fromStdString(GuessTimeText(estimate->seconds, language)));
    setToolTip(tip);
    setAccessibleDescription(tip);
    // Schedules a repaint, since paintEvent reads estimate_ alone.
    update();
}

std::optional<Strength> StrengthBar::strength() const
{
    if (!estimate_)
        return std::nullopt;
    return estimate_->strength;
}

QSize StrengthBar::sizeHint() const
{
    return { 100, 3 };
}

void StrengthBar::paintEvent(QPaintEvent*)
{
    // Without an estimate nothing is drawn, leaving the widget's background.
    if (!estimate_)
        return;
    QPainter painter(this);
    // The enum's value plus one; multiplying before dividing keeps the fill exact, e.g. value 2 on
    // a 100-pixel bar gives 100 * 3 / 4 = 75 pixels.
    const int steps = static_cast<int>(estimate_->strength) + 1;
    painter.fillRect(QRect(0, 0, width() * steps / 4, height()), ColourOf(estimate_->strength));
}

} // namespace lw::gui
