// The live captions of the main window: the password and text counters, the Caps Lock
// marker, the masked password, the language switch and the names of the icon-only controls.
#include "WindowHarness.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using lw::gui::test::WindowHarness;

class CaptionsTest : public QObject {
    Q_OBJECT
private slots:
    // The counters below expect English digit grouping ("29,999"), so the default locale is fixed
    // once for every test; tests that change it set it back.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void passwordCounter_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("caps");
        QTest::addColumn<QString>("caption");
        // An empty password drops the counter entirely, leaving only the title and, when Caps Lock
        // is on, the marker.
        QTest::newRow("empty") << "" << false << "Password";
        QTest::newRow("empty, Caps Lock") << "" << true << "Password [MAJ]";
        // The singular "character" is used only for a count of exactly one.
        QTest::newRow("one character") << "a" << false << "Password ~ 1/80 character";
        QTest::newRow("two characters") << "ab" << false << "Password ~ 2/80 characters";
        QTest::newRow("Caps Lock") << "ABC" << true << "Password [MAJ] ~ 3/80 characters";
        // The last sign lies outside the Basic Multilingual Plane, so the QString holds four
        // UTF-16 units; the caption still says 3, so the counter counts characters, not units or
        // bytes.
        QTest::newRow("characters, not bytes") << QString::fromUtf8("é€𝄞") << false << "Password ~ 3/80 characters";
        // Ninety characters are set but only 80 stay in the edit, so the count never exceeds the
        // limit.
        QTest::newRow("at most 80") << QString(90, u'x') << false << "Password ~ 80/80 characters";
    }

    void passwordCounter()
    {
        QFETCH(QString, password);
        QFETCH(bool, caps);
        QFETCH(QString, caption);
        WindowHarness h;
        h.services.capsLock = caps;
        // Setting a different text first makes the next setText a real change even when the row's
        // password is empty, so the caption is recomputed rather than left as it was built.
        h.ui->passwordEdit->setText(QStringLiteral("something"));
        h.ui->passwordEdit->setText(password);
        QCOMPARE(h.ui->passwordGroup->title(), caption);
    }

    void textCounter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("one character") << "a"
                                       << "Text ~ 29,999 characters resting";
        // 30,000 minus 29,000 leaves 1,000; the counter is the room left under a 30,000 limit.
        QTest::newRow("29 000") << QString(29000, u'a') << "Text ~ 1,000 characters resting";
        QTest::newRow("29 999") << QString(29999, u'a') << "Text ~ 1 character resting";
        QTest::newRow("30 000") << QString(30000, u'a') << "Text ~ 0 character resting";
        // A line break is stored as CR LF and counts twice.
        QTest::newRow("line break") << "a\nb"
                                    << "Text ~ 29,996 characters resting";
        QTest::newRow("emptied") << ""
                                 << "Text ~ 30,000 characters resting";
    }

    void textCounter()
    {
        QFETCH(QString, text);
        QFETCH(QString, caption);
        WindowHarness h;
        // As with the password, a prior "x" makes even the empty row a change, so "emptied" checks
        // the caption going back up to 30,000.
        h.ui->textEdit->setPlainText(QStringLiteral("x"));
        h.ui->textEdit->setPlainText(text);
        QCOMPARE(h.ui->textGroup->title(), caption);
    }

    void textCounterFollowsTheLocale()
    {
        // The German locale is in force while the window is built and filled, so its group
        // separator "." appears in the caption.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        WindowHarness h;
        h.ui->textEdit->setPlainText(QString(29000, u'a'));
        // English is restored before the comparison, so a failing QCOMPARE, which returns at once,
        // still leaves the default locale right for later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(h.ui->textGroup->title(), QStringLiteral("Text ~ 1.000 characters resting"));
    }

    void typingStopsAtTheLimit()
    {
        WindowHarness h;
        QPlainTextEdit* memo = h.ui->textEdit;
        // 29,998 characters leave room for two, so of "xyz" only "xy" is kept and the room left
        // becomes 0.
        memo->setPlainText(QString(29998, u'a'));
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, QStringLiteral("xyz"));
        QCOMPARE(memo->toPlainText(), QString(29998, u'a') + QStringLiteral("xy"));
        QCOMPARE(h.ui->textGroup->title(), QStringLiteral("Text ~ 0 character resting"));

        // A paste in the middle keeps what fits and what came after the cursor.
        memo->setPlainText(QStringLiteral("head") + QString(29990, u'a') + QStringLiteral("tail"));
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(4);
        memo->setTextCursor(cursor);
        // The text is 4 + 29,990 + 4 = 29,998 long, so only "01" of the ten pasted characters
        // fits, inserted at position 4 and before what followed.
        memo->insertPlainText(QStringLiteral("0123456789"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("head01") + QString(29990, u'a') + QStringLiteral("tail"));
    }

    void capsLockKeyDownsUpdateThePasswordCaption()
    {
        WindowHarness h;
        // The window must be shown and exposed so the key events sent to its QWindow are delivered
        // at all.
        h.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QWindow* window = h.window->windowHandle();
        h.ui->passwordEdit->setText(QStringLiteral("abc"));

        // The marker joins the counter: both tell the present state.
        h.services.capsLock = true;
        QTest::keyPress(window, Qt::Key_CapsLock);
        QCOMPARE(h.ui->passwordGroup->title(), QStringLiteral("Password [MAJ] ~ 3/80 characters"));
        QTest::keyRelease(window, Qt::Key_CapsLock);
        // Only the press is counted, so the release leaves the count at 1.
        QCOMPARE(h.services.capsLockPresses, 1);

        // A change in the password keeps the marker, since it shows the state read from the
        // services.
        h.ui->passwordEdit->setText(QStringLiteral("abcd"));
        QCOMPARE(h.ui->passwordGroup->title(), QStringLiteral("Password [MAJ] ~ 4/80 characters"));

        h.services.capsLock = false;
        QTest::keyPress(window, Qt::Key_CapsLock);
        QCOMPARE(h.ui->passwordGroup->title(), QStringLiteral("Password ~ 4/80 characters"));
        QCOMPARE(h.services.capsLockPresses, 2);
        h.ui->passwordEdit->clear();
        // Clearing the password removes both counter and marker, as in the "empty" row above.
        QCOMPARE(h.ui->passwordGroup->title(), QStringLiteral("Password"));
    }

    void maskedPasswordShowsCurrencySigns()
    {
        WindowHarness h;
        h.ui->passwordEdit->setText(QStringLiteral("secret"));
        // Each trigger toggles the action: the edit shows one currency sign per character while
        // text() keeps the real password, and the state is stored as 1 or 0 under "Password".
        h.ui->maskPasswordAction->trigger();
        QVERIFY(h.ui->maskPasswordAction->isChecked());
        QCOMPARE(h.ui->passwordEdit->displayText(), QString(6, QChar(0xA4)));
        QCOMPARE(h.ui->passwordEdit->text(), QStringLiteral("secret"));
        QCOMPARE(h.services.settings[QStringLiteral("Password")].toInt(), 1);

        h.ui->maskPasswordAction->trigger();
        QVERIFY(!h.ui->maskPasswordAction->isChecked());
        QCOMPARE(h.ui->passwordEdit->displayText(), QStringLiteral("secret"));
        QCOMPARE(h.services.settings[QStringLiteral("Password")].toInt(), 0);
    }

    void frenchFlagSwitchesTheCaptions()
    {
        WindowHarness h;
        // The spy checks that one click emits languageChanged exactly once.
        QSignalSpy told(h.window.get(), &lw::gui::MainWindow::languageChanged);
        h.ui->frenchButton->click();
        QCOMPARE(h.window->language(), lw::Language::French);
        QCOMPARE(told.count(), 1);
        // "Tongue" stores the language: 2 after French here, 1 after English below.
        QCOMPARE(h.services.settings[QStringLiteral("Tongue")].toInt(), 2);
        QCOMPARE(h.ui->encryptionGroup->title(), QStringLiteral("Type de cryptage"));
        QCOMPARE(h.ui->pictureEdit->text(), QStringLiteral("Sélectionnez une image"));
        QCOMPARE(h.ui->textGroup->title(), QStringLiteral("Texte ~ 30 000 caractères restants"));
        // Widths and left edges that change with the caption.
        const std::pair<QWidget*, QRect> placed[] = {
            { h.ui->asymmetricButton, QRect(2, 17, 263, 19) },
            { h.ui->symmetricButton, QRect(286, 17, 176, 19) },
            { h.ui->hideButton, QRect(53, 6, 110, 34) },
            { h.ui->showButton, QRect(288, 6, 120, 34) },
        };
        // Each control in the table must sit exactly at its listed rectangle after the French
        // captions are applied.
        for (const auto& [control, geometry] : placed)
            QCOMPARE(control->geometry(), geometry);
        QCOMPARE(h.ui->hideButton->text(), QStringLiteral("CACHER"));
        h.ui->textEdit->setPlainText(QString(29999, u'a'));
        QCOMPARE(h.ui->textGroup->title(), QStringLiteral("Texte ~ 1 caractères restant"));

        // Switching back restores the English captions, the stored value and the narrower English
        // geometry.
        h.ui->englishButton->click();
        QCOMPARE(h.ui->pictureEdit->text(), QStringLiteral("Select a picture"));
        QCOMPARE(h.services.settings[QStringLiteral("Tongue")].toInt(), 1);
        QCOMPARE(h.ui->hideButton->geometry(), QRect(64, 6, 89, 34));
        QCOMPARE(h.ui->asymmetricButton->geometry(), QRect(8, 17, 223, 19));
    }

    void theSwitchKeepsTheCountersTrue()
    {
        WindowHarness h;
        // Caps Lock, password and text are set before the switch, so the retranslated captions
        // must still carry the marker and the counts.
        h.services.capsLock = true;
        h.ui->passwordEdit->setText(QStringLiteral("secret"));
        h.ui->textEdit->setPlainText(QStringLiteral("abc"));
        h.ui->frenchButton->click();
        QCOMPARE(h.ui->passwordGroup->title(), QStringLiteral("Mot de passe [MAJ] ~ 6/80 characters"));
        QCOMPARE(h.ui->textGroup->title(), QStringLiteral("Texte ~ 29,997 caractères restant"));
        // A picture's name is not a placeholder: it stays.
        h.Open(h.Picture("baseline.jpg"));
        h.ui->englishButton->click();
        QCOMPARE(h.ui->pictureEdit->text(), QStringLiteral("baseline.jpg"));
        QCOMPARE(h.ui->textGroup->title(), QStringLiteral("Text ~ 29,997 characters resting"));
    }

    void storedFrenchAppliesOnceAndKeepsTheCounters()
    {
        WindowHarness h;
        // The stored language is set before activate(), which is where the window reads it and
        // switches to French.
        h.services.settings[QStringLiteral("Tongue")] = 2;
        QSignalSpy told(h.window.get(), &lw::gui::MainWindow::languageChanged);
        h.window->activate();
        QCOMPARE(h.window->language(), lw::Language::French);
        h.services.capsLock = true;
        h.ui->passwordEdit->setText(QStringLiteral("secret"));
        h.ui->textEdit->setPlainText(QStringLiteral("abc"));
        // Each message box activates the window again; French is already there.
        h.ui->hideButton->click();
        h.ui->showButton->click();
        QCOMPARE(h.services.Texts(),
            QStringList({ QStringLiteral("Aucune image ouverte"), QStringLiteral("Aucune image ouverte") }));
        QCOMPARE(h.services.associationWrites, 3);
        // The count stays at 1, so the later activations caused by the message boxes do not apply
        // French again.
        QCOMPARE(told.count(), 1);
        QCOMPARE(h.ui->passwordGroup->title(), QStringLiteral("Mot de passe [MAJ] ~ 6/80 characters"));
        QCOMPARE(h.ui->textGroup->title(), QStringLiteral("Texte ~ 29,997 caractères restant"));
    }

    void iconOnlyControlsHaveNames()
    {
        WindowHarness h;
        QCOMPARE(h.ui->frenchButton->accessibleName(), QStringLiteral("Français"));
        QCOMPARE(h.ui->preview->toolTip(), QStringLiteral("Preview"));
        QCOMPARE(h.ui->englishButton->accessibleName(), QStringLiteral("English"));
        QCOMPARE(h.ui->frenchButton->toolTip(), QStringLiteral("Français"));
        // The hide and show buttons have an icon, and their accessible names carry the English
        // captions.
        QCOMPARE(h.ui->hideButton->accessibleName(), QStringLiteral("HIDE"));
        QCOMPARE(h.ui->showButton->accessibleName(), QStringLiteral("SHOW"));
        QVERIFY(!h.ui->hideButton->icon().isNull());
    }
};

QTEST_MAIN(CaptionsTest)
#include "CaptionsTest.moc"
