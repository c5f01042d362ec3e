// The scrolling credits (markup, scrolling, the events of a pass) and the About box around
// them.
#include "gui/desktop/AboutBox.h"

#include "FakeDesktopServices.h"
#include "gui/desktop/ScrollingCredits.h"

#include <QLabel>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

using namespace lw::gui;
using lw::gui::test::FakeDesktopServices;

// Registers CreditLine with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// they can carry it as a data column.
Q_DECLARE_METATYPE(lw::gui::CreditLine)

namespace {

// Builds an expected parse result; the defaults mean plain text with no style and no colour, so
// each row names only what its markup should set.
CreditLine Line(const char* text, bool bold = false, bool italic = false, bool underline = false,
    std::optional<QColor> color = std::nullopt)
{
    return CreditLine { QString::fromUtf8(text), bold, italic, underline, color };
}

} // namespace

namespace QTest {
// QCOMPARE prints both sides through this on a mismatch: the text in quotes, each style flag as 0
// or 1, and the colour name or "-". The string is copied with qstrdup because QTest releases it
// with delete[].
template <> char* toString(const CreditLine& line)
{
    return qstrdup(QStringLiteral("\"%1\" b%2 i%3 u%4 %5")
                       .arg(line.text)
                       .arg(line.bold)
                       .arg(line.italic)
                       .arg(line.underline)
                       .arg(line.color ? line.color->name() : QStringLiteral("-"))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void markup_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<CreditLine>("parsed");
        const QColor red(255, 0, 0);
        QTest::newRow("plain") << "Lanternwick 1.0" << Line("Lanternwick 1.0");
        QTest::newRow("empty") << "" << Line("");
        QTest::newRow("bold") << "&bBold" << Line("Bold", true);
        QTest::newRow("italic, upper-case code") << "&IItalic" << Line("Italic", false, true);
        QTest::newRow("underline") << "&uUnder" << Line("Under", false, false, true);
        // Codes are removed wherever they sit and set the style for the whole line, so "a&bb&ic&u"
        // gives "abc" bold, italic and underlined.
        QTest::newRow("codes anywhere apply to the line") << "a&bb&ic&u" << Line("abc", true, true, true);
        QTest::newRow("colour") << "&c255,0,0;Red" << Line("Red", false, false, false, red);
        QTest::newRow("upper-case colour code, styles")
            << "&b&u&C0,255,255;site" << Line("site", true, false, true, QColor(0, 255, 255));
        // Colour belongs to the line, not to a span: the whole of "xy" is red and nothing keeps
        // 1,2,3.
        QTest::newRow("last colour wins") << "&c1,2,3;x&c255,0,0;y" << Line("xy", false, false, false, red);
        // A colour code with no closing ';' still takes the rest of the line as its components.
        QTest::newRow("colour to the end of the line")
            << "ab&c0,0,255" << Line("ab", false, false, false, QColor(0, 0, 255));
        QTest::newRow("ampersand") << "Tom && Ann" << Line("Tom & Ann");
        QTest::newRow("unknown code dropped") << "a&xb" << Line("ab");
        QTest::newRow("lone ampersand at the end") << "end&" << Line("end");
        // In each broken case the code and its argument are dropped and the colour stays unset,
        // but the text after the ';' survives.
        QTest::newRow("broken colour: letters") << "&c25a,0,0;Text" << Line("Text");
        QTest::newRow("broken colour: two components") << "&c255,0;Text" << Line("Text");
        QTest::newRow("broken colour: above 255") << "&c256,0,0;Text" << Line("Text");
        QTest::newRow("broken colour: empty component") << "&c,0,0;Text" << Line("Text");
        // "&c9;" fails to parse and leaves the red set by the first code in place.
        QTest::newRow("broken colour keeps an earlier one")
            << "&c255,0,0;&c9;Text" << Line("Text", false, false, false, red);
    }

    void markup()
    {
        QFETCH(QString, line);
        QFETCH(CreditLine, parsed);
        // Relies on an operator== for CreditLine; on failure the toString above shows both values.
        QCOMPARE(ParseCredit(line), parsed);
    }

    void scrollsOnePixelPerTickAndAnnouncesEachLineOncePerPass()
    {
        ScrollingCredits credits;
        credits.resize(100, 50);
        credits.SetCredits({ "&bone", "two", "three" });
        QSignalSpy shown(&credits, &ScrollingCredits::OnShowCredit);
        QSignalSpy last(&credits, &ScrollingCredits::AfterLastCredit);
        // Expectations are derived from the line height rather than fixed pixel numbers, so the
        // test holds for any font.
        const int h = credits.LineHeight();
        QVERIFY(h > 0);

        credits.SetAnimate(true);
        // The first pass starts one line below the bottom edge: with h = 16 and a height of 50 the
        // position is 66, and seven ticks bring it to 59.
        QCOMPARE(credits.ScrollPosition(), h + 50);
        for (int i = 0; i < 7; ++i)
            credits.TimerFired();
        QCOMPARE(credits.ScrollPosition(), h + 50 - 7);

        // Run until the last line's bottom is above the top edge: the pass ends once.
        int ticks = 0;
        // Three lines of height h have left the top once the position is below -3h, and one pixel
        // per tick makes the loop stop at exactly -3h - 1. The tick limit only guards against a
        // loop that never ends.
        while (credits.ScrollPosition() >= -3 * h && ticks < 10000) {
            credits.TimerFired();
            ++ticks;
        }
        QCOMPARE(last.count(), 0);
        QCOMPARE(credits.ScrollPosition(), -3 * h - 1);
        QCOMPARE(shown.count(), 3);
        // Each announced text has its markup stripped, so "&bone" is announced as "one".
        QCOMPARE(shown[0][0].toString(), QStringLiteral("one"));
        QCOMPARE(shown[2][0].toString(), QStringLiteral("three"));

        // The pass ends on the tick after the last line has gone, not on the tick that moves it
        // out.
        credits.TimerFired();
        QCOMPARE(last.count(), 1);
        // The next pass starts at the bottom edge and announces every line again.
        QCOMPARE(credits.ScrollPosition(), 50);
        // From 50, 50 + 3h ticks reach -3h, one short of ending the pass, yet every line crosses
        // into view again.
        for (int i = 0; i < 50 + 3 * h; ++i)
            credits.TimerFired();
        QCOMPARE(last.count(), 1);
        QCOMPARE(shown.count(), 6);
    }

    void stillCreditsStartBelowTheTopAndDoNotMove()
    {
        ScrollingCredits credits;
        credits.resize(120, 60);
        credits.SetCredits({ "&c255,0,0;RED" });
        credits.SetBackgroundColor(Qt::white);
        credits.SetShowBorder(false);
        // grab renders the widget to a pixmap without showing it, so the test can read the colours
        // that were painted.
        const QImage image = credits.grab().toImage();
        // The red word is drawn centred, from 4 pixels below the top.
        int top = -1, left = 120, right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as part of the red word when red is strong and the other channels
                // are weak, which tolerates antialiased edges.
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                    if (top < 0)
                        top = y;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        QVERIFY(top >= 4);
        QVERIFY(top < 4 + credits.LineHeight());
        // The middle of the red span must lie within 2 pixels of 60, half the width of 120.
        QVERIFY(qAbs((left + right) / 2 - 60) <= 2);
        // Without animation the position stays at 0.
        QCOMPARE(credits.ScrollPosition(), 0);
    }

    void emptyCreditsEndAPassBelowZero()
    {
        ScrollingCredits credits;
        credits.resize(50, 10);
        QSignalSpy last(&credits, &ScrollingCredits::AfterLastCredit);
        credits.SetAnimate(true);
        credits.ResetAnimation();
        // With no lines the pass starts at the height, 10. Eleven ticks give -1, below the zero
        // total height of the lines, and the next tick ends the pass and restarts at 10.
        for (int i = 0; i <= 10; ++i)
            credits.TimerFired();
        QCOMPARE(credits.ScrollPosition(), -1);
        QCOMPARE(last.count(), 0);
        credits.TimerFired();
        QCOMPARE(last.count(), 1);
        QCOMPARE(credits.ScrollPosition(), 10);
    }

    void aboutBoxScrollsWhileShownClosesAndOpensTheWebsite()
    {
        FakeDesktopServices services;
        AboutBox box(services);
        // The box has a fixed size of 169 by 121, and the credits widget covers all of it.
        QCOMPARE(box.size(), QSize(169, 121));
        QVERIFY(box.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(box.isModal());
        auto* credits = box.findChild<ScrollingCredits*>(QStringLiteral("credits"));
        auto* close = box.findChild<QLabel*>(QStringLiteral("closeMark"));
        QVERIFY(credits && close);
        QCOMPARE(credits->geometry(), QRect(0, 0, 169, 121));
        QCOMPARE(close->text(), QStringLiteral("X"));
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));
        box.ApplyLanguage(lw::Language::French);
        QCOMPARE(close->toolTip(), QStringLiteral("Fermer"));
        box.ApplyLanguage(lw::Language::English);
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));

        // Nine lines: product, maker, -, version, release month, -, author, -, web address.
        const QStringList lines = credits->Credits();
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QStringLiteral("&b&uLanternwick"));
        // LW_VERSION is a string literal joined at compile time to "&bv", so the version line is
        // bold with a "v" prefix.
        QCOMPARE(lines[3], QStringLiteral("&bv" LW_VERSION));
        // The release month line must read as bold "(MM/20YY)" with a month from 01 to 12.
        QVERIFY2(QRegularExpression(QStringLiteral("^&b\\((0[1-9]|1[0-2])/20\\d\\d\\)$")).match(lines[4]).hasMatch(),
            qPrintable(lines[4]));
        for (int empty : { 2, 5, 7 })
            QCOMPARE(lines[empty], QString());
        // The web address line is bold, underlined and coloured, with its colour code following
        // the style codes.
        QVERIFY(lines[8].startsWith(QStringLiteral("&b&u&c")));
        // Scrolling starts only once the box is shown. QTRY_VERIFY then keeps the event loop
        // running until the timer has moved the credits up.
        QVERIFY(!credits->Animate());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(credits->Animate());
        const int start = credits->ScrollPosition();
        QTRY_VERIFY(credits->ScrollPosition() < start);

        // A click on the credits opens one https address through the desktop services fake and
        // leaves the box open. A click on the close mark hides the box and stops the animation.
        QTest::mouseClick(credits, Qt::LeftButton);
        QCOMPARE(services.openedDocuments.size(), size_t(1));
        QVERIFY(services.openedDocuments[0].startsWith(QStringLiteral("https://")));
        QVERIFY(box.isVisible());

        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!box.isVisible());
        QVERIFY(!credits->Animate());
    }
};

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
