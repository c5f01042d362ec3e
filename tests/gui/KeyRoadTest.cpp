// The key window joined to the main window: the Tools menu, the recipient list that follows
// the archive and says how to get a key, and asymmetric SHOW with the password prompt, from
// a key pair created in one key folder to a message hidden for it from another.
#include "ProgramProcess.h"
#include "WindowHarness.h"
#include "core/app/Engine.h"
#include "core/base/Messages.h"
#include "core/keys/KeyStore.h"
#include "core/keys/SealedText.h"
#include "gui/app/Captions.h"
#include "gui/keys/KeyWindow.h"
#include "gui/keys/KeyWindowLink.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using lw::Language;
using lw::Msg;
using lw::gui::Caption;
using lw::gui::KeyWindow;
using lw::gui::test::WindowHarness;
using BoxKind = lw::gui::test::FakeDesktopServices::BoxKind;

using lw::gui::test::Message;

namespace {

// A main window in asymmetric mode with its key window.
struct Joined : WindowHarness {
    Joined()
        : WindowHarness(false)
        , keys(lw::gui::JoinKeyWindow(*window))
    {
    }

    QAction* action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
    template <class T> T* key(const char* name) const { return keys->findChild<T*>(QString::fromLatin1(name)); }
    std::filesystem::path folder() const { return window->keyFolder(); }

    // Types the password into the prompt once SHOW asks for it, and confirms with Enter.
    void answerPrompt(const QString& password)
    {
        QTimer::singleShot(0, keys, [this, password] {
            QTest::keyClicks(key<QLineEdit>("promptEdit"), password);
            QTest::keyClick(key<QLineEdit>("promptEdit"), Qt::Key_Return);
        });
    }
    // SHOW with the prompt answered (or closed when password is empty).
    void show(const QString& password)
    {
        if (password.isEmpty())
            QTimer::singleShot(0, keys, [this] { QTest::keyClick(key<QLineEdit>("promptEdit"), Qt::Key_Escape); });
        else
            answerPrompt(password);
        ui->showButton->click();
    }

    // SHOW that must not reach the prompt; true when it did not (a prompt that opens all the
    // same is closed).
    bool showWithoutPrompt()
    {
        bool prompted = false;
        QTimer::singleShot(0, keys, [this, &prompted] {
            if (QApplication::activeModalWidget() == keys) {
                prompted = true;
                keys->reject();
            }
        });
        ui->showButton->click();
        QCoreApplication::processEvents(); // the check runs here when nothing was modal
        return !prompted;
    }

    KeyWindow* keys;
};

} // namespace

class KeyRoadTest : public QObject {
    Q_OBJECT
private slots:
    void toolsMenuOpensTheKeyWindow()
    {
        Joined h;
        for (const char* name : { "createKeyAction", "exportKeyAction", "keysAction" })
            QVERIFY2(h.action(name)->isEnabled(), name);
        h.action("keysAction")->trigger();
        QVERIFY(h.keys->isVisible());
        QVERIFY(!h.keys->isModal());
        QCOMPARE(h.keys->page(), KeyWindow::Page::KeyList);
        h.action("createKeyAction")->trigger();
        QCOMPARE(h.keys->page(), KeyWindow::Page::CreateKey);
        QCOMPARE(h.keys->windowTitle(), QStringLiteral("Create public/private keys"));

        // The language switch reaches the key window at once.
        h.ui->frenchButton->click();
        QCOMPARE(h.keys->windowTitle(), QStringLiteral("Créer clefs publique/privée"));
        QCOMPARE(h.key<QPushButton>("createButton")->text(), QStringLiteral("CREER CLEF"));

        h.action("exportKeyAction")->trigger();
        QCOMPARE(h.services.Texts(), QStringList { Message(Msg::NoKeyCreated, Language::French) });
    }

    void recipientListSaysHowToGetAKey()
    {
        Joined h;
        QCOMPARE(h.ui->recipientList->count(), 0);
        QCOMPARE(h.ui->recipientList->placeholderText(), lw::gui::Text(Caption::RecipientHint, Language::English));
        h.ui->frenchButton->click();
        QCOMPARE(h.ui->recipientList->placeholderText(), lw::gui::Text(Caption::RecipientHint, Language::French));

        // A key added in the key window reaches the list at once, and the hint goes.
        const std::string ann = lw::gui::test::PublicKeyFile(h, "ann", "Ann", "ann@example.org", "ann password");
        const std::string bob = lw::gui::test::PublicKeyFile(h, "bob", "Bob", "bob@example.org", "bob password");
        h.action("keysAction")->trigger();
        h.services.openAnswers = { QString::fromStdString(ann), QString::fromStdString(bob) };
        h.key<QPushButton>("addButton")->click();
        QCOMPARE(h.ui->recipientList->count(), 1);
        h.ui->recipientList->setCurrentIndex(0);
        h.key<QPushButton>("addButton")->click();
        QCOMPARE(h.ui->recipientList->count(), 2);
        QCOMPARE(h.ui->recipientList->itemText(1), QStringLiteral("Bob - bob@example.org"));
        QCOMPARE(h.ui->recipientList->currentIndex(), 0); // the choice stays
        QVERIFY(h.ui->recipientList->placeholderText().isEmpty());

        QTableWidget* table = h.key<QTableWidget>("keyTable");
        for (int i = 0; i < 2; ++i) {
            table->selectRow(0);
            h.services.confirmAnswers.push_back(true);
            h.key<QPushButton>("deleteButton")->click();
        }
        QCOMPARE(h.ui->recipientList->count(), 0);
        QCOMPARE(h.ui->recipientList->placeholderText(), lw::gui::Text(Caption::RecipientHint, Language::French));
    }

    // Names and addresses stored as other programs of the format store them: Windows-1252
    // bytes (even those that would read as UTF-8), or the UTF-8 mark and UTF-8.
    void recipientListShowsStoredNamesAsTyped()
    {
        Joined h;
        lw::TKeyStore archive(h.folder());
        const std::string file = (h.folder().parent_path() / "friend.pkey").string();
        for (const char* stored : { "Gru\xDF\x85\r\ng\xFC@x\r\nC0FFEE", "\xD1\x80\r\nn@x\r\nC0FFEF",
                 "\xEF\xBB\xBF\xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82\r\na@x\r\nC0FFF0" }) {
            lw::SealTextToFile(file, stored);
            QVERIFY(archive.AddPublicKeyFile(file).ok());
        }
        h.window->activate();
        QCOMPARE(h.ui->recipientList->count(), 3);
        QCOMPARE(h.ui->recipientList->itemText(0), QStringLiteral("Gruß… - gü@x"));
        QCOMPARE(h.ui->recipientList->itemText(1), QStringLiteral("Ñ€ - n@x"));
        QCOMPARE(h.ui->recipientList->itemText(2), QStringLiteral("Αλέξης - a@x"));
    }

    void fromKeyCreationToShowAcrossTwoFolders()
    {
        LW_REQUIRE_ENGINE();
        if (qEnvironmentVariable("LW_PROGRAM").isEmpty())
            QSKIP("LW_PROGRAM names no program");
        // Alice creates her key pair in the window and exports her public key.
        Joined alice;
        alice.action("createKeyAction")->trigger();
        alice.key<QLineEdit>("nameEdit")->setText(QStringLiteral("Alice"));
        alice.key<QLineEdit>("emailEdit")->setText(QStringLiteral("alice@example.org"));
        alice.key<QLineEdit>("passwordEdit")->setText(QStringLiteral("alice's password"));
        QTest::keyClick(alice.key<QLineEdit>("passwordEdit"), Qt::Key_Return);
        QCOMPARE(alice.services.LastText(), Message(Msg::KeysCreated));
        const QString exported = QString::fromStdString(alice.dir.File("for-bob.pkey"));
        alice.services.saveAnswers.push_back(exported);
        alice.action("exportKeyAction")->trigger();
        QCOMPARE(alice.services.LastText(), Message(Msg::KeyExported));

        // Bob opens the file from his desktop: a second program imports it into his folder
        // while his window runs, and his recipient list has it at the next activation.
        Joined bob;
        QCOMPARE(lw::gui::test::ImportInSecondProgram(exported, bob.dir.Path() / "second", bob.folder()),
            QStringLiteral("lanternwick: ") + exported + QStringLiteral(": ") + Message(Msg::KeyArchived));
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(bob.window.get(), &activate);
        QCOMPARE(bob.ui->recipientList->count(), 1);
        QCOMPARE(bob.ui->recipientList->itemText(0), QStringLiteral("Alice - alice@example.org"));

        // Bob hides a message for Alice.
        const QString picture = bob.Picture("baseline.jpg", "for-alice.jpg");
        bob.Open(picture);
        bob.ui->recipientList->setCurrentIndex(0);
        bob.ui->textEdit->setPlainText(QStringLiteral("Meet at noon\nby the bridge"));
        bob.ui->hideButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!bob.ui->completionTimer->isActive(), 5000);
        QVERIFY2(bob.services.boxes.back().kind == BoxKind::Information, qPrintable(bob.services.LastText()));

        // Alice shows it with her password at the prompt.
        alice.services.Forget();
        alice.Open(picture);
        alice.show(QStringLiteral("alice's password"));
        QCOMPARE(alice.ui->textEdit->toPlainText(), QStringLiteral("Meet at noon\nby the bridge"));
        QCOMPARE(alice.window->statusText(), Message(Msg::DecodingDone));
        QVERIFY(alice.services.boxes.empty());
        QTRY_VERIFY_WITH_TIMEOUT(!alice.ui->completionTimer->isActive(), 5000);

        // A wrong password: "Bad password", once.
        alice.show(QStringLiteral("not her password"));
        QCOMPARE(alice.services.Texts(), QStringList { Message(Msg::BadPassword) });
        QVERIFY(alice.ui->textEdit->toPlainText().isEmpty());

        // The prompt closed without OK or Enter: nothing said, the text box as it was.
        alice.services.Forget();
        alice.ui->textEdit->setPlainText(QStringLiteral("draft"));
        alice.show(QString());
        QVERIFY(alice.services.boxes.empty());
        QCOMPARE(alice.ui->textEdit->toPlainText(), QStringLiteral("draft"));
        QVERIFY(alice.window->statusText().isEmpty());
        QVERIFY(!alice.keys->isVisible());

        // A picture hidden with a password: the other mode is named and no password asked.
        const QString shared = alice.Picture("baseline.jpg", "shared.jpg");
        lw::HideRequest symmetric;
        symmetric.picturePath = shared.toStdString();
        symmetric.message = "shared";
        symmetric.password = "shared secret";
        QVERIFY(lw::Hide(symmetric).ok());
        alice.Open(shared);
        alice.services.Forget();
        QVERIFY(alice.showWithoutPrompt());
        QCOMPARE(alice.services.Texts(), QStringList { Message(Msg::HiddenWithPassword) });

        // Without her private key file: said before the prompt, and nothing after it.
        alice.Open(picture);
        alice.services.Forget();
        QVERIFY(QFile::remove(QString::fromStdString(lw::TKeyStore(alice.folder()).SecretKeyPath().string())));
        QVERIFY(alice.showWithoutPrompt());
        QCOMPARE(alice.services.Texts(), QStringList { Message(Msg::PrivateKeyMissing) });
    }
};

QTEST_MAIN(KeyRoadTest)
#include "KeyRoadTest.moc"
