// The windows as a screen reader meets them, through Qt's accessibility interfaces: a fixed
// name for every control that takes input or acts, in the language of the moment; live
// counters in the descriptions; the language that is on; the status announced; the mode
// following its buttons whatever toggles them.
#include "WindowHarness.h"
#include "gui/app/AboutBoxLink.h"
#include "gui/desktop/AboutBox.h"
#include "gui/keys/KeyWindow.h"
#include "gui/keys/KeyWindowLink.h"

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace lw::gui;
using lw::gui::test::WindowHarness;

namespace {

// Which window a data row's control lives in; the test picks the parent to search from this value.
enum { kMain, kKeys, kAbout };

// Stops the whole run with qFatal when a control has no accessible interface, so callers may use
// the result without a null check.
QAccessibleInterface* Accessible(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

// The name a screen reader speaks for the control; Description below reads the text that carries
// the live counters.
QString Name(QObject* object)
{
    return Accessible(object)->text(QAccessible::Name);
}

QString Description(QObject* object)
{
    return Accessible(object)->text(QAccessible::Description);
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlHasAFixedNameInBothLanguages_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        int window = kMain;
        // The lambda captures window by reference, so each row records whichever window was set
        // last. Row names gain a window prefix so that controls sharing an object name, such as
        // passwordEdit, stay distinct.
        auto row = [&](const char* control, const char* english, const char* french) {
            QTest::addRow("%s%s", window == kKeys ? "key window " : window == kAbout ? "About box " : "", control)
                << window << QString::fromLatin1(control) << QString::fromUtf8(english) << QString::fromUtf8(french);
        };
        row("asymmetricButton", "Asymmetric (public/private keys)", "Asymétrique (clefs publique/privée)");
        row("symmetricButton", "Symmetric (secret key)", "Symétrique (clef secrète)");
        row("passwordEdit", "Password", "Mot de passe");
        row("textEdit", "Text of the message", "Texte du message");
        row("pictureEdit", "Name of the picture", "Nom de l'image");
        row("openButton", "Open a picture", "Ouvrir une image");
        row("preview", "Preview", "Visualisation");
        // Named after itself, not after the surrounding "Picture" group.
        row("destinationEdit", "Destination name", "Nom de destination");
        // Groups with a live counter or inside another group keep names of their own too.
        row("destinationGroup", "Destination name", "Nom de destination");
        row("passwordGroup", "Password", "Mot de passe");
        row("textGroup", "Text of the message", "Texte du message");
        row("previewFrame", "Preview", "Visualisation");
        row("hideButton", "HIDE", "CACHER");
        row("showButton", "SHOW", "MONTRER");
        row("websiteLink", "Website", "Site web");
        // Each flag says its own language, whatever language is on.
        row("frenchButton", "Français", "Français");
        row("englishButton", "English", "English");
        window = kKeys;
        row("keyTable", "Public keys", "Clefs publiques");
        row("addButton", "Add", "Ajouter");
        row("deleteButton", "Delete", "Effacer");
        row("nameEdit", "Name", "Nom");
        row("emailEdit", "E-mail adress", "Adresse e-mail");
        row("passwordEdit", "Password", "Mot de passe");
        row("maskPasswordBox", "Hide the password", "Cacher le mot de passe");
        row("createButton", "CREATE KEY", "CREER CLEF");
        row("promptEdit", "Enter your password:", "Entrez votre mot de passe:");
        row("okButton", "OK", "OK");
        row("maskPromptBox", "Hide the password", "Cacher le mot de passe");
        window = kAbout;
        row("closeMark", "Close", "Fermer");
        // The credits widget opens the website when clicked, so it shares the link's name.
        row("credits", "Website", "Site web");
    }

    void everyControlHasAFixedNameInBothLanguages()
    {
        QFETCH(int, window);
        QFETCH(QString, control);
        QFETCH(QString, english);
        QFETCH(QString, french);
        WindowHarness h;
        // Both windows are joined to the one main window, so a language chosen on its flags
        // reaches the key window too; only the About box needs the language passed by hand.
        KeyWindow* keys = JoinKeyWindow(*h.window);
        AboutBox* about = JoinAboutBox(*h.window);
        const QObject* parent = window == kKeys ? static_cast<QObject*>(keys)
            : window == kAbout                  ? static_cast<QObject*>(about)
                                                : h.window.get();
        // findChild searches the whole subtree by object name, so the same name in two windows is
        // told apart only by the parent chosen above.
        QObject* found = parent->findChild<QObject*>(control);
        QVERIFY2(found, qPrintable(control));
        QCOMPARE(Name(found), english);
        h.ui->frenchButton->click();
        // The About box takes the language when it is shown.
        about->ApplyLanguage(h.window->language());
        QCOMPARE(Name(found), french);
        // Switching back to English checks that the name is replaced each time, not left in French
        // or added to.
        h.ui->englishButton->click();
        about->ApplyLanguage(h.window->language());
        QCOMPARE(Name(found), english);
    }

    void namesStayWhileCountersChange()
    {
        WindowHarness h;
        KeyWindow* keys = JoinKeyWindow(*h.window);
        auto* createPassword = keys->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        auto* prompt = keys->findChild<QLineEdit*>(QStringLiteral("promptEdit"));
        // The fake reports caps lock on, which each password description shows as "[MAJ]"; the key
        // window reads it only when refreshCapsLock is called.
        h.services.capsLock = true;
        QTest::keyClicks(h.ui->passwordEdit, QStringLiteral("secret"));
        QTest::keyClicks(h.ui->textEdit, QStringLiteral("abc"));
        QTest::keyClicks(createPassword, QStringLiteral("x"));
        keys->refreshCapsLock();
        struct Case {
            QObject* box;
            QString name;
            QString description;
        };
        // Names stay the bare labels while descriptions carry the counts. "secret" is 6 of 80
        // characters, three letters leave 29,997 of 30,000, and a single character takes the
        // singular "character".
        const Case english[] = {
            { h.ui->passwordEdit, "Password", "Password [MAJ] ~ 6/80 characters" },
            { h.ui->textEdit, "Text of the message", "Text ~ 29,997 characters resting" },
            { createPassword, "Password", "Password [MAJ] ~ 1/80 character" },
            { prompt, "Enter your password:", "Enter your password: [MAJ]" },
        };
        for (const Case& c : english) {
            QCOMPARE(Name(c.box), c.name);
            QCOMPARE(Description(c.box), c.description);
        }
        // The group title shows the same text as the edit's description.
        QCOMPARE(h.ui->passwordGroup->title(), QStringLiteral("Password [MAJ] ~ 6/80 characters"));

        h.ui->frenchButton->click();
        // Backspace removes one of the three letters, so the remaining count rises to 29,998, and
        // a second letter in the key window gives 2/80.
        QTest::keyClick(h.ui->textEdit, Qt::Key_Backspace);
        QTest::keyClicks(createPassword, QStringLiteral("y"));
        const Case french[] = {
            { h.ui->passwordEdit, "Mot de passe", "Mot de passe [MAJ] ~ 6/80 characters" },
            { h.ui->textEdit, "Texte du message", "Texte ~ 29,998 caractères restant" },
            { createPassword, "Mot de passe", "Mot de passe [MAJ] ~ 2/80 characters" },
            { prompt, "Entrez votre mot de passe:", "Entrez votre mot de passe: [MAJ]" },
        };
        for (const Case& c : french) {
            QCOMPARE(Name(c.box), c.name);
            QCOMPARE(Description(c.box), c.description);
        }
    }

    // On this platform a drop-down list's name is the item it shows, and accessibleName is
    // not read: the recipient list is named by a label whose buddy it is.
    void recipientListIsNamedByItsLabel()
    {
        // A bare combo box is read first as a baseline. Its name is only logged at the end,
        // because what the platform gives here is not asserted.
        QComboBox plain;
        plain.addItem(QStringLiteral("Bob - bob@example.org"));
        plain.setAccessibleName(QStringLiteral("ignored"));
        const QString plainName = Name(&plain);

        WindowHarness h(false);
        auto* label = h.window->findChild<QLabel*>(QStringLiteral("recipientLabel"));
        QVERIFY(label);
        // The recipient label is the list's buddy, which Qt's accessibility reports as the list's
        // Label relation.
        QCOMPARE(label->buddy(), h.ui->recipientList);
        // Each flag is clicked in turn, and the label's name in that language must then be among
        // the labels related to the list.
        for (const auto& [flag, expected] : { std::pair { h.ui->englishButton, "Recipient's public key" },
                 std::pair { h.ui->frenchButton, "Clef publique du destinataire" } }) {
            flag->click();
            QStringList labels;
            // relations returns pairs of an interface and the kind of relation; only the
            // interfaces' names are collected.
            for (const auto& [iface, relation] : Accessible(h.ui->recipientList)->relations(QAccessible::Label))
                labels << iface->text(QAccessible::Name);
            QVERIFY2(labels.contains(QString::fromUtf8(expected)), qPrintable(labels.join(u'|')));
        }
        // qInfo only logs; no check depends on this name.
        qInfo("a combo box's accessible name here: \"%s\"", qPrintable(plainName));
    }

    void flagsSayWhichLanguageIsOn()
    {
        WindowHarness h;
        // A flag counts as on only if it is both checkable and checked, so a button that is merely
        // drawn pressed does not pass.
        auto checked = [](QToolButton* flag) {
            const QAccessible::State state = Accessible(flag)->state();
            return state.checkable && state.checked;
        };
        QVERIFY(checked(h.ui->englishButton));
        QVERIFY(!checked(h.ui->frenchButton));
        h.ui->frenchButton->click();
        QVERIFY(checked(h.ui->frenchButton));
        QVERIFY(!checked(h.ui->englishButton));
        // A click on the flag that is on keeps it on.
        h.ui->frenchButton->click();
        QVERIFY(checked(h.ui->frenchButton));
        QCOMPARE(h.window->language(), lw::Language::French);

        // Assistive software toggles instead of clicking.
        QAccessibleActionInterface* english = Accessible(h.ui->englishButton)->actionInterface();
        QVERIFY(english);
        // The toggle action must run the same language change as a click: the button text becomes
        // "HIDE" and the stored "Tongue" setting becomes 1 for English.
        english->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(h.window->language(), lw::Language::English);
        QCOMPARE(h.ui->hideButton->text(), QStringLiteral("HIDE"));
        QCOMPARE(h.services.settings[QStringLiteral("Tongue")].toInt(), 1);
        QVERIFY(checked(h.ui->englishButton) && !checked(h.ui->frenchButton));
        // Toggling the language that is on off leaves it on.
        english->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(h.window->language(), lw::Language::English);
        QVERIFY(checked(h.ui->englishButton) && !checked(h.ui->frenchButton));
    }

    void modeFollowsItsButtonsWhateverTogglesThem()
    {
        WindowHarness h(false);
        // The window starts here in the asymmetric mode, where the password group is disabled.
        QVERIFY(!h.ui->passwordGroup->isEnabled());
        QAccessibleActionInterface* symmetric = Accessible(h.ui->symmetricButton)->actionInterface();
        QVERIFY(symmetric);
        QVERIFY(symmetric->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        // Toggling the symmetric button through the accessible action enables the password group,
        // disables the recipient group and stores 2 under "Type of Cipher".
        symmetric->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(h.ui->symmetricButton->isChecked());
        QVERIFY(h.ui->passwordGroup->isEnabled());
        QVERIFY(!h.ui->recipientGroup->isEnabled());
        QCOMPARE(h.services.settings[QStringLiteral("Type of Cipher")].toInt(), 2);
        QVERIFY(Accessible(h.ui->symmetricButton)->state().checked);

        h.ui->passwordEdit->setText(QStringLiteral("secret"));
        // Going back to asymmetric clears the password typed in symmetric mode and stores 1.
        Accessible(h.ui->asymmetricButton)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(h.ui->asymmetricButton->isChecked());
        QVERIFY(!h.ui->passwordGroup->isEnabled());
        QCOMPARE(h.ui->passwordEdit->text(), QString());
        QCOMPARE(h.services.settings[QStringLiteral("Type of Cipher")].toInt(), 1);

        // The keyboard moves the check mark too.
        h.window->show();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.ui->asymmetricButton->setFocus();
        // Right moves the check from the asymmetric button to the symmetric one, and the mode
        // follows as if the button had been clicked.
        QTest::keyClick(h.ui->asymmetricButton, Qt::Key_Right);
        QVERIFY(h.ui->symmetricButton->isChecked());
        QVERIFY(h.ui->passwordGroup->isEnabled());
    }

    // A status bar to assistive software, whose name is the text it shows. (The change events
    // themselves reach only an active bridge, which the headless platform does not have.)
    void statusIsAStatusBarNamedByItsText()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        QObject* status = h.window->findChild<QObject*>(QStringLiteral("statusText"));
        QVERIFY(status);
        // The status text reports the StatusBar role, so assistive software treats it as a status
        // bar rather than as a plain label.
        QCOMPARE(Accessible(status)->role(), QAccessible::StatusBar);
        h.Open(h.Picture("baseline.jpg"));
        h.ui->passwordEdit->setText(QStringLiteral("secret"));
        h.ui->textEdit->setPlainText(QStringLiteral("hello"));
        // After "hello" is hidden in baseline.jpg with a password, the accessible name must be the
        // CodingDone message and must match the window's own status text.
        h.ui->hideButton->click();
        QCOMPARE(Name(status), lw::gui::test::Message(lw::Msg::CodingDone));
        QCOMPARE(h.window->statusText(), Name(status));
    }
};

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
