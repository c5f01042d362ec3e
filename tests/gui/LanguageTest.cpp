// The language switch over every window: each caption of the table in both languages as the
// windows show it, the About box's texts chosen when it is shown, and Qt's own texts.
#include "WindowHarness.h"
#include "gui/app/AboutBoxLink.h"
#include "gui/desktop/AboutBox.h"
#include "gui/desktop/QtCatalogue.h"
#include "gui/desktop/QtDesktopServices.h"
#include "gui/keys/KeyWindow.h"
#include "gui/keys/KeyWindowLink.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace lw::gui;
using lw::gui::test::WindowHarness;
using lw::gui::test::YesNoButtons;

namespace {

// A control's caption as the user reads it: a menu's accelerator mark is not part of it.
QString Shown(const QObject* control, const char* property)
{
    // Every ampersand is dropped, so the comparison ignores where the accelerator sits in either
    // language's caption.
    return control->property(property).toString().remove(u'&');
}

} // namespace

// Each slot that needs windows builds its own WindowHarness, so the window captions of every test
// start out in English.
class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void qtButtonsFollowTheLanguage()
    {
        // Unlike the captions compared through Shown, these button texts keep their accelerator
        // marks.
        QCOMPARE(YesNoButtons(), QStringList({ "&Yes", "&No" }));
        QVERIFY(UseQtTexts(lw::Language::French));
        QCOMPARE(YesNoButtons(), QStringList({ "&Oui", "&Non" }));
        // Asked twice, the catalogue is installed once: one English switch undoes it.
        QVERIFY(UseQtTexts(lw::Language::French));
        // If the second French request had installed a second catalogue, this one English switch
        // would leave French texts behind, and the next comparison would fail.
        QVERIFY(UseQtTexts(lw::Language::English));
        QCOMPARE(YesNoButtons(), QStringList({ "&Yes", "&No" }));
    }

    void theFlagsSwitchQtsTextsToo()
    {
        WindowHarness h;
        // The flag button on the window changes Qt's own button texts as well as the window's
        // captions.
        h.ui->frenchButton->click();
        QCOMPARE(YesNoButtons(), QStringList({ "&Oui", "&Non" }));
        h.ui->englishButton->click();
        QCOMPARE(YesNoButtons(), QStringList({ "&Yes", "&No" }));
    }

    // QtTest pairs this with everyCaptionInBothLanguages through the _data suffix, and each row
    // below becomes a separate run of that test.
    void everyCaptionInBothLanguages_data()
    {
        QTest::addColumn<bool>("keyWindow");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        bool keyWindow = false;
        // keyWindow is captured by reference, so setting it further down changes every later row;
        // the prefix keeps row names unique, as passwordGroup exists in both windows and gives
        // rows "passwordGroup" and "key window passwordGroup".
        auto row = [&](const char* control, const char* property, const char* english, const char* french) {
            QTest::addRow("%s%s", keyWindow ? "key window " : "", control)
                << keyWindow << QString::fromLatin1(control) << QString::fromLatin1(property)
                << QString::fromUtf8(english) << QString::fromUtf8(french);
        };
        row("maskPasswordAction", "text", "Masked password", "Mot de passe masqué");
        row("erasePictureAction", "text", "Erase picture", "Effacer image");
        row("clearAllAction", "text", "Clear all", "Tout effacer");
        row("toolsMenu", "title", "Tools", "Outils");
        row("createKeyAction", "text", "Create key", "Créer clef");
        row("exportKeyAction", "text", "Export key", "Exporter clef");
        row("keysAction", "text", "Keys", "Clefs");
        row("helpAction", "text", "Help", "Aide");
        row("aboutAction", "text", "About", "A propos de");
        row("websiteAction", "text", "Website", "Site web");
        row("encryptionGroup", "title", "Type of encryption", "Type de cryptage");
        row("asymmetricButton", "text", "Asymmetric (public/private keys)", "Asymétrique (clefs publique/privée)");
        row("symmetricButton", "text", "Symmetric (secret key)", "Symétrique (clef secrète)");
        row("recipientGroup", "title", "Public key choice", "Choix clef publique");
        row("passwordGroup", "title", "Password", "Mot de passe");
        row("pictureGroup", "title", "Picture", "Image");
        row("destinationGroup", "title", "Destination name", "Nom de destination");
        row("pictureEdit", "text", "Select a picture", "Sélectionnez une image");
        row("openButton", "text", "Open", "Ouvrir");
        row("preview", "toolTip", "Preview", "Visualisation");
        row("textGroup", "title", "Text ~ 30 000 characters resting", "Texte ~ 30 000 caractères restants");
        row("hideButton", "text", "HIDE", "CACHER");
        row("showButton", "text", "SHOW", "MONTRER");
        // Untouched by the switch.
        row("optionsMenu", "title", "Options", "Options");
        row("helpMenu", "title", "?", "?");
        row("frenchButton", "toolTip", "Français", "Français");
        row("englishButton", "toolTip", "English", "English");
        // Rows from here on look the control up in the key window instead of the main window.
        keyWindow = true;
        row("createButton", "text", "CREATE KEY", "CREER CLEF");
        row("nameGroup", "title", "Name", "Nom");
        row("emailGroup", "title", "E-mail adress", "Adresse e-mail");
        row("passwordGroup", "title", "Password", "Mot de passe");
        row("maskPasswordBox", "text", "Hide the password", "Cacher le mot de passe");
        row("maskPromptBox", "text", "Hide the password", "Cacher le mot de passe");
    }

    void everyCaptionInBothLanguages()
    {
        QFETCH(bool, keyWindow);
        QFETCH(QString, control);
        QFETCH(QString, property);
        QFETCH(QString, english);
        QFETCH(QString, french);
        WindowHarness h;
        // The key window is obtained even for main-window rows, while the flags clicked below sit
        // on the main window, so key-window rows check that its captions follow those flags.
        KeyWindow* keys = JoinKeyWindow(*h.window);
        const QObject* window = keyWindow ? static_cast<QObject*>(keys) : h.window.get();
        // findChild searches all descendants by object name; a null result fails the row and
        // reports the missing control name.
        const QObject* found = window->findChild<QObject*>(control);
        QVERIFY2(found, qPrintable(control));
        // QObject::property takes a plain char pointer, hence the Latin-1 byte array kept alive
        // for both reads.
        const QByteArray name = property.toLatin1();
        QCOMPARE(Shown(found, name), english);
        h.ui->frenchButton->click();
        QCOMPARE(Shown(found, name), french);
        // Switching back shows that the English texts are restored and not only set once when the
        // window is built.
        h.ui->englishButton->click();
        QCOMPARE(Shown(found, name), english);
    }

    void menusHaveAcceleratorsInBothLanguages()
    {
        WindowHarness h;
        // English is clicked first, then French, and the same accelerator checks run after each
        // switch.
        for (const lw::Language language : { lw::Language::English, lw::Language::French }) {
            (language == lw::Language::English ? h.ui->englishButton : h.ui->frenchButton)->click();
            QStringList titles;
            for (QAction* menu : h.window->menuBar()->actions()) {
                titles << menu->text();
                QStringList items;
                for (QAction* item : menu->menu()->actions()) {
                    if (item->isSeparator())
                        continue;
                    // mnemonic reads the letter after the ampersand, so "&Tools" gives Alt+T; a
                    // text with no ampersand gives an empty sequence.
                    const QString key = QKeySequence::mnemonic(item->text()).toString();
                    QVERIFY2(!key.isEmpty(), qPrintable(item->text()));
                    // items starts empty for each menu, so two items in the same menu may not
                    // share a key, while items in different menus may.
                    QVERIFY2(!items.contains(key), qPrintable(item->text()));
                    items << key;
                }
            }
            // Menu titles are checked over the whole bar, because they share one accelerator
            // space.
            QStringList keys;
            for (const QString& title : titles) {
                const QString key = QKeySequence::mnemonic(title).toString();
                QVERIFY2(!key.isEmpty() && !keys.contains(key), qPrintable(title));
                keys << key;
            }
        }
    }

    void pictureFilterInBothLanguages()
    {
        WindowHarness h;
        // Opening in English and then in French records one filter per click, in click order,
        // which is why index 0 is English and index 1 is French.
        h.ui->openButton->click();
        h.ui->frenchButton->click();
        h.ui->openButton->click();
        QCOMPARE(h.services.openFilters.size(), size_t(2));
        QCOMPARE(
            QtDesktopServices::QtFilter(h.services.openFilters[0]), QStringLiteral("Image file JPEG (*.jpg *.jpeg)"));
        QCOMPARE(QtDesktopServices::QtFilter(h.services.openFilters[1]),
            QStringLiteral("Fichier image JPEG (*.jpg *.jpeg)"));
    }

    void aboutOpensModallyInTheWindowsLanguage()
    {
        WindowHarness h;
        AboutBox& about = *JoinAboutBox(*h.window);
        // The main window is shown and exposed before the About box is opened over it.
        h.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));

        for (const char* hint : { "Close", "Fermer" }) {
            // The first pass runs in English; the second switches to French first and stays in
            // French.
            if (QString::fromLatin1(hint) == QStringLiteral("Fermer"))
                h.ui->frenchButton->click();
            QString seen;
            bool modal = false;
            // Triggering the About action does not return until the box is closed, so the checks
            // run from a zero-delay timer inside its modal loop. The click on the close mark ends
            // that loop; without it, the test would never return.
            QTimer::singleShot(0, [&] {
                modal = QApplication::activeModalWidget() == &about;
                const auto* close = about.findChild<QLabel*>(QStringLiteral("closeMark"));
                seen = close->toolTip();
                QTest::mouseClick(const_cast<QLabel*>(close), Qt::LeftButton);
            });
            h.ui->aboutAction->trigger();
            // modal and seen are only read after trigger returns, once the timer has filled them
            // in.
            QVERIFY(modal);
            QCOMPARE(seen, QString::fromLatin1(hint));
            QVERIFY(!about.isVisible());
        }
    }
};

// QTEST_MAIN supplies main and a QApplication, and the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
