// The import of a ".pkey" file named on the command line, as the desktop starts the program
// for an opened key file: in process over scripted services, and as a real second process.
#include "gui/keys/StartupImport.h"

#include "FakeDesktopServices.h"
#include "ProgramProcess.h"
#include "core/base/Messages.h"
#include "core/keys/KeyStore.h"
#include "core/keys/SealedText.h"
#include "gui/desktop/TVrRunOnce.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <sys/stat.h>

using lw::Language;
using lw::Msg;
using lw::gui::test::FakeDesktopServices;
using lw::gui::test::Message;

namespace {

// Reads a whole file into bytes, or returns an empty array when the file cannot be opened.
// Comparing archive snapshots therefore still works when Keys.dat was never created.
QByteArray Read(const std::filesystem::path& path)
{
    QFile f(QString::fromStdString(path.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test imports into a home folder of its own, made from a TempDir. They all share the one
// sealed key file that initTestCase writes into dir_.
class StartupImportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The key file sits in the suite's folder, not in any test's home, so each home starts
        // with no archive and the first import there is always a new key.
        pkey_ = QString::fromStdString(dir_.File("Bob Smith.pkey"));
        // Seals three CRLF-separated lines: the name, the address, and the public key that the
        // tests later find in the stored record.
        lw::SealTextToFile(pkey_.toStdString(), "Bob Smith\r\nbob@example.org\r\n0123456789ABCDEF");
    }

    void importTellsAndEndsInTheStoredLanguage()
    {
        lw::test::TempDir home;
        FakeDesktopServices services;
        // With Tongue set to 2, messages are expected in French, as the comparison two lines down
        // shows.
        services.settings[QStringLiteral("Tongue")] = 2;
        QCOMPARE(lw::gui::RunStartupImport(services, home.Path(), pkey_), 0);
        QCOMPARE(services.Texts(), QStringList { Message(Msg::KeyArchived, Language::French) });
        QCOMPARE(services.boxes[0].kind, FakeDesktopServices::BoxKind::Information);
        const auto records = lw::TKeyStore(home.Path()).ReadRecords();
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].publicKey, std::string("0123456789ABCDEF"));

        // Clears the recorded boxes so that Texts() and boxes[0] describe only the next run.
        services.Forget();
        // Once the setting is gone, the message is compared with Message() without a language,
        // which is the default.
        services.settings.erase(QStringLiteral("Tongue"));
        // The same key a second time is a duplicate. It ends with 1 and an Error box instead of
        // adding a second record.
        QCOMPARE(lw::gui::RunStartupImport(services, home.Path(), pkey_), 1);
        QCOMPARE(services.Texts(), QStringList { Message(Msg::KeyAlreadyEntered) });
        QCOMPARE(services.boxes[0].kind, FakeDesktopServices::BoxKind::Error);

        // A file that cannot be read is told with its reason, and the archive stays.
        services.Forget();
        // A snapshot of the archive, so every failed import below can be shown to leave it byte
        // for byte.
        const QByteArray archive = Read(home.Path() / "Keys.dat");
        QCOMPARE(lw::gui::RunStartupImport(services, home.Path(), QString::fromStdString(home.File("none.pkey"))), 1);
        QVERIFY(services.LastText().startsWith(Message(Msg::Failed)));
        QVERIFY(services.LastText().contains(QStringLiteral("none.pkey")));
        QCOMPARE(Read(home.Path() / "Keys.dat"), archive);

        // A pipe or a huge file named like a key file is refused before it is read.
        const std::string fifo = home.File("pipe.pkey");
        // Opening a FIFO for reading blocks until some process writes to it. Since nothing writes
        // here, this run returning at all shows the import checks the file's kind first.
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string huge = home.File("huge.pkey");
        // 1 << 20 gives a 1,048,576-byte file of 'A'. Only the Failed message is required, not any
        // particular size limit.
        lw::test::WriteFileBytes(huge, std::string(1 << 20, 'A'));
        for (const std::string& path : { fifo, huge }) {
            services.Forget();
            QCOMPARE(lw::gui::RunStartupImport(services, home.Path(), QString::fromStdString(path)), 1);
            // When the prefix does not match, the actual text is printed.
            QVERIFY2(services.LastText().startsWith(Message(Msg::Failed)), qPrintable(services.LastText()));
            QCOMPARE(Read(home.Path() / "Keys.dat"), archive);
        }
    }

    // An empty or garbage file is no public key; an archive that cannot be read is never
    // written over. Both end the program with 1, told in the stored language.
    void refusalsAreToldAndChangeNothing()
    {
        lw::test::TempDir home;
        FakeDesktopServices services;
        services.settings[QStringLiteral("Tongue")] = 2;
        // A first, successful import creates Keys.dat. It provides both the snapshot and the bytes
        // that get damaged further down.
        QCOMPARE(lw::gui::RunStartupImport(services, home.Path(), pkey_), 0);
        const QByteArray archive = Read(home.Path() / "Keys.dat");
        // Zero bytes: the empty case is refused the same way as the garbage case.
        lw::test::WriteFileBytes(home.File("empty.pkey"), "");
        lw::test::WriteFileBytes(home.File("garbage.pkey"), "not a key at all");
        for (const char* file : { "empty.pkey", "garbage.pkey" }) {
            services.Forget();
            QCOMPARE(lw::gui::RunStartupImport(services, home.Path(), QString::fromStdString(home.File(file))), 1);
            QCOMPARE(services.Texts(), QStringList { Message(Msg::NotPublicKeyFile, Language::French) });
            QCOMPARE(services.boxes[0].kind, FakeDesktopServices::BoxKind::Error);
        }
        QCOMPARE(Read(home.Path() / "Keys.dat"), archive);

        QByteArray damaged = archive;
        // Overwrites the middle byte with 'x'; for a 200-byte archive that is index 100. This is
        // enough for the archive to be reported as unreadable.
        damaged[damaged.size() / 2] = 'x';
        lw::test::WriteFileBytes((home.Path() / "Keys.dat").string(), damaged.toStdString());
        const QString other = QString::fromStdString(home.File("Other.pkey"));
        // A different key, so the refusal below comes from the damaged archive and not from a
        // duplicate.
        lw::SealTextToFile(other.toStdString(), "Other\r\nother@example.org\r\nFEDCBA");
        services.Forget();
        QCOMPARE(lw::gui::RunStartupImport(services, home.Path(), other), 1);
        QCOMPARE(services.Texts(), QStringList { Message(Msg::KeyListUnreadable, Language::French) });
        // The archive still holds the damaged bytes: the import neither rewrote nor repaired it.
        QCOMPARE(Read(home.Path() / "Keys.dat"), damaged);
    }

    // --help answers without a display: a program that tried to open its window here would
    // fail instead of exiting 0. The text follows the stored language.
    void helpIsPrintedWithoutAWindow()
    {
        if (qEnvironmentVariable("LW_PROGRAM").isEmpty())
            QSKIP("LW_PROGRAM names no program");
        lw::test::TempDir root;
        const QString r = QString::fromStdString(root.Path().string());
        // The settings folder under the root that becomes XDG_CONFIG_HOME, where the program reads
        // its stored language.
        const QString folder = r + QStringLiteral("/Lanternwick_QUERNSTONE");
        QVERIFY(QDir().mkpath(folder));
        struct Case {
            int tongue;
            QStringList said;
        };
        const Case cases[] = {
            { 1,
                { QStringLiteral("Usage: lanternwick [FILE.pkey]"), QStringLiteral("adds the public key"),
                    QStringLiteral("--version"), QStringLiteral("--help-path") } },
            { 2,
                { QStringLiteral("Usage : lanternwick [FICHIER.pkey]"), QStringLiteral("ajoute la clef publique"),
                    QStringLiteral("--version"), QStringLiteral("--help-path") } },
        };
        for (const Case& c : cases) {
            QFile conf(folder + QStringLiteral("/Lanternwick_QUERNSTONE.conf"));
            // Truncate lets the second case's Tongue replace the first one's file completely.
            QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
            conf.write(QStringLiteral("[General]\nTongue=%1\n").arg(c.tongue).toUtf8());
            conf.close();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Without these variables, a program that tried to open a display would fail. Removing
            // QT_QPA_PLATFORM also keeps an inherited offscreen platform from hiding that failure.
            for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
                env.remove(QString::fromLatin1(name));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), r);
            QProcess program;
            program.setProcessEnvironment(env);
            program.start(qEnvironmentVariable("LW_PROGRAM"), { QStringLiteral("--help") });
            QVERIFY(program.waitForFinished(30000));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
            const QString out = QString::fromUtf8(program.readAllStandardOutput());
            for (const QString& piece : c.said)
                QVERIFY2(out.contains(piece), qPrintable(piece + QStringLiteral(" not in: ") + out));
            // Help goes only to standard output; any text at all on the error stream fails the
            // case.
            QCOMPARE(program.readAllStandardError(), QByteArray());
        }
    }

    void realProgramImportsAlsoBesideARunningCopy()
    {
        if (qEnvironmentVariable("LW_PROGRAM").isEmpty())
            QSKIP("LW_PROGRAM names no program");
        lw::test::TempDir root;
        // This test process plays the copy already running.
        qputenv("TMPDIR", root.Path().c_str());
        qputenv("XDG_RUNTIME_DIR", root.Path().c_str());
        lw::gui::TVrRunOnce running(QStringLiteral("Lanternwick"));
        running.Loaded();
        // From here on, this process holds the guard, so the program started next meets a running
        // copy.
        QVERIFY(!running.OtherCopyRunning());

        const std::filesystem::path keys = root.Path() / "keys";
        // The line the program prints: its name, the key file's path, then the message.
        const QString told = QStringLiteral("lanternwick: ") + pkey_ + QStringLiteral(": ");
        // The last argument is the same stored-language value 2 used above, hence the French
        // message.
        QCOMPARE(lw::gui::test::ImportInSecondProgram(pkey_, root.Path(), keys, 2),
            told + Message(Msg::KeyArchived, Language::French));
        const auto records = lw::TKeyStore(keys).ReadRecords();
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].name, std::string("Bob Smith"));
        const QByteArray archive = Read(keys / "Keys.dat");

        // A second import of the same key is refused as already entered, and the archive keeps its
        // bytes.
        QCOMPARE(lw::gui::test::ImportInSecondProgram(pkey_, root.Path(), keys, 2),
            told + Message(Msg::KeyAlreadyEntered, Language::French));
        QCOMPARE(Read(keys / "Keys.dat"), archive);
    }

private:
    lw::test::TempDir dir_;
    QString pkey_;
};

QTEST_MAIN(StartupImportTest)
#include "StartupImportTest.moc"
