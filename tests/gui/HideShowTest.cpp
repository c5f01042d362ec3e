// HIDE and SHOW through the main window's own buttons: the checks and their messages in
// order, the status texts, the lock and the completion step one timer tick later, the
// report, failures reported and recovered from, and the asymmetric HIDE to a recipient.
#include <QAction>
#include <QComboBox>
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

#include "WindowHarness.h"
#include "core/app/Engine.h"
#include "core/keys/KeyStore.h"

using lw::gui::TLanternwick;
using lw::gui::test::FakeDesktopServices;
using lw::gui::test::WindowHarness;
using BoxKind = lw::gui::test::FakeDesktopServices::BoxKind;

namespace {

constexpr int kTickWait = 5000;

bool Locked(const TLanternwick& w)
{
    return !w.BitBtn1->isEnabled() && !w.BitBtn2->isEnabled() && !w.Button1->isEnabled() &&
           !w.About1->isEnabled() && !w.Options1->menuAction()->isEnabled();
}

bool Unlocked(const TLanternwick& w)
{
    return w.BitBtn1->isEnabled() && w.BitBtn2->isEnabled() && w.Button1->isEnabled() && w.About1->isEnabled() &&
           w.Options1->menuAction()->isEnabled();
}

QString Grouped(qint64 n) { return QLocale().toString(n); }

// A picture carrying a symmetric message, written by the engine itself.
QString HiddenPicture(const WindowHarness& h, const std::string& text, const std::string& password)
{
    const QString path = h.Picture("baseline.jpg", "hidden.jpg");
    lw::HideRequest request;
    request.picturePath = path.toStdString();
    request.message = text;
    request.password = password;
    const auto result = lw::Hide(request);
    if (!result.ok())
        qFatal("could not prepare a hidden picture: %s", result.reason.c_str());
    return path;
}

}  // namespace

class HideShowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void hideChecksComeInOrder()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        TLanternwick& w = *h.window;
        w.Memo1->setPlainText(QStringLiteral("hello"));
        w.Edit1->setText(QStringLiteral("12345"));
        w.BitBtn1->click();
        w.Memo1->clear();
        h.Open(h.Picture("baseline.jpg"));
        w.BitBtn1->click();
        w.Memo1->setPlainText(QStringLiteral("hello"));
        w.BitBtn1->click();
        w.RadioButton2->click();
        w.BitBtn1->click();
        QCOMPARE(h.services.Texts(), QStringList({
                                         QStringLiteral("You have no image opened"),
                                         QStringLiteral("You have no text to hide"),
                                         QStringLiteral("Your password must be over 6 characters"),
                                         QStringLiteral("Your must choose a public key"),
                                     }));
        for (const auto& box : h.services.boxes)
            QCOMPARE(box.kind, BoxKind::Error);
        // A refusal changes nothing.
        QCOMPARE(w.HiddenFlag(), 0);
        QCOMPARE(w.StatusText(), QString());
        QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("hello"));
        QVERIFY(Unlocked(w));
    }

    void showChecksComeInOrder()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        TLanternwick& w = *h.window;
        w.Edit1->setText(QStringLiteral("12345"));
        w.BitBtn2->click();
        h.Open(h.Picture("baseline.jpg"));
        w.BitBtn2->click();
        h.Open(HiddenPicture(h, "the text", "secret"));
        w.BitBtn2->click();
        QCOMPARE(w.Memo1->toPlainText(), QString());
        w.Memo1->setPlainText(QStringLiteral("stays until decoding"));
        w.Edit1->setText(QStringLiteral("wrong!"));
        w.BitBtn2->click();
        QCOMPARE(h.services.Texts(), QStringList({
                                         QStringLiteral("You have no image opened"),
                                         QStringLiteral("There no message in this picture"),
                                         QStringLiteral("Your password must be over 6 characters"),
                                         QStringLiteral("Bad password"),
                                     }));
        // A wrong key leaves the message box empty and its caption reset.
        QCOMPARE(w.Memo1->toPlainText(), QString());
        QCOMPARE(w.GroupBox1->title(), QStringLiteral("Text ~ 30 000 characters resting"));
        QCOMPARE(w.StatusText(), QString());
        QVERIFY(Unlocked(w));
    }

    void symmetricHideThenShow_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("written");  // file name of the picture that carries the text
        QTest::newRow("in place") << QString() << QStringLiteral("picture.jpg");
        QTest::newRow("into a copy") << QStringLiteral("copy") << QStringLiteral("copy.jpg");
    }

    void symmetricHideThenShow()
    {
        LW_REQUIRE_ENGINE();
        QFETCH(QString, destination);
        QFETCH(QString, written);
        WindowHarness h;
        TLanternwick& w = *h.window;
        const QString text = QStringLiteral("Dear Ann,\nthe key is under the stone — café at 8 €.\n");
        const QString picture = h.Picture("baseline.jpg", "picture.jpg");
        const QString writtenPath = QFileInfo(picture).dir().filePath(written);
        const QString typedDestination = destination.isEmpty() ? QString() : QFileInfo(picture).dir().filePath(destination);

        h.Open(picture);
        w.Memo1->setPlainText(text);
        w.Edit1->setText(QStringLiteral("secret"));  // exactly 6 characters
        w.Edit3->setText(typedDestination);
        bool clearedBeforeReport = false;
        h.services.whileShown = [&](const FakeDesktopServices::Box&) {
            clearedBeforeReport = w.PicturePath().isEmpty() && w.Edit1->text().isEmpty() &&
                                  w.Memo1->toPlainText().isEmpty() && w.HiddenFlag() == 0;
        };
        w.BitBtn1->click();

        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        QCOMPARE(w.StatusText(), QStringLiteral("Coding and hide done"));
        QCOMPARE(w.HiddenFlag(), 1);
        QVERIFY(Locked(w));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(w.Memo1->toPlainText()).hasMatch());

        QTRY_VERIFY_WITH_TIMEOUT(!h.services.boxes.empty(), kTickWait);
        const qint64 newSize = QFileInfo(writtenPath).size();
        QVERIFY(newSize > 3464);
        QCOMPARE(h.services.boxes.back().kind, BoxKind::Information);
        QCOMPARE(h.services.LastText(), QStringLiteral("The message is hide in the picture:\n") +
                                            (destination.isEmpty() ? QString() : writtenPath) +
                                            QStringLiteral("\nOld file size: 3,464 bytes\nNew file size: ") +
                                            Grouped(newSize) + QStringLiteral(" bytes"));
        QVERIFY(clearedBeforeReport);
        QCOMPARE(w.StatusText(), QString());
        QVERIFY(Unlocked(w));
        QVERIFY(!w.Timer1->isActive());
        if (!destination.isEmpty())
            QCOMPARE(QFileInfo(picture).size(), 3464);  // the original stays as it was

        h.services.Forget();
        h.Open(writtenPath);
        w.Edit1->setText(QStringLiteral("secret"));
        w.BitBtn2->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        QCOMPARE(w.StatusText(), QStringLiteral("Decoding and show done"));
        QVERIFY(Locked(w));
        QCOMPARE(w.Memo1->toPlainText(), text);
        QTRY_VERIFY_WITH_TIMEOUT(Unlocked(w), kTickWait);
        QCOMPARE(w.StatusText(), QString());
        QVERIFY(h.services.boxes.empty());  // SHOW reports nothing more
        QCOMPARE(w.Memo1->toPlainText(), text);
        QCOMPARE(w.Edit1->text(), QStringLiteral("secret"));
        QCOMPARE(w.PicturePath(), writtenPath);
    }

    void unexpectedFailureIsReportedAndTheWindowRecovers()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        TLanternwick& w = *h.window;
        const QString picture = h.Picture("baseline.jpg");
        h.Open(picture);
        w.Memo1->setPlainText(QStringLiteral("hello"));
        w.Edit1->setText(QStringLiteral("secret"));
        w.Edit3->setText(QFileInfo(picture).dir().filePath(QStringLiteral("no-such-folder/out")));
        w.BitBtn1->click();
        QCOMPARE(h.services.boxes.size(), size_t(1));
        QCOMPARE(h.services.boxes[0].kind, BoxKind::Error);
        QVERIFY2(h.services.LastText().startsWith(QStringLiteral("The operation failed: ")),
                 qPrintable(h.services.LastText()));
        QVERIFY(h.services.LastText().size() > QStringLiteral("The operation failed: ").size());
        QCOMPARE(w.StatusText(), QString());
        QCOMPARE(w.HiddenFlag(), 0);
        QVERIFY(Unlocked(w));
        QVERIFY(!w.Timer1->isActive());

        // The same inputs with a usable destination go through: no "already hide".
        h.services.Forget();
        w.Edit3->clear();
        w.BitBtn1->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        QCOMPARE(w.StatusText(), QStringLiteral("Coding and hide done"));
        QTRY_VERIFY_WITH_TIMEOUT(Unlocked(w), kTickWait);
    }

    void unreadablePictureIsReportedOnShow()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h;
        TLanternwick& w = *h.window;
        const QString picture = h.Picture("baseline.jpg");
        h.Open(picture);
        QFile::remove(picture);
        w.Edit1->setText(QStringLiteral("secret"));
        w.BitBtn2->click();
        QCOMPARE(h.services.boxes.size(), size_t(1));
        QCOMPARE(h.services.boxes[0].kind, BoxKind::Error);
        QCOMPARE(w.StatusText(), QString());
        QVERIFY(Unlocked(w));
    }

    void asymmetricHideToTheSecondOfTwoRecipients()
    {
        LW_REQUIRE_ENGINE();
        WindowHarness h(false);
        const auto keyPair = [&](const char* folder, const char* name, const char* email, const char* password) {
            lw::TKeyStore store(h.dir.Path() / folder);
            const auto made = store.CreateKeyPair(name, email, password, "01/02/2024", "10:00:00");
            if (!made.ok())
                qFatal("key pair: %s", made.reason.c_str());
            std::string exported;
            store.ExportPublicKey((h.dir.Path() / folder).string() + "/" + name, &exported);
            return exported;
        };
        const std::string ann = keyPair("ann", "Ann", "ann@example.org", "ann's password");
        const std::string bob = keyPair("bob", "Bob", "bob@example.org", "bob's password");
        lw::TKeyStore archive(h.window->KeyFolder());
        QVERIFY(archive.AddPublicKeyFile(ann).ok());
        QVERIFY(archive.AddPublicKeyFile(bob).ok());

        TLanternwick& w = *h.window;
        w.FormActivate();
        QCOMPARE(w.ComboBox1->count(), 2);
        QCOMPARE(w.ComboBox1->itemText(0), QStringLiteral("Ann - ann@example.org"));
        QCOMPARE(w.ComboBox1->itemText(1), QStringLiteral("Bob - bob@example.org"));
        QCOMPARE(w.ComboBox1->currentIndex(), -1);

        const QString picture = h.Picture("baseline.jpg");
        h.Open(picture);
        w.ComboBox1->setCurrentIndex(1);
        w.Memo1->setPlainText(QStringLiteral("for Bob only"));
        w.Edit1->setText(QStringLiteral("ignored"));
        w.BitBtn1->click();
        QVERIFY2(h.services.boxes.empty(), qPrintable(h.services.LastText()));
        // The exchanged value on its own first line, then the hexadecimal text.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{1,64}\\n[0-9A-F]+$"))
                    .match(w.Memo1->toPlainText())
                    .hasMatch());
        QTRY_VERIFY_WITH_TIMEOUT(!h.services.boxes.empty(), kTickWait);
        QCOMPARE(h.services.boxes.back().kind, BoxKind::Information);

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
        QCOMPARE(read("ann", "ann's password").message, lw::Msg::BadPassword);
    }
};

QTEST_MAIN(HideShowTest)
#include "HideShowTest.moc"
