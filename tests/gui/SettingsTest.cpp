// The settings read at every activation of the main window, their first-run defaults, and
// the values written the moment they change.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "WindowHarness.h"
#include "gui/app/TLanternwick.h"

using lw::gui::TLanternwick;
using lw::gui::test::FakeDesktopServices;
using lw::gui::test::WindowHarness;

namespace {

const QString kPassword = QStringLiteral("Password");
const QString kCipher = QStringLiteral("Type of Cipher");
const QString kTongue = QStringLiteral("Tongue");

std::map<QString, QVariant> Defaults() { return {{kPassword, 0}, {kCipher, 1}, {kTongue, 1}}; }

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunWritesTheDefaultsAndKeepsTheStartState()
    {
        lw::test::TempDir dir;
        FakeDesktopServices services;
        TLanternwick window(services, dir.Path());
        window.FormActivate();
        QCOMPARE(services.settings, Defaults());
        QCOMPARE(services.associationWrites, 1);
        QVERIFY(window.RadioButton2->isChecked());
        QVERIFY(window.GroupBox5->isEnabled());
        QVERIFY(!window.GroupBox2->isEnabled());
        QCOMPARE(window.Edit1->echoMode(), QLineEdit::Normal);
        QCOMPARE(window.LanguageState(), 1);
        QCOMPARE(window.GroupBox6->title(), QStringLiteral("Type of encryption"));
    }

    void storedValuesApplyAtActivation()
    {
        lw::test::TempDir dir;
        FakeDesktopServices services;
        services.settings = {{kPassword, 1}, {kCipher, 2}, {kTongue, 2}};
        TLanternwick window(services, dir.Path());
        window.FormActivate();
        QCOMPARE(window.Edit1->echoMode(), QLineEdit::Password);
        QVERIFY(window.MaskedPassword1->isChecked());
        QVERIFY(window.RadioButton1->isChecked());
        QVERIFY(window.GroupBox2->isEnabled());
        QVERIFY(!window.GroupBox5->isEnabled());
        QCOMPARE(window.LanguageState(), 2);
        QCOMPARE(window.GroupBox6->title(), QStringLiteral("Type de cryptage"));

        // Read again at the next activation: a value changed behind the window's back applies.
        services.settings[kPassword] = 0;
        window.FormActivate();
        QCOMPARE(window.Edit1->echoMode(), QLineEdit::Normal);
        QVERIFY(!window.MaskedPassword1->isChecked());
    }

    void aMissingOrBadValueResetsAllThree_data()
    {
        QTest::addColumn<QVariant>("cipher");
        QTest::addColumn<QVariant>("tongue");
        QTest::addColumn<bool>("symmetricApplied");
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
        TLanternwick window(services, dir.Path());
        window.FormActivate();
        // What was read before the failing value still applies; nothing after it does.
        QCOMPARE(window.Edit1->echoMode(), QLineEdit::Password);
        QCOMPARE(window.RadioButton1->isChecked(), symmetricApplied);
        QCOMPARE(window.LanguageState(), 1);
        QCOMPARE(services.settings, Defaults());
    }

    void choicesAreWrittenWhenMade()
    {
        WindowHarness h(false);
        h.window->RadioButton1->click();
        QCOMPARE(h.services.settings[kCipher].toInt(), 2);
        QVERIFY(h.window->GroupBox2->isEnabled());
        QVERIFY(!h.window->GroupBox5->isEnabled());
        QCOMPARE(h.window->ComboBox1->currentIndex(), -1);
        h.window->RadioButton2->click();
        QCOMPARE(h.services.settings[kCipher].toInt(), 1);
        QVERIFY(!h.window->GroupBox2->isEnabled());
    }

    void asymmetricActivationEmptiesThePassword()
    {
        WindowHarness h(false);
        h.window->Edit1->setText(QStringLiteral("typed before"));
        h.window->FormActivate();
        QCOMPARE(h.window->Edit1->text(), QString());

        WindowHarness symmetric(true);
        symmetric.window->Edit1->setText(QStringLiteral("typed before"));
        symmetric.window->FormActivate();
        QCOMPARE(symmetric.window->Edit1->text(), QStringLiteral("typed before"));
    }

    void closingAMessageBoxActivatesTheWindowAgain()
    {
        WindowHarness h;
        h.services.settings[kTongue] = 2;
        h.window->ErasePicture1->setEnabled(true);
        h.window->ErasePicture1->trigger();  // answered No
        QCOMPARE(h.services.boxes.size(), size_t(1));
        QCOMPARE(h.services.associationWrites, 1);
        QCOMPARE(h.window->LanguageState(), 2);
    }
};

QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
