// Desktop manners of the windows: the flags take the keyboard and show it, the preview says
// why it is empty, boxes show their whole title, fixed windows cannot be maximised, and Qt's
// own texts and formats follow the language from the first box on.
#include "WindowHarness.h"
#include "gui/app/AboutBoxLink.h"
#include "gui/desktop/AboutBox.h"
#include "gui/desktop/QtDesktopServices.h"
#include "gui/keys/KeyWindow.h"
#include "gui/keys/KeyWindowLink.h"
#include "gui/keys/StartupImport.h"
#include "core/keys/SealedText.h"

#include <QApplication>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace lw::gui;
using lw::gui::test::WindowHarness;
using lw::gui::test::YesNoButtons;

namespace {

// A copy of a fixture whose frame header claims side x side pixels.
QString Claiming(const WindowHarness& h, const char* fixture, int side)
{
    // Every call writes to the same claimed.jpg, so the call at 381 overwrites the copy made at
    // 368.
    const std::string path = h.dir.File("claimed.jpg");
    std::string bytes = lw::test::ReadFileBytes(lw::test::FixturePath(fixture));
    // Only the first baseline frame header is patched. A fixture without one stops the run.
    const size_t frame = bytes.find("\xFF\xC0");
    if (frame == std::string::npos)
        qFatal("no baseline frame in %s", fixture);
    // In a JPEG baseline frame header, the 2-byte marker is followed by a 2-byte length and a
    // 1-byte precision, so height starts at +5 and width at +7, each big-endian. For side 60000
    // (0xEA60), both fields get the bytes 0xEA then 0x60.
    for (size_t at : { frame + 5, frame + 7 }) {
        bytes[at] = char(side >> 8);
        bytes[at + 1] = char(side & 0xFF);
    }
    lw::test::WriteFileBytes(path, bytes);
    return QString::fromStdString(path);
}

} // namespace

class WindowMannersTest : public QObject {
    Q_OBJECT
private slots:
    // The default locale is fixed before any test so that the English expectations, such as "Dec"
    // at 430 and the comparison at 439, do not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void flagsShowTheFocusAndTakeEnter()
    {
        WindowHarness h;
        h.window->show();
        // Grabbing a focused look and sending keys only work once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        QToolButton* french = h.ui->frenchButton;
        // Tab focus has to be in the policy, otherwise the keyboard could never reach the flag.
        QVERIFY(french->focusPolicy() & Qt::TabFocus);
        h.ui->hideButton->setFocus();
        // The reference image is taken while another widget has focus. The mismatch at 352 then
        // proves that focus changes how the flag is drawn.
        const QImage unfocused = french->grab().toImage();
        french->setFocus();
        QVERIFY(french->hasFocus());
        QVERIFY2(french->grab().toImage() != unfocused, "no focus mark");

        QTest::keyClick(french, Qt::Key_Return);
        QCOMPARE(h.window->language(), lw::Language::French);
        h.ui->englishButton->setFocus();
        // KeypadModifier makes this the numeric keypad's Enter rather than the main Return key, so
        // both keys are covered.
        QTest::keyClick(h.ui->englishButton, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(h.window->language(), lw::Language::English);
        QTest::keyClick(french, Qt::Key_Space);
        QCOMPARE(h.window->language(), lw::Language::French);
    }

    // HIDE and SHOW work on a picture too large to preview; the box says why it is empty,
    // in the language of the moment. One that does not decode stays empty.
    void previewSaysWhenAPictureIsTooLarge()
    {
        WindowHarness h;
        // A header claiming 60000 by 60000 makes the preview refuse the picture and show a message
        // instead of a pixmap.
        h.Open(Claiming(h, "baseline.jpg", 60000));
        QCOMPARE(h.ui->preview->text(), QStringLiteral("Too large for a preview"));
        QVERIFY(h.ui->preview->pixmap().isNull());
        h.ui->frenchButton->click();
        // The message already on screen is translated when the language changes.
        QCOMPARE(h.ui->preview->text(), QStringLiteral("Trop grande pour la visualisation"));

        h.Open(h.Picture("baseline.jpg"));
        QCOMPARE(h.ui->preview->text(), QString());
        QVERIFY(!h.ui->preview->pixmap().isNull());
        // A picture that does not decode leaves both the text and the pixmap empty. Only the
        // too-large case gets a message.
        h.Open(h.Picture("not-a-jpeg.jpg"));
        QCOMPARE(h.ui->preview->text(), QString());
        QVERIFY(h.ui->preview->pixmap().isNull());

        h.Open(Claiming(h, "baseline.jpg", 60000));
        // Clear all removes the message, and the switch at 384 must not bring it back.
        h.ui->clearAllAction->trigger();
        QCOMPARE(h.ui->preview->text(), QString());
        h.ui->englishButton->click();
        QCOMPARE(h.ui->preview->text(), QString());
    }

    void shortMessageBoxesKeepRoomForTheirTitle()
    {
        // The title width measured at 403 is checked against this name, so the name is set first.
        QApplication::setApplicationName(QStringLiteral("Lanternwick"));
        QtDesktopServices services;
        int width = 0;
        int room = 0;
        // ShowError blocks in the box's own event loop, and the zero-delay timer fires inside that
        // loop while the box is the active modal widget. If no box is found, width and room stay 0
        // and 403 fails.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            width = box->width();
            room = QtDesktopServices::TitleRoom(box->windowTitle(), box->font());
            // Accepting the box ends its loop, which lets ShowError return.
            box->accept();
        });
        services.ShowError(nullptr, QStringLiteral("Bad password"));
        QVERIFY(room > QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Lanternwick")));
        // On failure the message shows both numbers, for example "180 < 212".
        QVERIFY2(width >= room, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(room)));
    }

    void fixedWindowsOfferNoMaximise()
    {
        WindowHarness h;
        KeyWindow* keys = JoinKeyWindow(*h.window);
        AboutBox* about = JoinAboutBox(*h.window);
        // A fixed window has no maximise hint and a minimum size equal to its maximum size.
        auto fixed = [](QWidget* w, const char* which) {
            QVERIFY2(!w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), which);
            QVERIFY2(w->minimumSize() == w->maximumSize(), which);
        };
        h.window->show();
        fixed(h.window.get(), "main window");
        // The key window is checked after each switch of view, since each view sets its own
        // contents.
        keys->showKeyList();
        fixed(keys, "key list");
        keys->showCreateKey();
        fixed(keys, "create key");
        keys->hide();
        // The About box is checked without being shown.
        fixed(about, "About box");
    }

    void frenchMakesQtsFormatsFrenchToo()
    {
        WindowHarness h;
        const QDate december(2026, 12, 1);
        // "MMM" gives the short month in the default locale set at 339.
        QCOMPARE(QLocale().toString(december, QStringLiteral("MMM")), QStringLiteral("Dec"));
        // Besides the window, the French flag also sets Qt's default locale and its translation of
        // Qt's own buttons.
        h.ui->frenchButton->click();
        QCOMPARE(QLocale().language(), QLocale::French);
        QCOMPARE(QLocale().toString(december, QStringLiteral("MMMM")), QStringLiteral("décembre"));
        QCOMPARE(YesNoButtons(), QStringList({ "&Oui", "&Non" }));
        // The counters keep the platform's separator.
        h.ui->textEdit->setPlainText(QStringLiteral("abc"));
        // Typing "abc" uses 3 characters, which leaves 29,997 with a comma as the group separator
        // even in French.
        QCOMPARE(h.ui->textGroup->title(), QStringLiteral("Texte ~ 29,997 caractères restant"));
        h.ui->englishButton->click();
        // Switching back to English restores exactly the locale set at 339.
        QCOMPARE(QLocale(), QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(YesNoButtons(), QStringList({ "&Yes", "&No" }));
    }

    // The start-up import never shows the main window: its box, Qt's buttons included, is
    // in the stored language from the start.
    void startupImportSpeaksTheStoredLanguage()
    {
        lw::test::TempDir home;
        const std::string pkey = home.File("Bob.pkey");
        // The sealed .pkey file is made directly, with no key store, which gives the import
        // something to read.
        lw::SealTextToFile(pkey, "Bob\r\nbob@example.org\r\n0123456789ABCDEF");
        test::FakeDesktopServices services;
        // With 2 the import's box and the locale come out French (455, 456), and with 1 they come
        // out English (460, 461).
        services.settings[QStringLiteral("Tongue")] = 2;
        QStringList buttons;
        // The captions are read while the import's box is on screen. If no box appears, buttons
        // stays empty and the comparison fails.
        services.whileShown = [&](const auto&) { buttons = YesNoButtons(); };
        QCOMPARE(RunStartupImport(services, home.Path() / "keys", QString::fromStdString(pkey)), 0);
        QCOMPARE(buttons, QStringList({ "&Oui", "&Non" }));
        QCOMPARE(QLocale().language(), QLocale::French);

        // The second run reuses the same services, keys folder and callback, and only its captions
        // are checked.
        services.settings[QStringLiteral("Tongue")] = 1;
        RunStartupImport(services, home.Path() / "keys", QString::fromStdString(pkey));
        QCOMPARE(buttons, QStringList({ "&Yes", "&No" }));
        QCOMPARE(QLocale(), QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

// QTEST_MAIN creates the application and runs each private slot in order.
QTEST_MAIN(WindowMannersTest)
#include "WindowMannersTest.moc"
