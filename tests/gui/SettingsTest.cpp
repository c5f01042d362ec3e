// The settings read at every activation of the main window, their first-run defaults, and
// the values written the moment they change.
#include "WindowHarness.h"
#include "core/keys/KeyStore.h"
#include "gui/app/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using lw::gui::MainWindow;
using lw::gui::test::FakeDesktopServices;
using lw::gui::test::MainWindowControls;
using lw::gui::test::PublicKeyFile;
using lw::gui::test::WindowHarness;

namespace {

const QString kPassword = QStringLiteral("Password");
const QString kCipher = QStringLiteral("Type of Cipher");
const QString kTongue = QStringLiteral("Tongue");

// Password 0 leaves the password unmasked, cipher 1 chooses asymmetric, tongue 1 chooses English,
// as the first-run test checks.
std::map<QString, QVariant> Defaults()
{
    return { { kPassword, 0 }, { kCipher, 1 }, { kTongue, 1 } };
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunWritesTheDefaultsAndKeepsTheStartState()
    {
        lw::test::TempDir dir;
        FakeDesktopServices services;
        MainWindow window(services, dir.Path());
        const MainWindowControls c(window);
        // The first activation finds no settings, writes the defaults and writes the file
        // association once.
        window.activate();
        QCOMPARE(services.settings, Defaults());
        QCOMPARE(services.associationWrites, 1);
        QVERIFY(c.asymmetricButton->isChecked());
        QVERIFY(c.recipientGroup->isEnabled());
        QVERIFY(!c.passwordGroup->isEnabled());
        QCOMPARE(c.passwordEdit->echoMode(), QLineEdit::Normal);
        QCOMPARE(window.language(), lw::Language::English);
        QCOMPARE(c.encryptionGroup->title(), QStringLiteral("Type of encryption"));
    }

    void firstRunFillsTheRecipientList()
    {
        WindowHarness h;
        lw::TKeyStore archive(h.window->keyFolder());
        QVERIFY(archive.AddPublicKeyFile(PublicKeyFile(h, "ann", "Ann", "ann@example.org", "ann's password")).ok());
        FakeDesktopServices fresh;
        MainWindow window(fresh, h.window->keyFolder());
        const MainWindowControls c(window);
        window.activate();
        QCOMPARE(fresh.settings, Defaults());
        QVERIFY(c.asymmetricButton->isChecked());
        QCOMPARE(c.recipientList->count(), 1);
        QCOMPARE(c.recipientList->itemText(0), QStringLiteral("Ann - ann@example.org"));
        // The list is filled, but no recipient is chosen.
        QCOMPARE(c.recipientList->currentIndex(), -1);
    }

    void storedValuesApplyAtActivation()
    {
        lw::test::TempDir dir;
        FakeDesktopServices services;
        // Masked password, symmetric cipher and French, as checked below.
        services.settings = { { kPassword, 1 }, { kCipher, 2 }, { kTongue, 2 } };
        MainWindow window(services, dir.Path());
        const MainWindowControls c(window);
        window.activate();
        QCOMPARE(c.passwordEdit->echoMode(), QLineEdit::Password);
        QVERIFY(c.maskPasswordAction->isChecked());
        QVERIFY(c.symmetricButton->isChecked());
        QVERIFY(c.passwordGroup->isEnabled());
        QVERIFY(!c.recipientGroup->isEnabled());
        QCOMPARE(window.language(), lw::Language::French);
        QCOMPARE(c.encryptionGroup->title(), QStringLiteral("Type de cryptage"));

        // Read again at the next activation: a value changed behind the window's back applies.
        services.settings[kPassword] = 0;
        // The second activation reads the changed password value and unmasks the field.
        window.activate();
        QCOMPARE(c.passwordEdit->echoMode(), QLineEdit::Normal);
        QVERIFY(!c.maskPasswordAction->isChecked());
    }

    void aMissingOrBadValueResetsAllThree_data()
    {
        QTest::addColumn<QVariant>("cipher");
        QTest::addColumn<QVariant>("tongue");
        QTest::addColumn<bool>("symmetricApplied");
        // Values are read in the order Password, Cipher, Tongue: a bad cipher stops before
        // symmetric is applied, while a missing tongue comes after the cipher has been applied.
        QTest::newRow("cipher missing") << QVariant() << QVariant(2) << false;
        QTest::newRow("cipher not a number") << QVariant(QStringLiteral("two")) << QVariant(2) << false;
        QTest::newRow("tongue missing") << QVariant(2) << QVariant() << true;
    }

    void aMissingOrBadValueResetsAllThree()
    {
        QFETCH(QVariant, cipher);
        QFETCH(QVariant, tongue);
        QFETCH(bool, symmetricApplied);
        lw::test::TempDir dir;
        FakeDesktopServices services;
        services.settings[kPassword] = 1;
        if (cipher.isValid())
            services.settings[kCipher] = cipher;
        if (tongue.isValid())
            services.settings[kTongue] = tongue;
        MainWindow window(services, dir.Path());
        const MainWindowControls c(window);
        window.activate();
        // What was read before the failing value still applies; nothing after it does.
        QCOMPARE(c.passwordEdit->echoMode(), QLineEdit::Password);
        QCOMPARE(c.symmetricButton->isChecked(), symmetricApplied);
        QCOMPARE(window.language(), lw::Language::English);
        // All three are rewritten to the defaults, Password included, though its stored value was
        // valid.
        QCOMPARE(services.settings, Defaults());
    }

    void choicesAreWrittenWhenMade()
    {
        WindowHarness h(false);
        h.ui->symmetricButton->click();
        QCOMPARE(h.services.settings[kCipher].toInt(), 2);
        QVERIFY(h.ui->passwordGroup->isEnabled());
        QVERIFY(!h.ui->recipientGroup->isEnabled());
        // Switching to symmetric leaves no recipient chosen.
        QCOMPARE(h.ui->recipientList->currentIndex(), -1);
        h.ui->asymmetricButton->click();
        QCOMPARE(h.services.settings[kCipher].toInt(), 1);
        QVERIFY(!h.ui->passwordGroup->isEnabled());
    }

    void asymmetricActivationEmptiesThePassword()
    {
        WindowHarness h(false);
        h.ui->passwordEdit->setText(QStringLiteral("typed before"));
        h.window->activate();
        // Activating in asymmetric mode empties the password, while the symmetric harness keeps
        // what was typed.
        QCOMPARE(h.ui->passwordEdit->text(), QString());

        WindowHarness symmetric(true);
        symmetric.ui->passwordEdit->setText(QStringLiteral("typed before"));
        symmetric.window->activate();
        QCOMPARE(symmetric.ui->passwordEdit->text(), QStringLiteral("typed before"));
    }

    void closingAMessageBoxActivatesTheWindowAgain()
    {
        WindowHarness h;
        // The language is changed behind the window's back, so only a new activation can apply it.
        h.services.settings[kTongue] = 2;
        // No picture is open, so the action is enabled by hand to reach the box.
        h.ui->erasePictureAction->setEnabled(true);
        h.ui->erasePictureAction->trigger(); // answered No
        QCOMPARE(h.services.boxes.size(), size_t(1));
        // The association is written only once, at the first activation, not again when the box
        // closes.
        QCOMPARE(h.services.associationWrites, 1);
        QCOMPARE(h.window->language(), lw::Language::French);
    }
};

QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
