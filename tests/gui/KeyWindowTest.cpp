// The key window on its own, over real key folders in temporary directories: the key list,
// the creation of the own key pair, the password prompt and the export, and the terminal
// program reading what the window wrote and the other way round.
#include "gui/keys/KeyWindow.h"

#include "FakeDesktopServices.h"
#include "core/base/Messages.h"
#include "core/crypto/TEllipticCurve.h"
#include "core/keys/KeyFingerprint.h"
#include "core/keys/KeyStore.h"
#include "core/keys/SealedText.h"
#include "gui/app/Captions.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace lw::gui;
using lw::Language;
using lw::Msg;
using lw::gui::test::FakeDesktopServices;
using lw::gui::test::Message;

namespace {

// Reads the whole file. A file that cannot be opened gives an empty array, so comparing two
// missing files counts as equal.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The terminal program, run over a key folder.
lw::test::CommandResult Cli(
    const std::filesystem::path& home, std::vector<std::string> args, std::string_view input = {})
{
    // The terminal program's path comes from LW_CLI, and --home points it at the given key folder.
    // For example, {"keys","add",file} runs LW_CLI --home folder keys add file. input is handed to
    // RunCommand; the tests use it with --password-file -.
    std::vector<std::string> argv = { qEnvironmentVariable("LW_CLI").toStdString(), "--home", home.string() };
    argv.insert(argv.end(), args.begin(), args.end());
    return lw::test::RunCommand(argv, input);
}

// A key window over its own key folder and scripted desktop services.
struct Keys {
    Keys()
    {
        // "Tongue" is set before the window is built. The window's language itself comes from the
        // language field through the callback, so tests switch captions by assigning that field.
        services.settings[QStringLiteral("Tongue")] = 1;
        // The callback captures this, so a Keys object must stay where it was built; moving it
        // would leave the window reading a dead field.
        window = std::make_unique<KeyWindow>(KeyWindowHost { services, folder(), [this] { return language; } });
    }

    // The keys subfolder is not created here. Tests that write the archive by hand create it
    // themselves.
    std::filesystem::path folder() const { return dir.Path() / "keys"; }
    // A new store over the same folder on each call, so each read sees what the window or the
    // terminal program wrote since the last one.
    lw::TKeyStore store() const { return lw::TKeyStore(folder()); }
    template <class T> T* find(const char* name) const { return window->findChild<T*>(QString::fromLatin1(name)); }
    QTableWidget* table() const { return find<QTableWidget>("keyTable"); }

    // Creates the own key pair through the create page; Enter in the password box presses
    // CREATE KEY.
    void create(const QString& name, const QString& email, const QString& password)
    {
        window->showCreateKey();
        find<QLineEdit>("nameEdit")->setText(name);
        find<QLineEdit>("emailEdit")->setText(email);
        find<QLineEdit>("passwordEdit")->setText(password);
        // Nothing here checks the outcome. Callers read the boxes the fake services recorded and
        // the files in the key folder.
        QTest::keyClick(find<QLineEdit>("passwordEdit"), Qt::Key_Return);
    }

    // A ".pkey" file of someone else, sealed as the key files are.
    QString pkey(const std::string& name, const std::string& email, const std::string& key) const
    {
        const std::string path = dir.File(name + ".pkey");
        // The name is sealed as given, with no ToCodePage step, and the lines are joined with CR
        // LF.
        lw::SealTextToFile(path, name + "\r\n" + email + "\r\n" + key);
        return QString::fromStdString(path);
    }

    // Members are destroyed in reverse order, so the window goes before the services and the
    // folder it refers to.
    lw::test::TempDir dir;
    FakeDesktopServices services;
    Language language = Language::English;
    std::unique_ptr<KeyWindow> window;
};

} // namespace

class KeyWindowTest : public QObject {
    Q_OBJECT
private slots:
    void pagesHaveTheirSizesAndBorders()
    {
        Keys keys;
        keys.window->showKeyList();
        QCOMPARE(keys.window->page(), KeyWindow::Page::KeyList);
        // Both pages share the fixed 457×337 size, and the window carries the Qt::Tool flag.
        QCOMPARE(keys.window->size(), QSize(457, 337));
        QVERIFY(keys.window->windowFlags().testFlag(Qt::Tool));
        QCOMPARE(keys.window->windowTitle(), QStringLiteral("Public keys"));
        QVERIFY(keys.find<QWidget>("listPage")->isVisible());

        keys.window->showCreateKey();
        QCOMPARE(keys.window->size(), QSize(457, 337));
        QCOMPARE(keys.window->windowTitle(), QStringLiteral("Create public/private keys"));
        QVERIFY(keys.find<QWidget>("createPage")->isVisible());
        QVERIFY(!keys.find<QWidget>("listPage")->isVisible());

        // Assigning the language alone is not checked. The French captions are checked after the
        // next show call.
        keys.language = Language::French;
        keys.window->showKeyList();
        QCOMPARE(keys.window->windowTitle(), QStringLiteral("Clefs publiques"));
        QCOMPARE(keys.table()->horizontalHeaderItem(0)->text(), QStringLiteral("Nom"));
        QCOMPARE(keys.table()->horizontalHeaderItem(2)->text(), QStringLiteral("Clef"));
        QCOMPARE(keys.find<QPushButton>("addButton")->text(), QStringLiteral("Ajouter"));
        QCOMPARE(keys.find<QPushButton>("deleteButton")->text(), QStringLiteral("Effacer"));
        keys.window->showCreateKey();
        QCOMPARE(keys.window->windowTitle(), QStringLiteral("Créer clefs publique/privée"));
        QCOMPARE(keys.find<QPushButton>("createButton")->text(), QStringLiteral("CREER CLEF"));
        QCOMPARE(keys.find<QGroupBox>("emailGroup")->title(), QStringLiteral("Adresse e-mail"));
        QCOMPARE(keys.find<QCheckBox>("maskPasswordBox")->text(), QStringLiteral("Cacher le mot de passe"));
        // The French caption of the mask box is checked at a width of 167 pixels.
        QCOMPARE(keys.find<QCheckBox>("maskPasswordBox")->width(), 167);
    }

    void passwordCaption_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("caps");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("caption");
        // The caption is Password or Mot de passe. " [MAJ]" follows when Caps Lock is on, then " ~
        // n/80 character" once the box holds text, with "characters" from 2. The count part stays
        // in English in the French row.
        QTest::newRow("empty") << "" << false << false << "Password";
        QTest::newRow("empty, Caps Lock") << "" << true << false << "Password [MAJ]";
        QTest::newRow("one") << "a" << false << false << "Password ~ 1/80 character";
        QTest::newRow("twelve, Caps Lock") << "abcdefghijkl" << true << false << "Password [MAJ] ~ 12/80 characters";
        QTest::newRow("twelve, French") << "abcdefghijkl" << false << true << "Mot de passe ~ 12/80 characters";
        QTest::newRow("French, Caps Lock") << "" << true << true << "Mot de passe [MAJ]";
        // The count is in characters: these three take 4 UTF-16 units and 9 UTF-8 bytes, yet the
        // caption says 3.
        QTest::newRow("characters, not bytes") << "é€😀" << false << false << "Password ~ 3/80 characters";
    }

    void passwordCaption()
    {
        QFETCH(QString, password);
        QFETCH(bool, caps);
        QFETCH(bool, french);
        QFETCH(QString, caption);
        Keys keys;
        keys.services.capsLock = caps;
        keys.language = french ? Language::French : Language::English;
        keys.window->showCreateKey();
        keys.find<QLineEdit>("passwordEdit")->setText(password);
        QCOMPARE(keys.find<QGroupBox>("passwordGroup")->title(), caption);
        // The Caps Lock marker follows the key at once, and the count stays.
        keys.services.capsLock = !caps;
        // refreshCapsLock reads the fake's capsLock again, so the marker flips without retyping,
        // while the count part stays as it was.
        keys.window->refreshCapsLock();
        QCOMPARE(keys.find<QGroupBox>("passwordGroup")->title().contains(QStringLiteral("[MAJ]")), !caps);
        QCOMPARE(keys.find<QGroupBox>("passwordGroup")->title().contains(QStringLiteral("~")), !password.isEmpty());
    }

    void createdPairIsTheTerminalProgramsToo()
    {
        Keys keys;
        // Password2 starts at 0 and the mask box is checked. Reading 1 after creation shows that
        // the box state is stored when the pair is made.
        keys.services.settings[QStringLiteral("Password2")] = 0;
        keys.find<QCheckBox>("maskPasswordBox")->setChecked(true);
        keys.create(QStringLiteral("Alice"), QStringLiteral("alice@example.org"), QStringLiteral("secret pass"));
        QCOMPARE(keys.services.Texts(), QStringList { Message(Msg::KeysCreated) });
        // Once the pair is made, the window hides.
        QVERIFY(!keys.window->isVisible());
        QVERIFY(keys.store().HasKeyPair());
        QCOMPARE(keys.services.settings[QStringLiteral("Name")].toString(), QStringLiteral("Alice"));
        QCOMPARE(keys.services.settings[QStringLiteral("E-mail")].toString(), QStringLiteral("alice@example.org"));
        QCOMPARE(keys.services.settings[QStringLiteral("Password2")].toInt(), 1);
        // No password is ever stored.
        for (const auto& [name, value] : keys.services.settings)
            QVERIFY(!value.toString().contains(QStringLiteral("secret")));

        // The terminal program hides for the exported key in another folder and shows with the
        // window's pair.
        lw::test::TempDir other;
        keys.services.saveAnswers.push_back(QString::fromStdString(other.File("Alice.pkey")));
        // exportPublicKey(nullptr) takes the first queued save answer as the target, here a file
        // in a second temporary folder.
        keys.window->exportPublicKey(nullptr);
        const auto added = Cli(other.Path(), { "keys", "add", other.File("Alice.pkey") });
        QVERIFY2(added.exitCode == 0, added.err.c_str());
        const std::string picture = lw::test::CopyFixture(other, "worked-example.jpg");
        const auto hidden = Cli(other.Path(), { "hide", picture, "--to", "Alice", "-m", "Meet at noon" });
        QVERIFY2(hidden.exitCode == 0, hidden.err.c_str());
        // Running show in the window's folder, with the password given as one line to "-", proves
        // the terminal program can open the private key the window wrote.
        const auto shown
            = Cli(keys.folder(), { "show", picture, "--private", "--password-file", "-" }, "secret pass\n");
        QVERIFY2(shown.exitCode == 0, shown.err.c_str());
        QCOMPARE(QString::fromStdString(shown.out), QStringLiteral("Meet at noon"));

        // The next showing fills in the last owner.
        keys.find<QLineEdit>("nameEdit")->clear();
        keys.window->showCreateKey();
        QCOMPARE(keys.find<QLineEdit>("nameEdit")->text(), QStringLiteral("Alice"));
    }

    void windowReadsWhatTheTerminalProgramWrote()
    {
        Keys keys;
        // The trailing newline ends the password line that --password-file - reads.
        const std::string password = "bobs password\n";
        const auto created = Cli(keys.folder(),
            { "keys", "create", "--name", "Bob", "--email", "bob@example.org", "--password-file", "-" }, password);
        QVERIFY2(created.exitCode == 0, created.err.c_str());
        const auto added
            = Cli(keys.folder(), { "keys", "add", keys.pkey("Carol", "carol@example.org", "C0FFEE").toStdString() });
        QVERIFY2(added.exitCode == 0, added.err.c_str());

        keys.window->showKeyList();
        // The own pair made by the terminal program is not a row; only the one added public key is
        // listed.
        QCOMPARE(keys.table()->rowCount(), 1);
        QCOMPARE(keys.table()->item(0, 0)->text(), QStringLiteral("Carol"));
        QCOMPARE(keys.table()->item(0, 2)->text(), QStringLiteral("C0FFEE"));

        keys.services.saveAnswers.push_back(QString::fromStdString(keys.dir.File("out.pkey")));
        keys.window->exportPublicKey(nullptr);
        // The proposed export name is the owner's name plus .pkey. The written file must equal the
        // terminal-written public key file byte for byte.
        QCOMPARE(keys.services.saveRequests.back().proposed, QStringLiteral("Bob.pkey"));
        QCOMPARE(Read(QString::fromStdString(keys.dir.File("out.pkey"))), Read(Q(keys.store().PublicKeyPath())));
    }

    // Names and addresses as other programs of the format store them: Windows-1252 bytes,
    // even those that would read as UTF-8, and the UTF-8 mark in front of anything else.
    void storedNamesShowAsTyped()
    {
        Keys keys;
        const struct {
            std::string name, email;
            QString shownName, shownEmail;
        } stored[] = {
            { "Gru\xDF\x85", "gr\xFC\xDF@x", QStringLiteral("Gruß…"), QStringLiteral("grüß@x") },
            { "\xD1\x80", "n@x", QStringLiteral("Ñ€"), QStringLiteral("n@x") },
            { "\xEF\xBB\xBF" "Αλέξης", "alexis@x", QStringLiteral("Αλέξης"), QStringLiteral("alexis@x") },
        };
        // Each record is added before the next overwrites the same file, so the archive ends with
        // three records in this order.
        for (const auto& r : stored) {
            const std::string file = keys.dir.File("friend.pkey");
            lw::SealTextToFile(file, r.name + "\r\n" + r.email + "\r\nC0FFEE");
            QVERIFY(keys.store().AddPublicKeyFile(file).ok());
        }
        keys.window->showKeyList();
        QCOMPARE(keys.table()->rowCount(), 3);
        // Both the name column and the address column are compared for every row.
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(keys.table()->item(row, 0)->text(), stored[row].shownName);
            QCOMPARE(keys.table()->item(row, 1)->text(), stored[row].shownEmail);
        }

        // A name typed in the window is stored by the same rule and proposed back as typed.
        keys.create(QStringLiteral("Ñ€ Αλέξης"), QStringLiteral("ñ@x"), QStringLiteral("secret pass"));
        QCOMPARE(keys.services.Texts(), QStringList { Message(Msg::KeysCreated) });
        // The stored bytes of the own public key file are checked directly. The list would show
        // them as typed whichever way they were stored.
        const auto pkey = lw::SplitLines(*lw::UnsealFile(keys.store().PublicKeyPath().string()));
        QVERIFY(pkey.at(0) == "\xEF\xBB\xBF" "Ñ€ Αλέξης");
        QVERIFY(pkey.at(1) == "\xF1@x");
        keys.services.saveAnswers.push_back(QString::fromStdString(keys.dir.File("out.pkey")));
        keys.window->exportPublicKey(nullptr);
        // The proposed file name comes back as typed, not as the stored bytes.
        QCOMPARE(keys.services.saveRequests.back().proposed, QStringLiteral("Ñ€ Αλέξης.pkey"));
    }

    void createKeyChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        // -1 marks an accepted row. Other values are Msg codes stored as int and turned back with
        // Msg(refusal).
        QTest::addColumn<int>("refusal"); // -1: accepted
        QTest::newRow("no name") << ""
                                 << "a@b"
                                 << "secret" << int(Msg::NameMissing);
        QTest::newRow("no e-mail") << "Ann"
                                   << ""
                                   << "secret" << int(Msg::EmailMissing);
        QTest::newRow("no @") << "Ann"
                              << "ann.example.org"
                              << "secret" << int(Msg::EmailInvalid);
        // Five versus six characters is the boundary: 12345 is refused and 123456 is accepted.
        // "a@" passes the address check because it holds an @.
        QTest::newRow("5 characters") << "Ann"
                                      << "a@"
                                      << "12345" << int(Msg::PasswordTooShort);
        QTest::newRow("6 characters, a@") << "Ann"
                                          << "a@"
                                          << "123456" << -1;
    }

    void createKeyChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, refusal);
        Keys keys;
        keys.create(name, email, password);
        const QLineEdit* passwordEdit = keys.find<QLineEdit>("passwordEdit");
        if (refusal < 0) {
            QCOMPARE(keys.services.Texts(), QStringList { Message(Msg::KeysCreated) });
            QVERIFY(keys.store().HasKeyPair());
            // The password does not stay on the page once the pair is made.
            QCOMPARE(passwordEdit->text(), QString());
            QCOMPARE(keys.find<QGroupBox>("passwordGroup")->title(), QStringLiteral("Password"));
            return;
        }
        // Refused, it stays to be corrected.
        QCOMPARE(passwordEdit->text(), password);
        // Exactly one error box, with the refusal's message, and the window stays open.
        QCOMPARE(keys.services.boxes.size(), size_t(1));
        QCOMPARE(keys.services.boxes[0].kind, FakeDesktopServices::BoxKind::Error);
        QCOMPARE(keys.services.boxes[0].text, Message(Msg(refusal)));
        QVERIFY(keys.window->isVisible());
        // A refusal writes no Personal Keys folder and stores no Name.
        QVERIFY(!std::filesystem::exists(keys.folder() / "Personal Keys"));
        QVERIFY(!keys.services.settings.count(QStringLiteral("Name")));
    }

    void replacingTheKeyPairAsksFirst()
    {
        Keys keys;
        keys.create(QStringLiteral("Ann"), QStringLiteral("ann@example.org"), QStringLiteral("password one"));
        const QString skey = Q(keys.store().SecretKeyPath());
        const QString pkey = Q(keys.store().PublicKeyPath());
        const QByteArray secret = Read(skey), pub = Read(pkey);
        // The modification time proves that answering No does not even rewrite identical bytes.
        const QDateTime stamp = QFileInfo(pkey).lastModified();
        keys.services.Forget();

        // No, the default, keeps both files to the byte.
        keys.create(QStringLiteral("Ann"), QStringLiteral("ann@example.org"), QStringLiteral("password two"));
        QCOMPARE(keys.services.boxes.size(), size_t(1));
        QCOMPARE(keys.services.boxes[0].kind, FakeDesktopServices::BoxKind::Confirm);
        QCOMPARE(keys.services.boxes[0].text, Text(Caption::ReplaceKeyPairConfirm, Language::English));
        QCOMPARE(Read(skey), secret);
        QCOMPARE(Read(pkey), pub);
        QCOMPARE(QFileInfo(pkey).lastModified(), stamp);
        QVERIFY(keys.window->isVisible());

        // A field that would be refused is told first, with no question.
        keys.services.Forget();
        // The too-short password is reported without the replace question being asked, so checks
        // run before the question.
        keys.create(QStringLiteral("Ann"), QStringLiteral("ann@example.org"), QStringLiteral("short"));
        QCOMPARE(keys.services.Texts(), QStringList { Message(Msg::PasswordTooShort) });
        QCOMPARE(Read(pkey), pub);

        // Yes replaces the pair as one, beside what an interrupted replacement left (a new
        // folder never swapped in) and keeping a file of the user's in the folder.
        const std::filesystem::path leftover = keys.folder() / ".Personal Keys.new";
        // A hidden .Personal Keys.new folder holding half a pair stands for an interrupted
        // replacement. A notes file stands for a file of the user's inside Personal Keys.
        std::filesystem::create_directories(leftover);
        lw::test::WriteFileBytes((leftover / "Key.skey").string(), "half of a pair");
        lw::test::WriteFileBytes(keys.dir.File("keys/Personal Keys/notes.txt"), "mine");
        keys.services.Forget();
        keys.language = Language::French;
        keys.services.confirmAnswers.push_back(true);
        keys.create(QStringLiteral("Ann"), QStringLiteral("ann@example.org"), QStringLiteral("password two"));
        QCOMPARE(keys.services.boxes[0].text, Text(Caption::ReplaceKeyPairConfirm, Language::French));
        QCOMPARE(keys.services.LastText(), Message(Msg::KeysCreated, Language::French));
        QVERIFY(Read(pkey) != pub);
        lw::TEllipticCurve curve;
        curve.SetIOMode(lw::TMode::Hex);
        // The curve is rebuilt from the store's pass phrase for "password two". Its public key
        // must equal the third line of the new public key file, so the new pair really comes from
        // the new password.
        curve.SetPassPhrase(*keys.store().PassPhrase("password two"));
        curve.MakeKey();
        QVERIFY(curve.KeyPublic() == lw::SplitLines(*lw::UnsealFile(pkey.toStdString())).at(2));
        // Only Keys.lock and Personal Keys remain: the leftover folder is gone and no other entry
        // is left beside them.
        QCOMPARE(QDir(Q(keys.folder())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { QStringLiteral("Keys.lock"), QStringLiteral("Personal Keys") }));
        QCOMPARE(Read(QString::fromStdString(keys.dir.File("keys/Personal Keys/notes.txt"))), QByteArray("mine"));
    }

    void listShowsEveryRecordAndDeleteKeepsTheOthers()
    {
        Keys keys;
        std::vector<lw::KeyRecord> records;
        for (int i = 0; i < 20; ++i) {
            const std::string name = "Person" + std::to_string(i);
            // i * 7919 gives each of the 20 records a different key text; row 3, for example, gets
            // KEY23757.
            records.push_back({ name, name + "@example.org", "KEY" + std::to_string(i * 7919) });
            QVERIFY(keys.store()
                        .AddPublicKeyFile(keys.pkey(name, records.back().email, records.back().publicKey).toStdString())
                        .ok());
        }
        keys.window->showKeyList();
        QCOMPARE(keys.table()->rowCount(), 20);
        // Every cell of all 20 rows matches the records in the order they were added.
        for (int row = 0; row < 20; ++row)
            for (int column = 0; column < 3; ++column) {
                const lw::KeyRecord& r = records[size_t(row)];
                const std::string& cell = column == 0 ? r.name : column == 1 ? r.email : r.publicKey;
                QCOMPARE(keys.table()->item(row, column)->text(), QString::fromStdString(cell));
            }

        // The spy counts keysChanged, so the test can check that a refused delete sends no signal.
        QSignalSpy changed(keys.window.get(), &KeyWindow::keysChanged);
        const QString archive = Q(keys.store().ArchivePath());
        const QByteArray before = Read(archive);
        keys.table()->selectRow(7);
        // No confirm answer is queued, so the delete is answered No. The question names the
        // selected record, and the archive bytes stay.
        keys.find<QPushButton>("deleteButton")->click(); // answered No
        QCOMPARE(keys.services.boxes.back().kind, FakeDesktopServices::BoxKind::Confirm);
        QCOMPARE(
            keys.services.boxes.back().text, QStringLiteral("Delete the public key of Person7 - Person7@example.org?"));
        QCOMPARE(Read(archive), before);
        QCOMPARE(changed.size(), 0);

        keys.services.confirmAnswers.push_back(true);
        keys.find<QPushButton>("deleteButton")->click();
        // The expected records are the same list with index 7 removed, compared with what the
        // store reads back.
        records.erase(records.begin() + 7);
        QCOMPARE(keys.store().ReadRecords(), records);
        QCOMPARE(keys.table()->rowCount(), 19);
        QCOMPARE(changed.size(), 1);
        // Both boxes are the two delete questions; a delete that succeeds adds no report.
        QCOMPARE(keys.services.boxes.size(), size_t(2)); // the two questions, no report
    }

    void lookAlikeKeysShowTheirFingerprints()
    {
        // Dan's old and new key under the same name and address: the address cell and the
        // delete question carry the fingerprint; other rows stay as they are.
        Keys keys;
        std::filesystem::create_directories(keys.folder());
        // The archive is written directly as sealed text: three records of three CR LF lines each.
        // The first and third share a name and address.
        lw::SealTextToFile(keys.store().ArchivePath().string(),
            "Dan\r\ndan@example.org\r\nD1D1\r\nEve\r\neve@example.org\r\nE1E1\r\nDan\r\ndan@example.org\r\nD2D2");
        keys.window->showKeyList();
        // KeyFingerprint computes the expected suffix from each key text. Only the rows that share
        // a name and address carry it.
        const auto print = [](const char* key) { return QString::fromStdString(lw::KeyFingerprint(key)); };
        QCOMPARE(keys.table()->item(0, 1)->text(), "dan@example.org (" + print("D1D1") + ")");
        QCOMPARE(keys.table()->item(1, 1)->text(), QStringLiteral("eve@example.org"));
        QCOMPARE(keys.table()->item(2, 1)->text(), "dan@example.org (" + print("D2D2") + ")");

        keys.table()->selectRow(2);
        keys.find<QPushButton>("deleteButton")->click(); // answered No
        // The delete question uses the same address with its fingerprint.
        QCOMPARE(keys.services.LastText(), "Delete the public key of Dan - dan@example.org (" + print("D2D2") + ")?");
    }

    void deleteTakesTheRecordShownNeverAnother()
    {
        // The terminal program deletes the first key behind the window's back; the row shown
        // second is still the one deleted.
        Keys keys;
        for (const char* name : { "Ann", "Bob", "Cid" })
            QVERIFY(keys.store().AddPublicKeyFile(keys.pkey(name, "x@y", std::string("K") + name).toStdString()).ok());
        keys.window->showKeyList();
        // Record 0 is deleted behind the window after the list was filled, so the table still
        // shows three rows. Row 1 shows the second key, while the archive's index 1 now holds the
        // third. Only the third key left afterwards proves the shown record was the one deleted.
        QVERIFY(keys.store().DeleteRecord(0).ok());
        keys.table()->selectRow(1);
        keys.services.confirmAnswers.push_back(true);
        keys.find<QPushButton>("deleteButton")->click();
        const auto left = keys.store().ReadRecords();
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(left[0].name, std::string("Cid"));

        // Nothing selected: nothing asked, nothing written.
        keys.table()->setCurrentCell(-1, -1);
        keys.services.Forget();
        keys.find<QPushButton>("deleteButton")->click();
        QVERIFY(keys.services.boxes.empty());
    }

    void addingTheSameKeyTwiceAndDeletingTheOnlyKey()
    {
        Keys keys;
        QSignalSpy changed(keys.window.get(), &KeyWindow::keysChanged);
        const QString file = keys.pkey("Dan", "dan@example.org", "ABCDEF");
        keys.window->showKeyList();
        // Both open answers are the same file, so the second add meets a key already in the
        // archive.
        keys.services.openAnswers = { file, file };
        keys.find<QPushButton>("addButton")->click();
        // The archive bytes are taken after the first add, so the refused second add must leave
        // them exactly.
        const QByteArray archived = Read(Q(keys.store().ArchivePath()));
        keys.find<QPushButton>("addButton")->click();
        // The open dialog's filter is a caption and a pattern separated by |.
        QCOMPARE(keys.services.openFilters.back(), QStringLiteral("Public Key File|*.pkey"));
        QCOMPARE(keys.services.Texts(), (QStringList { Message(Msg::KeyArchived), Message(Msg::KeyAlreadyEntered) }));
        QCOMPARE(keys.services.boxes[1].kind, FakeDesktopServices::BoxKind::Error);
        QCOMPARE(Read(Q(keys.store().ArchivePath())), archived);
        QCOMPARE(keys.table()->rowCount(), 1);
        // keysChanged fired once, for the first add only; the refused duplicate sends nothing.
        QCOMPARE(changed.size(), 1);

        keys.table()->selectRow(0);
        keys.services.confirmAnswers.push_back(true);
        keys.find<QPushButton>("deleteButton")->click();
        // Deleting the last record removes the archive file itself rather than leaving an empty
        // one.
        QVERIFY(!std::filesystem::exists(keys.store().ArchivePath()));
        QCOMPARE(keys.table()->rowCount(), 0);
    }

    // A file that is no public key is named so, and an archive that cannot be read lists as
    // empty but is never written over; both in the window's language.
    void refusedAddsLeaveTheArchiveAsItIs()
    {
        Keys keys;
        QVERIFY(keys.store().AddPublicKeyFile(keys.pkey("Ann", "x@y", "KA").toStdString()).ok());
        const QString archive = Q(keys.store().ArchivePath());
        const QString junk = QString::fromStdString(keys.dir.File("junk.pkey"));
        // These bytes are not a sealed key file, so the add is refused as no public key.
        lw::test::WriteFileBytes(junk.toStdString(), "3F3F not a key");
        const QString bob = keys.pkey("Bob", "bob@x", "KB");
        keys.window->showKeyList();
        QSignalSpy changed(keys.window.get(), &KeyWindow::keysChanged);

        QByteArray damaged = Read(archive);
        const QByteArray before = damaged;
        // The refusal is checked in both languages, and each time the archive must keep its
        // earlier bytes.
        for (const Language language : { Language::English, Language::French }) {
            keys.language = language;
            keys.services.Forget();
            keys.services.openAnswers = { junk };
            keys.find<QPushButton>("addButton")->click();
            QCOMPARE(keys.services.Texts(), QStringList { Message(Msg::NotPublicKeyFile, language) });
            QCOMPARE(keys.services.boxes[0].kind, FakeDesktopServices::BoxKind::Error);
            QCOMPARE(Read(archive), before);
        }

        // The middle byte of the sealed archive is overwritten with 'G', so the archive no longer
        // reads.
        damaged[damaged.size() / 2] = 'G';
        lw::test::WriteFileBytes(archive.toStdString(), damaged.toStdString());
        QEvent activate(QEvent::WindowActivate);
        // The activation event makes the window read the archive again; an unreadable one lists no
        // rows.
        QApplication::sendEvent(keys.window.get(), &activate);
        QCOMPARE(keys.table()->rowCount(), 0);
        for (const Language language : { Language::English, Language::French }) {
            keys.language = language;
            keys.services.Forget();
            keys.services.openAnswers = { bob };
            // Adding a valid key to an unreadable archive is refused with KeyListUnreadable, and
            // the damaged bytes are left as they are.
            keys.find<QPushButton>("addButton")->click();
            QCOMPARE(keys.services.Texts(), QStringList { Message(Msg::KeyListUnreadable, language) });
            QCOMPARE(keys.services.boxes[0].kind, FakeDesktopServices::BoxKind::Error);
            QCOMPARE(Read(archive), damaged);
        }
        // No refusal in either loop sent keysChanged.
        QCOMPARE(changed.size(), 0);
    }

    void listFollowsTheArchiveWhenActivated()
    {
        Keys keys;
        keys.window->showKeyList();
        QCOMPARE(keys.table()->rowCount(), 0);
        // Another copy of the program, or the terminal program, adds a key meanwhile.
        QVERIFY(keys.store().AddPublicKeyFile(keys.pkey("Eve", "eve@example.org", "EEEE").toStdString()).ok());
        // Sending WindowActivate straight to the window triggers the reread without a real focus
        // change.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(keys.window.get(), &activate);
        QCOMPARE(keys.table()->rowCount(), 1);
        QCOMPARE(keys.table()->item(0, 0)->text(), QStringLiteral("Eve"));
        // The key text is also the cell's tooltip, and selection takes whole rows.
        QCOMPARE(keys.table()->item(0, 2)->toolTip(), QStringLiteral("EEEE"));
        QCOMPARE(keys.table()->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    void promptGivesThePasswordOnEnterOrOk()
    {
        Keys keys;
        // Password3 at 1 makes the mask box start checked, so the box is masked.
        keys.services.settings[QStringLiteral("Password3")] = 1;
        // The check is queued before askPassword and runs inside its modal loop, while the prompt
        // is shown.
        QTimer::singleShot(0, [&] {
            // The prompt is 217×57, frameless and modal.
            QCOMPARE(keys.window->size(), QSize(217, 57));
            QVERIFY(keys.window->windowFlags().testFlag(Qt::FramelessWindowHint));
            QVERIFY(keys.window->isModal());
            QVERIFY(keys.find<QCheckBox>("maskPromptBox")->isChecked());
            QCOMPARE(keys.find<QLineEdit>("promptEdit")->echoMode(), QLineEdit::Password);
            QCOMPARE(keys.find<QLabel>("promptLabel")->text(), QStringLiteral("Enter your password:"));
            QTest::keyClicks(keys.find<QLineEdit>("promptEdit"), QStringLiteral("p"));
            keys.find<QLineEdit>("promptEdit")->insert(QStringLiteral("ä"));
            QTest::keyClicks(keys.find<QLineEdit>("promptEdit"), QStringLiteral("ssword"));
            QTest::keyClick(keys.find<QLineEdit>("promptEdit"), Qt::Key_Return);
        });
        // The password comes back as a std::string and is compared with a UTF-8 literal. The ä
        // typed through insert must arrive in its place in the word.
        QCOMPARE(keys.window->askPassword(), std::optional<std::string>("pässword"));
        QVERIFY(!keys.window->isVisible());

        // Unchecking the box unmasks and is stored at once; OK confirms like Enter.
        QTimer::singleShot(0, [&] {
            // Each askPassword starts with an empty box; the first password is not kept.
            QVERIFY(keys.find<QLineEdit>("promptEdit")->text().isEmpty());
            keys.find<QCheckBox>("maskPromptBox")->click();
            QCOMPARE(keys.find<QLineEdit>("promptEdit")->echoMode(), QLineEdit::Normal);
            keys.find<QLineEdit>("promptEdit")->setText(QStringLiteral("second"));
            keys.find<QPushButton>("okButton")->click();
        });
        QCOMPARE(keys.window->askPassword(), std::optional<std::string>("second"));
        // Unchecking the mask box stored 0 under Password3 during the prompt.
        QCOMPARE(keys.services.settings[QStringLiteral("Password3")].toInt(), 0);
    }

    void promptClosedAnyOtherWayGivesNothing()
    {
        Keys keys;
        keys.services.capsLock = true;
        // The list is shown first so the test can check that the key list comes back after the
        // prompt.
        keys.window->showKeyList(); // open beside the main window when SHOW asks
        QTimer::singleShot(0, [&] {
            // With Caps Lock on, the prompt label carries the [MAJ] marker.
            QCOMPARE(keys.find<QLabel>("promptLabel")->text(), QStringLiteral("Enter your password: [MAJ]"));
            keys.find<QLineEdit>("promptEdit")->setText(QStringLiteral("typed"));
            QTest::keyClick(keys.find<QLineEdit>("promptEdit"), Qt::Key_Escape);
        });
        // Escape gives nullopt even with text typed in the box.
        QCOMPARE(keys.window->askPassword(), std::nullopt);
        // Closing the window while the prompt is up also gives nullopt.
        QTimer::singleShot(0, [&] { keys.window->close(); });
        QCOMPARE(keys.window->askPassword(), std::nullopt);
        // The key list comes back as it was.
        QVERIFY(keys.window->isVisible());
        QCOMPARE(keys.window->page(), KeyWindow::Page::KeyList);
        // After the prompt, the window is again the key list at its own 457×337 size.
        QCOMPARE(keys.window->size(), QSize(457, 337));
    }

    void exportKeepsBytesAndTime_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // A chosen name ending in .pkey, in any letter case, is written as is. Any other name gets
        // .pkey added; for example, Alice.key becomes Alice.key.pkey.
        QTest::newRow("pkey") << "Alice.pkey"
                              << "Alice.pkey";
        QTest::newRow("upper case") << "Alice.PKEY"
                                    << "Alice.PKEY";
        QTest::newRow("other extension") << "Alice.key"
                                         << "Alice.key.pkey";
        QTest::newRow("txt") << "Alice.txt"
                             << "Alice.txt.pkey";
    }

    void exportKeepsBytesAndTime()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        Keys keys;
        keys.create(QStringLiteral("Alice"), QStringLiteral("alice@example.org"), QStringLiteral("secret pass"));
        const QString source = Q(keys.store().PublicKeyPath());
        // A fixed modification time is set on the source, so the copy's time can be compared with
        // a known value.
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1400000000);
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The inner scope closes the source before the export reads it.
            QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        keys.services.Forget();
        const QString folder = Q(keys.dir.Path()) + u'/';
        keys.services.saveAnswers.push_back(folder + chosen);
        keys.window->exportPublicKey(nullptr);
        // The save dialog is asked with the owner's name plus .pkey, the default suffix pkey and
        // the Public Key File filter.
        const auto& asked = keys.services.saveRequests.back();
        QCOMPARE(asked.proposed, QStringLiteral("Alice.pkey"));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("pkey"));
        QCOMPARE(asked.filter, QStringLiteral("Public Key File|*.pkey"));
        QCOMPARE(keys.services.Texts(), QStringList { Message(Msg::KeyExported) });
        QCOMPARE(Read(folder + written), Read(source));
        // The copy keeps both the bytes and the modification time of the source.
        QCOMPARE(QFileInfo(folder + written).lastModified(), stamp);
    }

    void exportRefusals()
    {
        Keys keys;
        keys.language = Language::French;
        // With no pair yet, the export reports NoKeyCreated in the window's language and opens no
        // save dialog.
        keys.window->exportPublicKey(nullptr);
        QCOMPARE(keys.services.Texts(), QStringList { Message(Msg::NoKeyCreated, Language::French) });
        QVERIFY(keys.services.saveRequests.empty());

        keys.language = Language::English;
        keys.create(QStringLiteral("Alice"), QStringLiteral("alice@example.org"), QStringLiteral("secret pass"));
        const QString source = Q(keys.store().PublicKeyPath());
        const QByteArray bytes = Read(source);

        // The public key file itself: it stays as it is.
        keys.services.Forget();
        // Choosing the source file itself leaves its bytes untouched, and the export still reports
        // success.
        keys.services.saveAnswers.push_back(source);
        keys.window->exportPublicKey(nullptr);
        QCOMPARE(Read(source), bytes);
        QCOMPARE(keys.services.Texts(), QStringList { Message(Msg::KeyExported) });

        // A name that gains ".pkey" is asked about when that file exists; No leaves it.
        const QString taken = QString::fromStdString(keys.dir.File("Alice.key.pkey"));
        // Alice.key.pkey is filled with unrelated bytes. Choosing Alice.key then lands on an
        // existing file, and the replace question is asked; unanswered, it means No.
        QFile::copy(QStringLiteral(LW_FIXTURE_DIR "/worked-example.jpg"), taken);
        const QByteArray other = Read(taken);
        keys.services.Forget();
        keys.services.saveAnswers.push_back(QString::fromStdString(keys.dir.File("Alice.key")));
        keys.window->exportPublicKey(nullptr);
        QCOMPARE(keys.services.boxes.size(), size_t(1));
        QCOMPARE(keys.services.boxes[0].kind, FakeDesktopServices::BoxKind::Confirm);
        QCOMPARE(Read(taken), other);

        // A FIFO or a folder is refused before it is opened: no reader would ever come.
        const QString fifo = QString::fromStdString(keys.dir.File("pipe.pkey"));
        // A FIFO with mode 0600 and a folder, both with a .pkey name.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString folder = QString::fromStdString(keys.dir.File("folder.pkey"));
        QVERIFY(QDir().mkdir(folder));
        // Both targets are refused with the ordinary-file message, with the chosen path on its own
        // line.
        for (const QString& target : { fifo, folder }) {
            keys.services.Forget();
            keys.services.saveAnswers.push_back(target);
            keys.window->exportPublicKey(nullptr);
            QCOMPARE(keys.services.Texts(),
                QStringList { QStringLiteral("Only an ordinary file can be used here:\n") + target });
        }

        // Cancelled: nothing written, nothing said.
        keys.services.Forget();
        // No save answer is queued, so the dialog counts as cancelled: no box is shown.
        keys.window->exportPublicKey(nullptr);
        QVERIFY(keys.services.boxes.empty());

        // The public key file is gone.
        QVERIFY(QFile::remove(source));
        keys.services.saveAnswers.push_back(QString::fromStdString(keys.dir.File("gone.pkey")));
        // With the source removed, the export reports SourceAbsent and writes no target file.
        keys.window->exportPublicKey(nullptr);
        QCOMPARE(keys.services.Texts(), QStringList { Message(Msg::SourceAbsent) });
        QVERIFY(!QFile::exists(QString::fromStdString(keys.dir.File("gone.pkey"))));
    }

    // The export replaces a file only with a complete copy: a write that fails (here the file
    // size limit, as a full disk would) leaves the file that was there and nothing beside it.
    void exportThatFailsLeavesTheFileThatWasThere()
    {
        Keys keys;
        keys.create(QStringLiteral("Alice"), QStringLiteral("alice@example.org"), QStringLiteral("secret pass"));
        const QString target = QString::fromStdString(keys.dir.File("out/Alice.pkey"));
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        lw::test::WriteFileBytes(target.toStdString(), "a file worth keeping");
        // The source must be longer than 64 bytes, so the 64-byte limit below cuts the copy short.
        QVERIFY(Read(Q(keys.store().PublicKeyPath())).size() > 64);

        keys.services.Forget();
        keys.services.saveAnswers.push_back(target);
        rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, writing past the limit fails with an error instead of ending the
        // test process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 64;
        // The limit applies to the whole test process, so it is restored right after the one
        // export.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        keys.window->exportPublicKey(nullptr);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(keys.services.boxes.size(), size_t(1));
        QCOMPARE(keys.services.boxes[0].kind, FakeDesktopServices::BoxKind::Error);
        QVERIFY(keys.services.LastText().startsWith(Message(Msg::Failed)));
        QCOMPARE(Read(target), QByteArray("a file worth keeping"));
        // Only Alice.pkey, with its old bytes, remains in the folder: no partial copy is left
        // beside it.
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("Alice.pkey") });
    }

    void publicKeyFileNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isKey");
        // The rows show the rule: the text's last path part must end in .pkey, in any letter case.
        // Surrounding quotes or a folder named .pkey do not count.
        QTest::newRow("pkey") << "/home/ann/Bob.pkey" << true;
        QTest::newRow("upper case") << "/home/ann/Bob.PKEY" << true;
        QTest::newRow("spaces") << "/home/ann/my keys/Bob Smith.pKey" << true;
        QTest::newRow("quoted") << "\"/home/ann/Bob.pkey\"" << false;
        QTest::newRow("other") << "/home/ann/Bob.jpg" << false;
        QTest::newRow("folder named .pkey") << "/home/ann/x.pkey/Bob" << false;
        QTest::newRow("none") << "Bob" << false;
    }

    void publicKeyFileNames()
    {
        QFETCH(QString, text);
        QFETCH(bool, isKey);
        QCOMPARE(KeyWindow::isPublicKeyFile(text), isKey);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(KeyWindowTest)
#include "KeyWindowTest.moc"
