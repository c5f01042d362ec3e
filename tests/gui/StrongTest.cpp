// The strong password form in the window (the Options item, kept in the settings; HIDE off
// the window's thread with its own status; SHOW whatever the item says) and the strength
// bars under the main window's and the create page's passwords, in both languages.
#include "WindowHarness.h"
#include "core/app/StrongSeal.h"
#include "core/jpeg/TJPGComment.h"
#include "core/keys/KeyStore.h"
#include "gui/app/StrengthBar.h"
#include "gui/keys/KeyWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using lw::Language;
using lw::Strength;
using lw::gui::KeyWindow;
using lw::gui::KeyWindowHost;
using lw::gui::MainWindow;
using lw::gui::StrengthBar;
using lw::gui::test::FakeDesktopServices;
using lw::gui::test::MainWindowControls;
using lw::gui::test::Message;
using lw::gui::test::WindowHarness;
using BoxKind = FakeDesktopServices::BoxKind;

namespace {

// Milliseconds to wait for what only shows up once the event loop turns after a derivation, such
// as a box or a re-enabled button.
constexpr int kTickWait = 5000;
// The limits handed to setStrongLimits and expected back from the picture's comment. The
// command-line runs use the same values written as "1,8".
constexpr lw::StrongLimits kFast { 1, 8 };
// Expected to rate Strong on the password road and also on the key pair page.
const char* const kFiveWords = "lantern quarry violet mosaic thunder";

// Looked up by object name, so every test depends on the action keeping that name.
QAction* StrongAction(const MainWindow& w)
{
    return w.findChild<QAction*>(QStringLiteral("strongAction"));
}

StrengthBar* Bar(const QWidget& w)
{
    return w.findChild<StrengthBar*>(QStringLiteral("strengthBar"));
}

// Reads the comment anew from the file on disk, so the tests see what was written, not the
// window's state.
std::string CommentOf(const QString& picture)
{
    lw::TJPGComment jpeg;
    jpeg.SetFileName(picture.toStdString());
    jpeg.ReadComment();
    return jpeg.Comment();
}

} // namespace

class StrongTest : public QObject {
    Q_OBJECT
private slots:
    // Each MainWindow built over the same services reads the item's state from the settings.
    void theOptionsItemIsKeptAcrossARestart()
    {
        WindowHarness h;
        QAction* item = StrongAction(*h.window);
        QVERIFY(item->isCheckable());
        QCOMPARE(item->text(), QStringLiteral("&Strong encryption (Lanternwick only)"));
        QVERIFY(h.ui->optionsMenu->actions().contains(item));
        h.window->activate();
        QVERIFY(!item->isChecked()); // off by default

        item->trigger();
        QVERIFY(item->isChecked());
        // Checking the item stores 1 under "Strong Encryption".
        QCOMPARE(h.services.settings[QStringLiteral("Strong Encryption")], QVariant(1));

        // A new run over the same store.
        MainWindow again(h.services, h.window->keyFolder());
        again.activate();
        QVERIFY(StrongAction(again)->isChecked());
        // The language switch is on the first window, whose item text follows it.
        h.ui->frenchButton->click();
        QCOMPARE(item->text(), QStringLiteral("Chiffrement &fort (Lanternwick seulement)"));

        // Unchecking in the first window is read as off by a third one.
        item->trigger();
        MainWindow third(h.services, h.window->keyFolder());
        third.activate();
        QVERIFY(!StrongAction(third)->isChecked());
    }

    void strongHideRunsOffTheWindowsThreadAndShowReadsItWhateverTheItemSays()
    {
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        w.activate();
        w.setStrongLimits(kFast);
        StrongAction(w)->trigger();
        const QString picture = h.Picture("baseline.jpg", "strong.jpg");
        h.Open(picture);
        ui.textEdit->setPlainText(QStringLiteral("under the stone"));
        ui.passwordEdit->setText(QStringLiteral("violet lantern"));

        // The first event loop to run after the click is the one that waits for the
        // derivation: what the window shows then is what a user sees while it runs.
        QString statusMeanwhile;
        bool lockedMeanwhile = false;
        // A zero timer fires in the first event loop that runs, which is the one the click waits
        // in while the derivation works.
        QTimer::singleShot(0, &w, [&] {
            statusMeanwhile = w.statusText();
            // Both HIDE and the Options menu must be disabled during the run.
            lockedMeanwhile = !ui.hideButton->isEnabled() && !ui.optionsMenu->menuAction()->isEnabled();
        });
        ui.hideButton->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        QCOMPARE(statusMeanwhile, QStringLiteral("Coding (strong)..."));
        QVERIFY(lockedMeanwhile);
        // By the time click() returns, the derivation is finished and the status reports the end.
        QCOMPARE(w.statusText(), QStringLiteral("Coding and hide done"));
        QVERIFY(lw::IsStrongComment(CommentOf(picture)));
        // The comment records the limits it was sealed with, so SHOW does not need the item on.
        QCOMPARE(lw::ReadStrongLimits(CommentOf(picture)), kFast);
        // The Information box arrives only after later event loop turns.
        QTRY_VERIFY_WITH_TIMEOUT(!h.services.boxes.empty(), kTickWait);
        QCOMPARE(h.services.boxes.back().kind, BoxKind::Information);
        QTRY_VERIFY_WITH_TIMEOUT(ui.hideButton->isEnabled(), kTickWait);

        // Off, SHOW still reads it; a wrong password says ours, in the window's language.
        StrongAction(w)->trigger();
        h.services.Forget();
        h.Open(picture);
        ui.passwordEdit->setText(QStringLiteral("violet lantern"));
        ui.showButton->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        QCOMPARE(ui.textEdit->toPlainText(), QStringLiteral("under the stone"));
        QTRY_VERIFY_WITH_TIMEOUT(ui.showButton->isEnabled(), kTickWait);

        ui.frenchButton->click();
        ui.passwordEdit->setText(QStringLiteral("violet lanterne"));
        ui.showButton->click();
        // After the switch to French, the wrong password's message is the window's own text in
        // French.
        QCOMPARE(h.services.LastText(),
            QStringLiteral("Mauvais mot de passe, ou l'image a été modifiée après que le message a été caché"));
        QCOMPARE(ui.textEdit->toPlainText(), QString());
        // A failed SHOW leaves the button usable right away.
        QVERIFY(ui.showButton->isEnabled());
    }

    void theTwoProgramsReadEachOthersStrongPictures()
    {
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        w.activate();
        w.setStrongLimits(kFast);
        StrongAction(w)->trigger();
        const QString picture = h.Picture("baseline.jpg", "by-window.jpg");
        h.Open(picture);
        ui.textEdit->setPlainText(QStringLiteral("from the window\nsecond line"));
        ui.passwordEdit->setText(QStringLiteral("violet lantern"));
        ui.hideButton->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        const std::string password = h.dir.File("password.txt");
        // The file ends in a newline, yet it opens a picture sealed under the password without
        // one, so the line end is not part of the password.
        lw::test::WriteFileBytes(password, "violet lantern\n");
        const std::string cli = qEnvironmentVariable("LW_CLI").toStdString();
        const auto shown = lw::test::RunCommand({ cli, "show", picture.toStdString(), "--password-file", password });
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(QString::fromStdString(shown.out), QStringLiteral("from the window\nsecond line"));

        const std::string other = h.Picture("baseline.jpg", "by-cli.jpg").toStdString();
        const auto hidden = lw::test::RunCommand({ cli, "hide", other, "-m", "from the terminal", "--strong",
            "--strong-limits", "1,8", "--password-file", password });
        QCOMPARE(hidden.exitCode, 0);
        // Waits for the window's SHOW to be usable again before opening the second picture.
        QTRY_VERIFY_WITH_TIMEOUT(ui.showButton->isEnabled(), kTickWait);
        h.services.Forget();
        h.Open(QString::fromStdString(other));
        ui.passwordEdit->setText(QStringLiteral("violet lantern"));
        ui.showButton->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        QCOMPARE(ui.textEdit->toPlainText(), QStringLiteral("from the terminal"));
    }

    // What a user can still do while the derivation runs: switch the language, press HIDE
    // and SHOW again, change the mode, type, close the window. One picture is written, whole,
    // and the window reports in the language it has by then.
    void aWindowPlayedWithDuringTheDerivationWritesOnePictureWhole()
    {
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        w.activate();
        w.setStrongLimits(kFast);
        StrongAction(w)->trigger();
        const QString picture = h.Picture("baseline.jpg", "busy.jpg");
        h.Open(picture);
        ui.textEdit->setPlainText(QStringLiteral("under the stone"));
        ui.passwordEdit->setText(QStringLiteral("violet lantern"));

        // Lists the plain files in the picture's folder; comparing before and after shows no
        // temporary or second file was left.
        const auto files = [&picture] { return QDir(QFileInfo(picture).path()).entryList(QDir::Files); };
        const QStringList before = files();
        int reentered = 0;
        // Runs while the derivation waits. None of these actions may start a second derivation or
        // a second write.
        QTimer::singleShot(0, &w, [&] {
            ui.frenchButton->click();
            ui.hideButton->click();
            ui.showButton->click();
            QTest::keyClick(ui.passwordEdit, Qt::Key_Return);
            ui.passwordEdit->setText(QStringLiteral("another password"));
            ui.textEdit->setPlainText(QStringLiteral("another text"));
            ui.asymmetricButton->click();
            w.close();
            // Records 1 if either button was usable during the run.
            reentered = ui.hideButton->isEnabled() || ui.showButton->isEnabled() ? 1 : 0;
        });
        ui.hideButton->click();
        QCOMPARE(reentered, 0);
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        // The status comes in French, the language chosen during the run.
        QCOMPARE(w.statusText(), Message(lw::Msg::CodingDone, Language::French));
        const std::string comment = CommentOf(picture);
        QVERIFY(lw::IsStrongComment(comment));
        // Opening with the first password shows that the picture holds the run started by the
        // click, not the edited password or text.
        const lw::StrongOpened opened = lw::OpenStrong(comment, "violet lantern");
        QCOMPARE(int(opened.status), int(lw::StrongOpened::Status::Opened));
        // Rewritten in place: nothing left beside it.
        QCOMPARE(files(), before);
    }

    void theItemLeavesAsymmetricHideAlone()
    {
        WindowHarness h(false);
        h.window->activate();
        lw::TKeyStore archive(h.window->keyFolder());
        QVERIFY(archive
                    .AddPublicKeyFile(lw::gui::test::PublicKeyFile(h, "ann", "Ann", "ann@example.org", "ann's password"))
                    .ok());
        h.window->refreshRecipients();
        StrongAction(*h.window)->trigger();
        const QString picture = h.Picture("baseline.jpg", "for-ann.jpg");
        h.Open(picture);
        h.ui->textEdit->setPlainText(QStringLiteral("for Ann"));
        // Choosing a recipient sends HIDE down the asymmetric road, where the item has no effect.
        h.ui->recipientList->setCurrentIndex(0);
        h.ui->hideButton->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        // The asymmetric road keeps the described format: the exchanged value's line first.
        const std::string comment = CommentOf(picture);
        QVERIFY(!lw::IsStrongComment(comment));
        // A CRLF in the comment marks the described format's first line.
        QVERIFY(comment.find("\r\n") != std::string::npos);
    }

    void theBarTellsTheWordAndTimeOfTheRoadChosen_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("strong");
        QTest::addColumn<int>("expected");
        QTest::newRow("password") << QStringLiteral("password") << false << int(Strength::Weak);
        QTest::newRow("password, strong") << QStringLiteral("password") << true << int(Strength::Weak);
        QTest::newRow("Tr0ub4dor&3") << QStringLiteral("Tr0ub4dor&3") << false << int(Strength::Good);
        // The same password rates Good on the password road but Strong on the strong one.
        QTest::newRow("Tr0ub4dor&3, strong") << QStringLiteral("Tr0ub4dor&3") << true << int(Strength::Strong);
        QTest::newRow("Mountain#Bike7") << QStringLiteral("Mountain#Bike7") << false << int(Strength::Fair);
        QTest::newRow("five words") << QString::fromUtf8(kFiveWords) << false << int(Strength::Strong);
    }

    void theBarTellsTheWordAndTimeOfTheRoadChosen()
    {
        QFETCH(QString, password);
        QFETCH(bool, strong);
        QFETCH(int, expected);
        WindowHarness h;
        h.window->activate();
        StrengthBar* bar = Bar(*h.window);
        const QRect field = h.ui->passwordEdit->geometry();
        // The bar lies below the password field and inside the password group.
        QVERIFY(bar->geometry().top() >= field.bottom());
        QVERIFY(bar->geometry().bottom() < h.ui->passwordGroup->height());
        QCOMPARE(bar->accessibleName(), QStringLiteral("Password strength"));
        // An empty field gives no strength at all, not a Weak one.
        QVERIFY(!bar->strength());

        if (strong)
            StrongAction(*h.window)->trigger();
        h.ui->passwordEdit->setText(password);
        QCOMPARE(int(*bar->strength()), expected);
        // The expected tooltip is built from the same library functions, so only the wording
        // around them is fixed here.
        const auto estimate
            = lw::EstimateStrength(password.toStdString(), strong ? lw::GuessRoad::Strong : lw::GuessRoad::Password);
        const QString word = QString::fromStdString(lw::StrengthWord(Strength(expected), Language::English));
        const QString time = QString::fromStdString(lw::GuessTimeText(estimate.seconds, Language::English));
        // The word, the fixed phrase, and the guess time, in English.
        QCOMPARE(bar->toolTip(), word + QStringLiteral(": an attacker with 100 processor cores would guess it in ") + time);
        QCOMPARE(bar->accessibleDescription(), bar->toolTip());

        // The language switch follows; the name stays fixed within a language.
        h.ui->frenchButton->click();
        QCOMPARE(bar->accessibleName(), QStringLiteral("Force du mot de passe"));
        QVERIFY(bar->toolTip().startsWith(
            QString::fromStdString(lw::StrengthWord(Strength(expected), Language::French)) + QStringLiteral(" : ")));
        QVERIFY(bar->toolTip().endsWith(QString::fromStdString(lw::GuessTimeText(estimate.seconds, Language::French))));

        h.ui->passwordEdit->clear();
        // Clearing the field empties both the strength and the tooltip.
        QVERIFY(!bar->strength());
        QCOMPARE(bar->toolTip(), QString());
    }

    void theCreatePageCountsTheOwnersNameAndAddress()
    {
        lw::test::TempDir dir;
        FakeDesktopServices services;
        Language language = Language::English;
        // The host asks this lambda for the language, so the page follows the local variable.
        KeyWindow window(KeyWindowHost { services, dir.Path() / "keys", [&language] { return language; } });
        window.showCreateKey();
        StrengthBar* bar = Bar(window);
        auto field = [&window](const char* name) { return window.findChild<QLineEdit*>(QString::fromLatin1(name)); };
        QVERIFY(bar->geometry().top() >= field("passwordEdit")->geometry().bottom());
        QVERIFY(bar->geometry().bottom() < window.findChild<QWidget*>(QStringLiteral("maskPasswordBox"))->y());

        field("passwordEdit")->setText(QStringLiteral("Quillfeather1987"));
        // The tooltip with the password alone, to compare against once a name is typed.
        const auto alone = bar->toolTip();
        field("nameEdit")->setText(QStringLiteral("Ada Quillfeather"));
        QVERIFY(bar->toolTip() != alone); // the owner's own name is guessed first
        QCOMPARE(*bar->strength(),
            lw::EstimateStrength("Quillfeather1987", lw::GuessRoad::KeyPair, { "Ada Quillfeather", "" }).strength);

        field("passwordEdit")->setText(QString::fromUtf8(kFiveWords));
        QCOMPARE(*bar->strength(), Strength::Strong);
        field("passwordEdit")->setText(QStringLiteral("password"));
        QCOMPARE(*bar->strength(), Strength::Weak);
    }
};

// Runs the suite's slots in order with a Qt application object in place.
QTEST_MAIN(StrongTest)
#include "StrongTest.moc"
