/*
 * Builds the borderless About box from its designer form and sets up the scrolling credits, then
 * wires its two click targets. A left-button release on the close mark closes the dialog through
 * the event filter, and the credits' clicked signal opens the website through the desktop
 * services. ShowModal applies the caller's language to the tooltip and accessible names, then runs
 * exec(). showEvent centres the box on a screen and starts the credits, and hideEvent stops them
 * again.
 */
#include "gui/desktop/AboutBox.h"

#include "core/base/Version.h"
#include "gui/app/Captions.h"
#include "gui/desktop/DesktopServices.h"
#include "ui_AboutBox.h"

#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

namespace lw::gui {
namespace {

// Takes the first of the two families that is installed. The size is in pixels, not points, to
// match the box's fixed pixel size.
QFont NarrowFont(int pixels, bool bold = false)
{
    QFont font;
    font.setFamilies({ QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow") });
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

AboutBox::AboutBox(DesktopServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , ui_(std::make_unique<Ui::AboutBox>())
    , services_(services)
{
    ui_->setupUi(this);
    setFixedSize(169, 121);
    setFont(NarrowFont(13));
    ui_->closeMark->setFont(NarrowFont(16, true));
    // The label has no click of its own; the event filter turns its left-button release into
    // close().
    ui_->closeMark->installEventFilter(this);

    ScrollingCredits* credits = ui_->credits;
    credits->SetCreditsFont(NarrowFont(13));
    credits->SetCreditsColor(Qt::black);
    credits->SetBackgroundColor(Qt::black);
    credits->SetBorderColor(Qt::black);
    credits->SetShowBorder(true);
    credits->SetInterval(50);
    credits->SetBackgroundImage(QImage(QStringLiteral(":/data/pictures/about-background.png")));
    credits->SetCredits(OwnCredits());
    connect(credits, &ScrollingCredits::clicked, this, &AboutBox::openWebsite);

    // English is only the starting language: ShowModal applies the window's language on every
    // showing.
    ApplyLanguage(Language::English);
}

AboutBox::~AboutBox() = default;

QStringList AboutBox::OwnCredits()
{
    // The address is always taken in English, and only its host part goes into the last credit
    // line.
    const QString address = Text(Caption::WebsiteAddress, Language::English);
    return {
        QStringLiteral("&b&uLanternwick"),
        QStringLiteral("2026 &bOSPREYWORK"),
        QString(),
        QStringLiteral("&bv") + QString::fromLatin1(kVersion),
        QStringLiteral("&b(") + QString::fromLatin1(kReleaseMonth) + u')',
        QString(),
        QStringLiteral("&bThe Lanternwick authors"),
        QString(),
        // Darker than pure cyan, to stay readable on the light background.
        QStringLiteral("&b&u&c0,112,160;") + QUrl(address).host(),
    };
}

void AboutBox::ApplyLanguage(Language language)
{
    ui_->closeMark->setToolTip(Text(Caption::CloseHint, language));
    // The "X" and the credits act on a click: a screen reader names them by what they do.
    ui_->closeMark->setAccessibleName(Text(Caption::CloseHint, language));
    // Every '&' is stripped from the caption before it becomes the accessible name.
    ui_->credits->setAccessibleName(Text(Caption::Website, language).remove(u'&'));
}

void AboutBox::ShowModal(Language language)
{
    ApplyLanguage(language);
    exec();
}

void AboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring uses the parent's screen, so the box opens on the same monitor as the window; with
    // no parent it uses its own screen.
    const QWidget* anchor = parentWidget() ? parentWidget() : this;
    if (const QScreen* screen = anchor->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Each showing starts the credits from below the bottom edge.
    ui_->credits->SetAnimate(true);
}

void AboutBox::hideEvent(QHideEvent* event)
{
    // The credits are stopped before the base handler runs, so they do not keep animating while
    // the box is hidden.
    ui_->credits->SetAnimate(false);
    QDialog::hideEvent(event);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->closeMark && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        close();
        // Returning true consumes the release, so the label receives nothing more from it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::openWebsite()
{
    // Nothing to tell when no browser takes the address: the box is only a greeting.
    services_.OpenDocument(Text(Caption::WebsiteAddress, Language::English));
}

} // namespace lw::gui
