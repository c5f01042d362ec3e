// HIDE and SHOW through the main window's own buttons: the checks and their messages in
// order, the status texts, the lock and the completion step one timer tick later, the
// report, failures reported and recovered from, and the asymmetric HIDE to a recipient.
#include "WindowHarness.h"
#include "gui/desktop/QtCatalogue.h"
#include "core/app/Engine.h"
#include "core/keys/KeyStore.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>

#include <filesystem>

using lw::Language;
using lw::Msg;
using lw::gui::MainWindow;
using lw::gui::test::FakeDesktopServices;
using lw::gui::test::MainWindowControls;
using lw::gui::test::Message;
using lw::gui::test::PublicKeyFile;
using lw::gui::test::WindowHarness;
using BoxKind = lw::gui::test::FakeDesktopServices::BoxKind;

namespace {

// Upper bound in milliseconds for each QTRY_ check that waits for the completion step, which the
// window runs on a later timer tick; if the wait runs out, the check fails instead of the test
// hanging.
constexpr int kTickWait = 5000;

// True only when all five controls checked here are disabled at once: HIDE, SHOW, open, About and
// the options menu. Unlocked is not its negation, because a window left with only some controls
// disabled fails both predicates.
bool Locked(const MainWindowControls& ui)
{
    return !ui.hideButton->isEnabled() && !ui.showButton->isEnabled() && !ui.openButton->isEnabled()
        && !ui.aboutAction->isEnabled() && !ui.optionsMenu->menuAction()->isEnabled();
}

// True only when all five of the controls that Locked looks at are enabled. The tests check both
// predicates, so a window that stays half locked is caught whichever state is expected.
bool Unlocked(const MainWindowControls& ui)
{
    return ui.hideButton->isEnabled() && ui.showButton->isEnabled() && ui.openButton->isEnabled()
        && ui.aboutAction->isEnabled() && ui.optionsMenu->menuAction()->isEnabled();
}

// Sizes keep the platform's separator in both languages.
QString Grouped(qint64 n)
{
    // Uses the platform locale, not the default set in initTestCase, so the expected size carries
    // the same group separator as the window's report in either language. For example, 3464 comes
    // out with the platform's separator between 3 and 464.
    return lw::gui::PlatformLocale().toString(n);
}

// Returns an empty array when the file cannot be opened, so a before/after comparison also fails
// for a file that has disappeared.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture carrying a symmetric message, written by the engine itself.
QString HiddenPicture(const WindowHarness& h, const std::string& text, const std::string& password)
{
    // Writes into the harness folder under the name hidden.jpg. The engine then changes that file,
    // never baseline.jpg under its own name.
    const QString path = h.Picture("baseline.jpg", "hidden.jpg");
    lw::HideRequest request;
    request.picturePath = path.toStdString();
    request.message = text;
    request.password = password;
    // Only the message and password are set, and the mode is left at the request's default. The
    // asymmetric tests below set the mode explicitly.
    const auto result = lw::Hide(request);
    // Stops the whole run, because every later check would rest on a picture that carries no
    // message.
    if (!result.ok())
        qFatal("could not prepare a hidden picture: %s", result.reason.c_str());
    return path;
}

} // namespace

class HideShowTest : public QObject {
    Q_OBJECT
private slots:
    // Fixes the default locale so that texts built through the default QLocale do not depend on
    // the machine. Grouped goes through the platform locale instead.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void hideChecksComeInOrder()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        QStringList statuses; // behind each message box
        // Records the status text at the moment each box appears, one entry per box, to show what
        // the window displays behind it.
        h.services.whileShown = [&](const FakeDesktopServices::Box&) { statuses << w.statusText(); };
        // Each click below gets past one refusal and stops at the next one: no picture, then empty
        // text, then the five-character password, then asymmetric mode with no recipient chosen.
        ui.textEdit->setPlainText(QStringLiteral("hello"));
        ui.passwordEdit->setText(QStringLiteral("12345"));
        // The text and password are set but no picture is open, so the picture check must come
        // before every other check.
        ui.hideButton->click();
        ui.textEdit->clear();
        h.Open(h.Picture("baseline.jpg"));
        // The picture is open but the text is empty. The text check fires even though the password
        // is also too short, which fixes the order of these two checks.
        ui.hideButton->click();
        ui.textEdit->setPlainText(QStringLiteral("hello"));
        // With the text restored, only the password "12345" is left to refuse, because it is five
        // characters long.
        ui.hideButton->click();
        // In asymmetric mode the short password no longer counts. No recipient is selected, which
        // gives the fourth message.
        ui.asymmetricButton->click();
        ui.hideButton->click();
        QCOMPARE(h.services.Texts(),
            QStringList({
                QStringLiteral("You have no image opened"),
                QStringLiteral("You have no text to hide"),
                QStringLiteral("Your password must be over 6 characters"),
                QStringLiteral("Your must choose a public key"),
            }));
        // Every refusal is an error box and none is a confirmation, so the fake's confirmAnswers
        // queue plays no part here.
        for (const auto& box : h.services.boxes)
            QCOMPARE(box.kind, BoxKind::Error);
        // "Coding..." never shows before a refusal.
        QCOMPARE(statuses, QStringList(4, QString()));
        // A refusal changes nothing.
        QVERIFY(!w.hidden());
        QCOMPARE(w.statusText(), QString());
        // The text typed before the last refusal is still there, so no refusal clears or encodes
        // the text box.
        QCOMPARE(ui.textEdit->toPlainText(), QStringLiteral("hello"));
        QVERIFY(Unlocked(ui));
    }

    void theKeyboardReachesEveryControl()
    {
        WindowHarness h;
        MainWindowControls& ui = *h.ui;
        // Keyboard focus only moves inside an active window, so the test waits for activation
        // before it sends any key.
        h.window->show();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        // Starts from the password field. The array gives the exact widgets that each following
        // Tab must reach, in order.
        ui.passwordEdit->setFocus();
        // The picture's name is shown, not typed in: Tab passes it by.
        const QWidget* expected[] = { ui.textEdit, ui.openButton, ui.destinationEdit, ui.hideButton, ui.showButton,
            ui.frenchButton, ui.englishButton };
        for (const QWidget* next : expected) {
            // Each Tab goes to whichever widget holds focus now, so a single misplaced widget
            // makes every later comparison fail.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Passing through the text edit left it empty, so Tab moved the focus there and typed no
        // tab character.
        QCOMPARE(ui.textEdit->toPlainText(), QString());
        // Enter presses the button that has the focus.
        ui.hideButton->setFocus();
        // Return on the focused HIDE button runs HIDE. With no picture open, its first check
        // produces the only box.
        QTest::keyClick(ui.hideButton, Qt::Key_Return);
        QCOMPARE(h.services.Texts(), QStringList({ QStringLiteral("You have no image opened") }));
    }

    void showChecksComeInOrder()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        QStringList statuses; // behind each message box
        h.services.whileShown = [&](const FakeDesktopServices::Box&) { statuses << w.statusText(); };
        // The password is five characters long. The first two clicks show that the picture checks
        // come before the length check.
        ui.passwordEdit->setText(QStringLiteral("12345"));
        ui.showButton->click();
        h.Open(h.Picture("baseline.jpg"));
        // A plain picture with no message is refused for that reason before its password is looked
        // at.
        ui.showButton->click();
        // This picture carries a message hidden with the password "secret", so only the password
        // can now refuse.
        h.Open(HiddenPicture(h, "the text", "secret"));
        ui.showButton->click();
        // A refusal for length decodes nothing, so the text box stays empty.
        QCOMPARE(ui.textEdit->toPlainText(), QString());
        ui.textEdit->setPlainText(QStringLiteral("stays until decoding"));
        // Six characters pass the length check, so this click reaches decoding and fails there
        // with "Bad password". The draft text is then cleared.
        ui.passwordEdit->setText(QStringLiteral("wrong!"));
        ui.showButton->click();
        QCOMPARE(h.services.Texts(),
            QStringList({
                QStringLiteral("You have no image opened"),
                QStringLiteral("There no message in this picture"),
                QStringLiteral("Your password must be over 6 characters"),
                QStringLiteral("Bad password"),
            }));
        QCOMPARE(statuses, QStringList(4, QString()));
        // A wrong key leaves the message box empty and its caption reset.
        QCOMPARE(ui.textEdit->toPlainText(), QString());
        // After the failed decoding, the caption shows the full capacity again, as for an empty
        // text box.
        QCOMPARE(ui.textGroup->title(), QStringLiteral("Text ~ 30 000 characters resting"));
        QCOMPARE(w.statusText(), QString());
        QVERIFY(Unlocked(ui));
    }

    void showNamesTheOtherModeBeforeAnyPassword_data()
    {
        // Rows describe how the picture was written, how SHOW is set and whether the window has
        // its own key pair. expected is a Msg stored as an int and cast back in the test. prompts
        // counts how often the key-pair password is asked.
        QTest::addColumn<bool>("hiddenForKeyPair"); // else hidden with a password
        QTest::addColumn<bool>("symmetricShow");
        QTest::addColumn<bool>("ownKeyPair");
        QTest::addColumn<int>("expected"); // Msg
        QTest::addColumn<int>("prompts");
        // HiddenForKeyPair and HiddenWithPassword are the messages that name the other mode. The
        // first four rows expect one of them and no prompt at all.
        const int forKeyPair = int(Msg::HiddenForKeyPair), withPassword = int(Msg::HiddenWithPassword);
        QTest::newRow("symmetric SHOW, key-pair message") << true << true << false << forKeyPair << 0;
        QTest::newRow("symmetric SHOW, key-pair message, own pair") << true << true << true << forKeyPair << 0;
        QTest::newRow("asymmetric SHOW, password message") << false << false << false << withPassword << 0;
        QTest::newRow("asymmetric SHOW, password message, own pair") << false << false << true << withPassword << 0;
        // No key pair: said before its password is asked.
        QTest::newRow("asymmetric SHOW, no key pair") << true << false << false << int(Msg::PrivateKeyMissing) << 0;
        // Here the window owns a pair but the message was written for Ann. The pair's password is
        // asked once, and decoding with the wrong pair then fails as BadPassword.
        QTest::newRow("asymmetric SHOW, someone else's message") << true << false << true << int(Msg::BadPassword) << 1;
    }

    void showNamesTheOtherModeBeforeAnyPassword()
    {
        LW_REQUIRE_ENGINE();
        QFETCH(bool, hiddenForKeyPair);
        QFETCH(bool, symmetricShow);
        QFETCH(bool, ownKeyPair);
        QFETCH(int, expected);
        QFETCH(int, prompts);
        // The harness gets the row's symmetricShow flag. The same flag later decides whether a
        // password is typed.
        WindowHarness h(symmetricShow);
        MainWindowControls& ui = *h.ui;
        // Creates the window's own key pair in its key folder, protected by "my password". The
        // fixed date and time strings are the record's creation stamp.
        if (ownKeyPair)
            QVERIFY(lw::TKeyStore(h.window->keyFolder())
                        .CreateKeyPair("Me", "me@example.org", "my password", "01/02/2024", "10:00:00")
                        .ok());
        int asked = 0;
        // Counts the prompts and always answers with the right pair password, so any failure comes
        // from the message and never from the password.
        h.window->setKeyCommands({ .askKeyPairPassword = [&asked] {
            ++asked;
            return std::optional<std::string>("my password");
        } });

        QString picture;
        if (hiddenForKeyPair) {
            // Ann's public key goes into a separate "friends" store, so the window's own folder
            // never holds the recipient of this message.
            lw::TKeyStore friends(h.dir.Path() / "friends");
            QVERIFY(friends.AddPublicKeyFile(PublicKeyFile(h, "ann", "Ann", "ann@example.org", "ann's password")).ok());
            picture = h.Picture("baseline.jpg", "for-ann.jpg");
            lw::HideRequest request;
            request.picturePath = picture.toStdString();
            request.message = "for Ann";
            request.mode = lw::CipherMode::Asymmetric;
            // Ann is the only record in that store, so index 0 is her key.
            request.recipient = friends.Records().at(0);
            QVERIFY(lw::Hide(request).ok());
        } else {
            picture = HiddenPicture(h, "shared", "secret");
        }
        h.Open(picture);

        // The same click is checked in both languages. The French button is clicked on the second
        // pass only, and French stays on after that.
        for (const Language language : { Language::English, Language::French }) {
            if (language == Language::French)
                ui.frenchButton->click();
            // Clears the boxes from the previous pass so that Texts holds only this click's box.
            h.services.Forget();
            asked = 0;
            // The password is typed only in symmetric rows. Asymmetric rows leave it empty, so the
            // result never depends on that field.
            ui.passwordEdit->setText(symmetricShow ? QStringLiteral("secret") : QString());
            ui.textEdit->setPlainText(QStringLiteral("draft"));
            ui.showButton->click();
            // Looks up the expected text in the same message table the window shows, in the
            // language of this pass.
            QCOMPARE(h.services.Texts(), QStringList { Message(Msg(expected), language) });
            QCOMPARE(h.services.boxes[0].kind, BoxKind::Error);
            QCOMPARE(asked, prompts);
            QCOMPARE(h.window->statusText(), QString());
            QVERIFY(Unlocked(ui));
            // Nothing was decoded: the text box keeps what it held.
            if (prompts == 0)
                QCOMPARE(ui.textEdit->toPlainText(), QStringLiteral("draft"));
        }
    }

    void helpPagesNameTheOtherModeAsShowDoes()
    {
        // The test needs the installed program's path from LW_PROGRAM and is skipped when that
        // variable is unset or empty.
        const QString program = qEnvironmentVariable("LW_PROGRAM");
        if (program.isEmpty())
            QSKIP("LW_PROGRAM names no program");
        // The pages beside the program, as it opens them.
        const QDir folder = QFileInfo(program).dir();
        // Help.html is checked in English and Aide.html in French, both beside the program.
        for (const auto& [page, language] :
            { std::pair("Help.html", Language::English), std::pair("Aide.html", Language::French) }) {
            QFile file(folder.filePath(QLatin1String(page)));
            QVERIFY2(file.open(QIODevice::ReadOnly), page);
            // simplified merges runs of whitespace and line breaks into single spaces, so a
            // message wrapped over several lines in the HTML still matches.
            const QString text = QString::fromUtf8(file.readAll()).simplified();
            // Both messages that name the other mode must appear word for word, so the help pages
            // and SHOW cannot drift apart.
            for (const Msg id : { Msg::HiddenWithPassword, Msg::HiddenForKeyPair })
                QVERIFY2(text.contains(Message(id, language)), qPrintable(Message(id, language)));
        }
    }

    // In place, a read-only picture is refused with our own message, also for root, and a
    // picture with other hard links is rewritten with a report line that names them.
    void inPlaceHideOfAReadOnlyOrHardLinkedPicture()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        const QString readOnly = h.Picture("baseline.jpg", "read-only.jpg");
        // Only the read bits remain. The window has to refuse on its own check rather than rely on
        // the write failing.
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QString linked = h.Picture("baseline.jpg", "linked.jpg");
        const QString otherName = QFileInfo(linked).dir().filePath(QStringLiteral("other-name.jpg"));
        // Gives linked.jpg a second name, so the file has two links and the report must count one
        // other name.
        std::filesystem::create_hard_link(linked.toStdString(), otherName.toStdString());
        // Opens the picture, fills the text and a six-character password, and leaves the
        // destination empty, so HIDE works in place.
        auto hide = [&](const QString& picture) {
            h.Open(picture);
            ui.textEdit->setPlainText(QStringLiteral("text"));
            ui.passwordEdit->setText(QStringLiteral("secret"));
            ui.hideButton->click();
        };

        hide(readOnly);
        ui.frenchButton->click();
        // The same read-only picture is refused again after switching to French, so there are
        // exactly two boxes, one per language.
        hide(readOnly);
        QCOMPARE(h.services.Texts(),
            QStringList({
                QStringLiteral("This picture is read-only: it is not changed in place (give a destination name, or "
                               "allow writing to it first)"),
                QStringLiteral("Cette image est en lecture seule : elle n'est pas modifiée sur place (donnez un nom "
                               "de destination, ou autorisez d'abord l'écriture)"),
            }));
        QCOMPARE(h.services.boxes.back().kind, BoxKind::Error);
        QVERIFY(!w.hidden());
        QVERIFY(Unlocked(ui));
        // The read-only picture still has the 3464 bytes of baseline.jpg, so nothing was written
        // to it.
        QCOMPARE(QFileInfo(readOnly).size(), 3464);

        h.services.Forget();
        hide(linked);
        // The report comes on a later timer tick, so the test polls until a box appears.
        QTRY_VERIFY_WITH_TIMEOUT(!h.services.boxes.empty(), kTickWait);
        QCOMPARE(h.services.boxes.back().kind, BoxKind::Information);
        QVERIFY2(h.services.LastText().endsWith(
                     QStringLiteral("\nD'autres noms de ce fichier (liens physiques) montrent encore l'ancienne image : 1")),
            qPrintable(h.services.LastText()));
        // The other name keeps the old 3464 bytes while linked.jpg grows. The rewrite gave
        // linked.jpg new data and left the second link on the old file.
        QCOMPARE(QFileInfo(otherName).size(), 3464);
        QVERIFY(QFileInfo(linked).size() > 3464);
    }

    void symmetricHideThenShow_data()
    {
        // Each row gives the destination as typed and the name of the file that must end up
        // carrying the message.
        QTest::addColumn<QString>("typed"); // the destination name as typed; "<dir>/" is the temporary folder
        QTest::addColumn<QString>("written"); // file name of the picture that carries the text
        QTest::newRow("in place") << QString() << QStringLiteral("picture.jpg");
        // A bare name lands beside the picture, not in the working folder.
        QTest::newRow("bare name") << QStringLiteral("copy") << QStringLiteral("copy.jpg");
        // The upper-case extension is kept as typed.
        QTest::newRow("whole path") << QStringLiteral("<dir>/other.JPG") << QStringLiteral("other.JPG");
    }

    void symmetricHideThenShow()
    {
        LW_REQUIRE_ENGINE();
        QFETCH(QString, typed);
        QFETCH(QString, written);
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        // Line breaks and non-ASCII characters (em dash, é, €) check that the text comes back
        // unchanged byte for byte.
        const QString text = QStringLiteral("Dear Ann,\nthe key is under the stone — café at 8 €.\n");
        const QString picture = h.Picture("baseline.jpg", "picture.jpg");
        const QDir folder = QFileInfo(picture).dir();
        const QString writtenPath = folder.filePath(written);
        // Replaces the placeholder with the picture's folder. An empty entry stays empty, which
        // means in place.
        const QString typedDestination = QString(typed).replace(QStringLiteral("<dir>"), folder.path());
        // The working folder must differ from the picture's folder, or the bare-name row could not
        // tell "beside the picture" from "in the working folder".
        QVERIFY(QDir::current() != folder);

        h.Open(picture);
        ui.textEdit->setPlainText(text);
        // This is the shortest length the check lets through, since five characters were refused
        // above.
        ui.passwordEdit->setText(QStringLiteral("secret")); // exactly 6 characters
        ui.destinationEdit->setText(typedDestination);
        bool clearedBeforeReport = false;
        // Captures the window at the moment the report is shown: picture path, password and text
        // must already be cleared, and the hidden flag reset.
        h.services.whileShown = [&](const FakeDesktopServices::Box&) {
            clearedBeforeReport = w.picturePath().isEmpty() && ui.passwordEdit->text().isEmpty()
                && ui.textEdit->toPlainText().isEmpty() && !w.hidden();
        };
        ui.hideButton->click();

        // Right after the click, before the timer tick, no box is shown yet, the status says done,
        // and the window is locked.
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        QCOMPARE(w.statusText(), QStringLiteral("Coding and hide done"));
        QVERIFY(w.hidden());
        QVERIFY(Locked(ui));
        // The text box now shows the ciphertext as upper-case hexadecimal instead of the plain
        // text.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(ui.textEdit->toPlainText()).hasMatch());

        QTRY_VERIFY_WITH_TIMEOUT(!h.services.boxes.empty(), kTickWait);
        const qint64 newSize = QFileInfo(writtenPath).size();
        // The written picture is larger than the 3464-byte original because it now holds the
        // message.
        QVERIFY(newSize > 3464);
        QCOMPARE(h.services.boxes.back().kind, BoxKind::Information);
        // The report names the file that carries the message, the picture itself in place.
        QCOMPARE(h.services.LastText(),
            QStringLiteral("The message is hide in the picture:\n") + writtenPath
                + QStringLiteral("\nOld file size: 3,464 bytes\nNew file size: ") + Grouped(newSize)
                + QStringLiteral(" bytes"));
        QVERIFY(clearedBeforeReport);
        QCOMPARE(w.statusText(), QString());
        QVERIFY(Unlocked(ui));
        // The completion timer has stopped after its one step, so no second report can follow.
        QVERIFY(!ui.completionTimer->isActive());
        // With a destination typed, the original keeps its size, and no file of that name was
        // written in the working folder.
        if (!typed.isEmpty()) {
            QCOMPARE(QFileInfo(picture).size(), 3464); // the original stays as it was
            QVERIFY(!QFile::exists(QDir::current().filePath(written)));
        }

        h.services.Forget();
        // Reopens the written picture, because the completion step of HIDE cleared the picture
        // path.
        h.Open(writtenPath);
        ui.passwordEdit->setText(QStringLiteral("secret"));
        ui.showButton->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        // SHOW puts the text in the text box at once but stays locked until its own completion
        // tick.
        QCOMPARE(w.statusText(), QStringLiteral("Decoding and show done"));
        QVERIFY(Locked(ui));
        QCOMPARE(ui.textEdit->toPlainText(), text);
        QTRY_VERIFY_WITH_TIMEOUT(Unlocked(ui), kTickWait);
        QCOMPARE(w.statusText(), QString());
        QVERIFY(h.services.boxes.empty()); // SHOW reports nothing more
        QCOMPARE(ui.textEdit->toPlainText(), text);
        // Unlike HIDE, SHOW keeps the password and the picture path after completion.
        QCOMPARE(ui.passwordEdit->text(), QStringLiteral("secret"));
        QCOMPARE(w.picturePath(), writtenPath);
    }

    void frenchReportCountsInOctets()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        h.ui->frenchButton->click();
        const QString picture = h.Picture("baseline.jpg");
        h.Open(picture);
        h.ui->textEdit->setPlainText(QStringLiteral("Bonjour"));
        h.ui->passwordEdit->setText(QStringLiteral("secret"));
        h.ui->hideButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!h.services.boxes.empty(), kTickWait);
        QCOMPARE(h.services.LastText(),
            QStringLiteral("Le message est caché dans l'image:\n") + picture
                + QStringLiteral("\nTaille de l'ancien fichier: ") + Grouped(3464)
                + QStringLiteral(" octets\nTaille du nouveau fichier: ") + Grouped(QFileInfo(picture).size())
                + QStringLiteral(" octets"));
    }

    void unexpectedFailureIsReportedAndTheWindowRecovers()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        const QString picture = h.Picture("baseline.jpg");
        h.Open(picture);
        ui.textEdit->setPlainText(QStringLiteral("hello"));
        ui.passwordEdit->setText(QStringLiteral("secret"));
        // The destination lies in a folder that does not exist, so the engine itself fails instead
        // of a window check refusing first.
        ui.destinationEdit->setText(QFileInfo(picture).dir().filePath(QStringLiteral("no-such-folder/out")));
        ui.hideButton->click();
        QCOMPARE(h.services.boxes.size(), size_t(1));
        QCOMPARE(h.services.boxes[0].kind, BoxKind::Error);
        QVERIFY2(h.services.LastText().startsWith(QStringLiteral("The operation failed: ")),
            qPrintable(h.services.LastText()));
        // The prefix alone is not enough: the engine's reason must follow it.
        QVERIFY(h.services.LastText().size() > QStringLiteral("The operation failed: ").size());
        QCOMPARE(w.statusText(), QString());
        QVERIFY(!w.hidden());
        QVERIFY(Unlocked(ui));
        QVERIFY(!ui.completionTimer->isActive());

        // The same inputs with a usable destination go through: no "already hide".
        h.services.Forget();
        // An empty destination means in place. This HIDE goes through without the "already hide"
        // refusal, so the failed attempt left no hidden state behind.
        ui.destinationEdit->clear();
        ui.hideButton->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        QCOMPARE(w.statusText(), QStringLiteral("Coding and hide done"));
        QTRY_VERIFY_WITH_TIMEOUT(Unlocked(ui), kTickWait);
    }

    void unreadablePictureIsReportedOnShow()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        const QString picture = h.Picture("baseline.jpg");
        h.Open(picture);
        // The picture disappears after it was opened. SHOW must report an error and unlock instead
        // of leaving the window stuck.
        QFile::remove(picture);
        ui.passwordEdit->setText(QStringLiteral("secret"));
        ui.showButton->click();
        QCOMPARE(h.services.boxes.size(), size_t(1));
        QCOMPARE(h.services.boxes[0].kind, BoxKind::Error);
        QCOMPARE(w.statusText(), QString());
        QVERIFY(Unlocked(ui));
    }

    // A FIFO with no writer or reader would stop the window for good; a folder named like a
    // picture is no picture either. Each is refused at once, and nothing is written.
    void specialFilesAreRefusedWithoutWaiting()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        const QString picture = h.Picture("baseline.jpg");
        const QString fifo = QString::fromStdString(h.dir.File("pipe.jpg"));
        // Creates a FIFO readable and writable by the owner only, named like a picture in the
        // harness folder. mkfifo returns 0 on success.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString notRegular = QStringLiteral("Only an ordinary file can be used here:\n");

        // Opened: the picture shown stays.
        h.Open(picture);
        // Opening the FIFO is refused with the file's full path, while the picture opened before
        // stays current and its name still shows.
        h.Open(fifo);
        QCOMPARE(h.services.boxes.size(), size_t(1));
        QCOMPARE(h.services.boxes[0].kind, BoxKind::Error);
        QCOMPARE(h.services.LastText(), notRegular + fifo);
        QCOMPARE(w.picturePath(), picture);
        QCOMPARE(ui.pictureEdit->text(), QStringLiteral("baseline.jpg"));

        // As destination, a FIFO or a folder: refused before any question or "Coding...".
        ui.textEdit->setPlainText(QStringLiteral("hello"));
        ui.passwordEdit->setText(QStringLiteral("secret"));
        // A directory named like a picture serves as the second destination that is not an
        // ordinary file.
        QVERIFY(QDir().mkdir(QString::fromStdString(h.dir.File("album.jpg"))));
        // "pipe" gets ".jpg" added and lands beside the picture, so it names the FIFO.
        for (const char* typed : { "pipe", "album.jpg" }) {
            h.services.Forget();
            ui.destinationEdit->setText(QString::fromLatin1(typed));
            ui.hideButton->click();
            QCOMPARE(h.services.boxes.size(), size_t(1));
            QCOMPARE(h.services.boxes[0].kind, BoxKind::Error);
            QVERIFY2(h.services.LastText().startsWith(notRegular), qPrintable(h.services.LastText()));
            QCOMPARE(w.statusText(), QString());
            QVERIFY(!w.hidden());
            QVERIFY(Unlocked(ui));
        }
        // After both refusals the picture still carries no message, so nothing was written.
        QVERIFY(!lw::Inspect(picture.toStdString()).hasMessage);

        // The picture itself turned into a FIFO after it was opened: HIDE and SHOW refuse it.
        QVERIFY(QFile::remove(picture));
        // Puts a FIFO at the same path after the picture was opened. The window must check the
        // file again at each click.
        QCOMPARE(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0);
        ui.destinationEdit->clear();
        for (QPushButton* button : { ui.hideButton, ui.showButton }) {
            h.services.Forget();
            button->click();
            QCOMPARE(h.services.boxes.size(), size_t(1));
            QCOMPARE(h.services.LastText(), notRegular + picture);
            // Each refusal keeps the typed text, so nothing was encoded or decoded.
            QCOMPARE(ui.textEdit->toPlainText(), QStringLiteral("hello"));
            QVERIFY(Unlocked(ui));
        }

        // In French too.
        h.services.Forget();
        ui.frenchButton->click();
        ui.showButton->click();
        QCOMPARE(
            h.services.LastText(), QStringLiteral("Seul un fichier ordinaire peut être utilisé ici :\n") + picture);
    }

    void replacingAFileIsAsked()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        const QString picture = h.Picture("baseline.jpg");
        // Copies another sample as card.jpg. The destination "card" gets ".jpg" added and resolves
        // to this existing file.
        const QString existing = h.Picture("progressive.jpg", "card.jpg");
        const QByteArray before = Bytes(existing);
        h.Open(picture);
        ui.textEdit->setPlainText(QStringLiteral("hello"));
        ui.passwordEdit->setText(QStringLiteral("secret"));
        ui.destinationEdit->setText(QStringLiteral("card"));
        QStringList statuses;
        h.services.whileShown = [&](const FakeDesktopServices::Box&) { statuses << w.statusText(); };

        // confirmAnswers is empty, so the fake's Confirm answers No.
        ui.hideButton->click(); // No, the safe answer
        QCOMPARE(h.services.boxes.size(), size_t(1));
        QCOMPARE(h.services.boxes[0].kind, BoxKind::Confirm);
        QCOMPARE(h.services.LastText(),
            QStringLiteral("This file already exists, do you want to replace it?\n") + existing);
        // The answer No leaves both the existing file and the source picture unchanged.
        QCOMPARE(Bytes(existing), before);
        QCOMPARE(QFileInfo(picture).size(), 3464);
        QCOMPARE(w.statusText(), QString());
        QVERIFY(!w.hidden());
        QVERIFY(Unlocked(ui));

        // Queues a Yes for the next question only; once it is used, the queue is empty again and
        // answers No.
        h.services.confirmAnswers.push_back(true);
        ui.hideButton->click();
        QCOMPARE(w.statusText(), QStringLiteral("Coding and hide done"));
        QVERIFY(lw::Inspect(existing.toStdString()).hasMessage);
        // Nothing said "Coding..." while the question was open.
        QCOMPARE(statuses, QStringList(2, QString()));
        QTRY_VERIFY_WITH_TIMEOUT(Unlocked(ui), kTickWait);

        // In French, the question too.
        h.services.Forget();
        ui.frenchButton->click();
        // Reopens the picture, since the completed HIDE cleared the picture path and text.
        h.Open(picture);
        ui.textEdit->setPlainText(QStringLiteral("bonjour"));
        ui.passwordEdit->setText(QStringLiteral("secret"));
        ui.destinationEdit->setText(QStringLiteral("card"));
        ui.hideButton->click();
        QCOMPARE(
            h.services.LastText(), QStringLiteral("Ce fichier existe déjà, voulez-vous le remplacer ?\n") + existing);
    }

    void replacingAHiddenMessageIsAsked()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        const QString picture = HiddenPicture(h, "the first text", "secret");
        const QByteArray before = Bytes(picture);
        h.Open(picture);
        ui.textEdit->setPlainText(QStringLiteral("the second text"));
        ui.passwordEdit->setText(QStringLiteral("secret2"));
        // No answer is queued, so the question gets No and the picture's bytes stay as they were.
        ui.hideButton->click();
        QCOMPARE(h.services.Texts(),
            QStringList(
                { QStringLiteral("This picture already carries a hidden message, do you want to replace it?") }));
        QCOMPARE(h.services.boxes[0].kind, BoxKind::Confirm);
        QCOMPARE(Bytes(picture), before);
        QVERIFY(!w.hidden());

        // Yes is queued this time, so the old message is overwritten in place.
        h.services.confirmAnswers.push_back(true);
        ui.hideButton->click();
        QVERIFY(w.hidden());
        QTRY_VERIFY_WITH_TIMEOUT(Unlocked(ui), kTickWait);
        lw::ShowRequest request;
        request.picturePath = picture.toStdString();
        request.password = "secret2";
        // Reads the picture back through the engine with the new password, to prove the second
        // text replaced the first.
        QCOMPARE(QString::fromStdString(lw::Show(request).text), QStringLiteral("the second text"));

        // A comment that is no message is replaced without a question.
        h.services.Forget();
        const QString commented = h.Picture("two-comments.jpg");
        h.Open(commented);
        ui.textEdit->setPlainText(QStringLiteral("text"));
        ui.passwordEdit->setText(QStringLiteral("secret"));
        // No Yes is queued here. If a question had been asked, it would have been answered No and
        // HIDE would not have happened.
        ui.hideButton->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        QVERIFY(w.hidden());
    }

    void aRecipientDeletedBehindTheWindowIsRefused()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h(false);
        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        lw::TKeyStore archive(w.keyFolder());
        QVERIFY(archive.AddPublicKeyFile(PublicKeyFile(h, "ann", "Ann", "ann@example.org", "ann's password")).ok());
        QVERIFY(archive.AddPublicKeyFile(PublicKeyFile(h, "bob", "Bob", "bob@example.org", "bob's password")).ok());
        // Activating the window loads the recipient list from the archive.
        w.activate();
        const QString picture = h.Picture("baseline.jpg");
        const QByteArray before = Bytes(picture);
        h.Open(picture);
        // Index 0 is Ann here, but the combo keeps only the index.
        ui.recipientList->setCurrentIndex(0); // Ann
        ui.textEdit->setPlainText(QStringLiteral("for Ann only"));

        // The terminal program, or another copy, deletes Ann: Bob is now first in the archive.
        QVERIFY(archive.DeleteRecord(0).ok());
        ui.hideButton->click();
        QCOMPARE(h.services.Texts(),
            QStringList(
                { QStringLiteral("This public key is no longer in your key list.\nThe list is up to date again: "
                                 "choose the recipient again.") }));
        QCOMPARE(h.services.boxes[0].kind, BoxKind::Error);
        QCOMPARE(Bytes(picture), before);
        QVERIFY(!w.hidden());
        QCOMPARE(w.statusText(), QString());
        // The list is reloaded and holds only Bob, with nothing selected, so the user has to
        // choose again.
        QCOMPARE(ui.recipientList->count(), 1);
        QCOMPARE(ui.recipientList->itemText(0), QStringLiteral("Bob - bob@example.org"));
        QCOMPARE(ui.recipientList->currentIndex(), -1);
        QVERIFY(Unlocked(ui));
    }

    void asymmetricHideToTheSecondOfTwoRecipients()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h(false);
        const std::string ann = PublicKeyFile(h, "ann", "Ann", "ann@example.org", "ann's password");
        const std::string bob = PublicKeyFile(h, "bob", "Bob", "bob@example.org", "bob's password");
        lw::TKeyStore archive(h.window->keyFolder());
        QVERIFY(archive.AddPublicKeyFile(ann).ok());
        QVERIFY(archive.AddPublicKeyFile(bob).ok());

        MainWindow& w = *h.window;
        MainWindowControls& ui = *h.ui;
        w.activate();
        QCOMPARE(ui.recipientList->count(), 2);
        QCOMPARE(ui.recipientList->itemText(0), QStringLiteral("Ann - ann@example.org"));
        QCOMPARE(ui.recipientList->itemText(1), QStringLiteral("Bob - bob@example.org"));
        // No recipient is selected after activation, so a HIDE needs an explicit choice.
        QCOMPARE(ui.recipientList->currentIndex(), -1);

        const QString picture = h.Picture("baseline.jpg");
        h.Open(picture);
        ui.recipientList->setCurrentIndex(1);
        ui.textEdit->setPlainText(QStringLiteral("for Bob only"));
        // The password field is filled, but asymmetric HIDE does not use it. Only Bob's pair
        // password opens the result below.
        ui.passwordEdit->setText(QStringLiteral("ignored"));
        ui.hideButton->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        // The exchanged value on its own first line, then the hexadecimal text.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{1,64}\\n[0-9A-F]+$"))
                    .match(ui.textEdit->toPlainText())
                    .hasMatch());
        QTRY_VERIFY_WITH_TIMEOUT(!h.services.boxes.empty(), kTickWait);
        QCOMPARE(h.services.boxes.back().kind, BoxKind::Information);

        // Decodes through the engine with the key pair stored in the folder named by
        // PublicKeyFile's second argument, answering that pair's password when asked.
        const auto read = [&](const char* folder, const char* password) {
            lw::ShowRequest request;
            request.picturePath = picture.toStdString();
            request.mode = lw::CipherMode::Asymmetric;
            request.keyFolder = (h.dir.Path() / folder).string();
            request.askKeyPairPassword = [password] { return std::optional<std::string>(password); };
            return lw::Show(request);
        };
        const auto byBob = read("bob", "bob's password");
        QVERIFY2(byBob.ok(), byBob.reason.c_str());
        QCOMPARE(QString::fromStdString(byBob.text), QStringLiteral("for Bob only"));
        // Ann's pair cannot open a message written for Bob, and this shows up as BadPassword.
        QCOMPARE(read("ann", "ann's password").message, lw::Msg::BadPassword);
    }
};

// Creates the application and runs the private slots in declaration order. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(HideShowTest)
#include "HideShowTest.moc"
