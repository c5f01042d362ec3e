// The live captions of the main window: the password and text counters, the Caps Lock
// marker, the masked password, the language switch and the names of the icon-only controls.
#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "WindowHarness.h"

using lw::gui::test::WindowHarness;

class CaptionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void passwordCounter_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("caps");
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty") << "" << false << "Password";
        QTest::newRow("empty, Caps Lock") << "" << true << "Password [MAJ]";
        QTest::newRow("one character") << "a" << false << "Password ~ 1/80 character";
        QTest::newRow("two characters") << "ab" << false << "Password ~ 2/80 characters";
        QTest::newRow("Caps Lock") << "ABC" << true << "Password [MAJ] ~ 3/80 characters";
        QTest::newRow("characters, not bytes") << QString::fromUtf8("é€𝄞") << false << "Password ~ 3/80 characters";
        QTest::newRow("at most 80") << QString(90, u'x') << false << "Password ~ 80/80 characters";
    }

    void passwordCounter()
    {
        QFETCH(QString, password);
        QFETCH(bool, caps);
        QFETCH(QString, caption);
        WindowHarness h;
        h.services.capsLock = caps;
        h.window->Edit1->setText(QStringLiteral("something"));
        h.window->Edit1->setText(password);
        QCOMPARE(h.window->GroupBox2->title(), caption);
    }

    void textCounter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("one character") << "a" << "Text ~ 29,999 characters resting";
        QTest::newRow("29 000") << QString(29000, u'a') << "Text ~ 1,000 characters resting";
        QTest::newRow("29 999") << QString(29999, u'a') << "Text ~ 1 character resting";
        QTest::newRow("30 000") << QString(30000, u'a') << "Text ~ 0 character resting";
        // A line break is stored as CR LF and counts twice.
        QTest::newRow("line break") << "a\nb" << "Text ~ 29,996 characters resting";
        QTest::newRow("emptied") << "" << "Text ~ 30,000 characters resting";
    }

    void textCounter()
    {
        QFETCH(QString, text);
        QFETCH(QString, caption);
        WindowHarness h;
        h.window->Memo1->setPlainText(QStringLiteral("x"));
        h.window->Memo1->setPlainText(text);
        QCOMPARE(h.window->GroupBox1->title(), caption);
    }

    void textCounterFollowsTheLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        WindowHarness h;
        h.window->Memo1->setPlainText(QString(29000, u'a'));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(h.window->GroupBox1->title(), QStringLiteral("Text ~ 1.000 characters resting"));
    }

    void typingStopsAtTheLimit()
    {
        WindowHarness h;
        QPlainTextEdit* memo = h.window->Memo1;
        memo->setPlainText(QString(29998, u'a'));
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, QStringLiteral("xyz"));
        QCOMPARE(memo->toPlainText(), QString(29998, u'a') + QStringLiteral("xy"));
        QCOMPARE(h.window->GroupBox1->title(), QStringLiteral("Text ~ 0 character resting"));

        // A paste in the middle keeps what fits and what came after the cursor.
        memo->setPlainText(QStringLiteral("head") + QString(29990, u'a') + QStringLiteral("tail"));
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(4);
        memo->setTextCursor(cursor);
        memo->insertPlainText(QStringLiteral("0123456789"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("head01") + QString(29990, u'a') + QStringLiteral("tail"));
    }

    void capsLockKeyDownsUpdateThePasswordCaption()
    {
        WindowHarness h;
        h.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QWindow* window = h.window->windowHandle();
        h.window->Edit1->setText(QStringLiteral("abc"));

        h.services.capsLock = true;
        QTest::keyPress(window, Qt::Key_CapsLock);
        QCOMPARE(h.window->GroupBox2->title(), QStringLiteral("Password [MAJ]"));
        QTest::keyRelease(window, Qt::Key_CapsLock);
        QCOMPARE(h.services.capsLockPresses, 1);

        // The counter comes back with the next change of the password.
        h.window->Edit1->setText(QStringLiteral("abcd"));
        QCOMPARE(h.window->GroupBox2->title(), QStringLiteral("Password [MAJ] ~ 4/80 characters"));

        h.services.capsLock = false;
        QTest::keyPress(window, Qt::Key_CapsLock);
        QCOMPARE(h.window->GroupBox2->title(), QStringLiteral("Password"));
        QCOMPARE(h.services.capsLockPresses, 2);
    }

    void maskedPasswordShowsCurrencySigns()
    {
        WindowHarness h;
        h.window->Edit1->setText(QStringLiteral("secret"));
        h.window->MaskedPassword1->trigger();
        QVERIFY(h.window->MaskedPassword1->isChecked());
        QCOMPARE(h.window->Edit1->displayText(), QString(6, QChar(0xA4)));
        QCOMPARE(h.window->Edit1->text(), QStringLiteral("secret"));
        QCOMPARE(h.services.settings[QStringLiteral("Password")].toInt(), 1);

        h.window->MaskedPassword1->trigger();
        QVERIFY(!h.window->MaskedPassword1->isChecked());
        QCOMPARE(h.window->Edit1->displayText(), QStringLiteral("secret"));
        QCOMPARE(h.services.settings[QStringLiteral("Password")].toInt(), 0);
    }

    void frenchFlagSwitchesTheCaptions()
    {
        WindowHarness h;
        h.window->Memo1->setPlainText(QStringLiteral("abc"));
        h.window->BitBtn3->click();
        QCOMPARE(h.window->LanguageState(), 2);
        QCOMPARE(h.services.settings[QStringLiteral("Tongue")].toInt(), 2);
        QCOMPARE(h.window->GroupBox6->title(), QStringLiteral("Type de cryptage"));
        QCOMPARE(h.window->Edit2->text(), QStringLiteral("Sélectionnez une image"));
        QCOMPARE(h.window->BitBtn1->text(), QStringLiteral("CACHER"));
        QCOMPARE(h.window->BitBtn1->geometry().width(), 110);
        // The fixed text until the message changes, then the count in French.
        QCOMPARE(h.window->GroupBox1->title(), QStringLiteral("Texte ~ 30 000 caractères restants"));
        h.window->Memo1->setPlainText(QString(29999, u'a'));
        QCOMPARE(h.window->GroupBox1->title(), QStringLiteral("Texte ~ 1 caractères restant"));

        h.window->BitBtn4->click();
        QCOMPARE(h.window->Edit2->text(), QStringLiteral("Select a picture"));
        QCOMPARE(h.services.settings[QStringLiteral("Tongue")].toInt(), 1);
    }

    void iconOnlyControlsHaveNames()
    {
        WindowHarness h;
        QCOMPARE(h.window->BitBtn3->accessibleName(), QStringLiteral("Français"));
        QCOMPARE(h.window->BitBtn4->accessibleName(), QStringLiteral("English"));
        QCOMPARE(h.window->BitBtn3->toolTip(), QStringLiteral("Français"));
        QCOMPARE(h.window->BitBtn1->accessibleName(), QStringLiteral("HIDE"));
        QCOMPARE(h.window->BitBtn2->accessibleName(), QStringLiteral("SHOW"));
        QVERIFY(!h.window->BitBtn1->icon().isNull());
    }
};

QTEST_MAIN(CaptionsTest)
#include "CaptionsTest.moc"
