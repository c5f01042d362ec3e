// The main window's recipient list: it follows the key archive whoever changes it (the
// terminal program, the core, another copy), keeps the chosen recipient while it exists,
// tells look-alike keys apart and says how to get a key.
#include "WindowHarness.h"
#include "core/keys/KeyFingerprint.h"
#include "core/keys/KeyStore.h"
#include "core/keys/SealedText.h"
#include "gui/keys/KeyWindow.h"
#include "gui/keys/KeyWindowLink.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using lw::KeyRecord;
using lw::gui::test::WindowHarness;

namespace {

constexpr int kFollowWait = 5000;

// A ".pkey" file of someone else, sealed as the key files are.
std::string Pkey(const WindowHarness& h, const std::string& file, const KeyRecord& r)
{
    const std::string path = h.dir.File(file + ".pkey");
    lw::SealTextToFile(path, r.name + "\r\n" + r.email + "\r\n" + r.publicKey);
    return path;
}

// The terminal program over the window's key folder.
lw::test::CommandResult Cli(const WindowHarness& h, std::vector<std::string> args)
{
    std::vector<std::string> argv
        = { qEnvironmentVariable("LW_CLI").toStdString(), "--home", h.window->keyFolder().string() };
    argv.insert(argv.end(), args.begin(), args.end());
    return lw::test::RunCommand(argv);
}

QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

const KeyRecord kAnn { "Ann", "ann@example.org", "A1A1" };
const KeyRecord kBob { "Bob", "bob@example.org", "B2B2" };
const KeyRecord kCid { "Cid", "cid@example.org", "C3C3" };

} // namespace

class RecipientsTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheTerminalProgramWithoutAnActivation()
    {
        if (qEnvironmentVariable("LW_CLI").isEmpty())
            QSKIP("LW_CLI names no program");
        WindowHarness h(false);
        QComboBox* list = h.ui->recipientList;
        // The key folder does not exist yet: the terminal program creates it with the archive.
        QVERIFY(!std::filesystem::exists(h.window->keyFolder()));
        const auto added = Cli(h, { "keys", "add", Pkey(h, "ann", kAnn), Pkey(h, "bob", kBob) });
        QVERIFY2(added.exitCode == 0, added.err.c_str());
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 2, kFollowWait);
        QVERIFY(list->placeholderText().isEmpty());

        // Bob chosen; a key added before him and Ann deleted: Bob stays chosen wherever he is.
        list->setCurrentIndex(1);
        QVERIFY(Cli(h, { "keys", "add", Pkey(h, "cid", kCid) }).exitCode == 0);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 3, kFollowWait);
        QVERIFY(Cli(h, { "keys", "delete", "Ann" }).exitCode == 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            Items(list), QStringList({ "Bob - bob@example.org", "Cid - cid@example.org" }), kFollowWait);
        QCOMPARE(list->currentText(), QStringLiteral("Bob - bob@example.org"));

        // Deleted, the chosen recipient leaves nothing chosen; no other record takes its place.
        QVERIFY(Cli(h, { "keys", "delete", "Bob" }).exitCode == 0);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, kFollowWait);
        QCOMPARE(list->currentIndex(), -1);

        // The last key deleted removes the archive; a key added afterwards is followed again.
        QVERIFY(Cli(h, { "keys", "delete", "1" }).exitCode == 0);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 0, kFollowWait);
        QVERIFY(!list->placeholderText().isEmpty());
        QVERIFY(Cli(h, { "keys", "add", Pkey(h, "ann", kAnn) }).exitCode == 0);
        QTRY_COMPARE_WITH_TIMEOUT(Items(list), QStringList { "Ann - ann@example.org" }, kFollowWait);
    }

    void followsEveryReplacementOfTheArchive()
    {
        // Each change replaces "Keys.dat" by a rename: the watch moves to every new file.
        WindowHarness h(false);
        lw::TKeyStore store(h.window->keyFolder());
        const KeyRecord records[] = { kAnn, kBob, kCid };
        for (int i = 0; i < 3; ++i) {
            QVERIFY(store.AddPublicKeyFile(Pkey(h, "key", records[i])).ok());
            QTRY_COMPARE_WITH_TIMEOUT(h.ui->recipientList->count(), i + 1, kFollowWait);
        }
        for (int i = 2; i >= 0; --i) {
            QVERIFY(store.DeleteRecord(0).ok());
            QTRY_COMPARE_WITH_TIMEOUT(h.ui->recipientList->count(), i, kFollowWait);
        }
    }

    void anOpenKeyListFollowsToo()
    {
        WindowHarness h(false);
        lw::gui::KeyWindow* keys = lw::gui::JoinKeyWindow(*h.window);
        keys->showKeyList();
        auto* table = keys->findChild<QTableWidget*>(QStringLiteral("keyTable"));
        QVERIFY(lw::TKeyStore(h.window->keyFolder()).AddPublicKeyFile(Pkey(h, "ann", kAnn)).ok());
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 1, kFollowWait);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Ann"));
    }

    void lookAlikeKeysShowTheirFingerprints()
    {
        // Ann's old and new key under the same name and address, and another Ann elsewhere.
        WindowHarness h(false);
        const KeyRecord renewed { kAnn.name, kAnn.email, "A2A2" };
        const KeyRecord elsewhere { kAnn.name, "ann@example.net", "A3A3" };
        lw::TKeyStore store(h.window->keyFolder());
        for (const KeyRecord& r : { kAnn, kBob, renewed, elsewhere })
            QVERIFY(store.AddPublicKeyFile(Pkey(h, r.publicKey, r)).ok());
        h.window->refreshRecipients();
        const QString oldPrint = QString::fromStdString(lw::KeyFingerprint(kAnn.publicKey));
        const QString newPrint = QString::fromStdString(lw::KeyFingerprint(renewed.publicKey));
        QVERIFY(oldPrint != newPrint);
        QCOMPARE(Items(h.ui->recipientList),
            QStringList({ "Ann - ann@example.org (" + oldPrint + ")", "Bob - bob@example.org",
                "Ann - ann@example.org (" + newPrint + ")", "Ann - ann@example.net" }));
    }

    void emptyListPointsToAddOnly()
    {
        WindowHarness h(false);
        QCOMPARE(h.ui->recipientList->placeholderText(), QStringLiteral("No key yet: Tools > Keys > Add"));
        QVERIFY(!h.ui->recipientList->toolTip().contains(QStringLiteral("Create")));
        h.ui->frenchButton->click();
        QCOMPARE(h.ui->recipientList->placeholderText(), QStringLiteral("Aucune clef : Outils > Clefs > Ajouter"));
        QVERIFY(!h.ui->recipientList->toolTip().contains(QStringLiteral("Créer")));
    }
};

QTEST_MAIN(RecipientsTest)
#include "RecipientsTest.moc"
