// The import of a ".pkey" file named on the command line, as the desktop starts the program
// for an opened key file: in process over scripted services, and as a real second process.
#include "gui/keys/StartupImport.h"

#include "FakeDesktopServices.h"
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

using lw::Language;
using lw::Msg;
using lw::gui::test::FakeDesktopServices;

namespace {

QString Message(Msg id, Language language = Language::English)
{
    return QString::fromUtf8(lw::Text(id, language));
}

QByteArray Read(const std::filesystem::path& path)
{
    QFile f(QString::fromStdString(path.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class StartupImportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        pkey_ = QString::fromStdString(dir_.File("Bob Smith.pkey"));
        lw::SealTextToFile(pkey_.toStdString(), "Bob Smith\r\nbob@example.org\r\n0123456789ABCDEF");
    }

    void importTellsAndEndsInTheStoredLanguage()
    {
        lw::test::TempDir home;
        FakeDesktopServices services;
        services.settings[QStringLiteral("Tongue")] = 2;
        QCOMPARE(lw::gui::RunStartupImport(services, home.Path(), pkey_), 0);
        QCOMPARE(services.Texts(), QStringList { Message(Msg::KeyArchived, Language::French) });
        QCOMPARE(services.boxes[0].kind, FakeDesktopServices::BoxKind::Information);
        const auto records = lw::TKeyStore(home.Path()).ReadRecords();
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].publicKey, std::string("0123456789ABCDEF"));

        services.Forget();
        services.settings.erase(QStringLiteral("Tongue"));
        QCOMPARE(lw::gui::RunStartupImport(services, home.Path(), pkey_), 1);
        QCOMPARE(services.Texts(), QStringList { Message(Msg::KeyAlreadyEntered) });
        QCOMPARE(services.boxes[0].kind, FakeDesktopServices::BoxKind::Error);

        // A file that cannot be read is told with its reason, and the archive stays.
        services.Forget();
        const QByteArray archive = Read(home.Path() / "Keys.dat");
        QCOMPARE(lw::gui::RunStartupImport(services, home.Path(), QString::fromStdString(home.File("none.pkey"))), 1);
        QVERIFY(services.LastText().startsWith(Message(Msg::Failed)));
        QVERIFY(services.LastText().contains(QStringLiteral("none.pkey")));
        QCOMPARE(Read(home.Path() / "Keys.dat"), archive);
    }

    void realProgramImportsAlsoBesideARunningCopy()
    {
        const QString program = qEnvironmentVariable("LW_PROGRAM");
        if (program.isEmpty())
            QSKIP("LW_PROGRAM names no program");
        lw::test::TempDir root;
        const QString r = QString::fromStdString(root.Path().string());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), r);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), r + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), r + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), r);
        env.insert(QStringLiteral("LANTERNWICK_HOME"), r + QStringLiteral("/keys"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QDir().mkpath(r + QStringLiteral("/config/Lanternwick_QUERNSTONE"));
        {
            QFile conf(r + QStringLiteral("/config/Lanternwick_QUERNSTONE/Lanternwick_QUERNSTONE.conf"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("[General]\nTongue=2\n");
        }
        // This test process plays the copy already running.
        qputenv("TMPDIR", r.toUtf8());
        lw::gui::TVrRunOnce running(QStringLiteral("Lanternwick"));
        QVERIFY(!running.OtherCopyRunning());

        // The program tells the outcome on standard error before its box waits for an OK
        // that no one gives here; the test ends it there.
        auto import = [&] {
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(program, { pkey_ });
            if (!second.waitForStarted())
                return QString();
            QString said;
            auto told = [&said] {
                for (const QString& line : said.split(u'\n'))
                    if (line.startsWith(QStringLiteral("lanternwick: ")) && said.contains(line + u'\n'))
                        return line;
                return QString();
            };
            for (int i = 0; i < 600 && told().isEmpty() && second.state() == QProcess::Running; ++i) {
                second.waitForReadyRead(100);
                said += QString::fromUtf8(second.readAllStandardError());
            }
            second.kill();
            second.waitForFinished(10000);
            said += QString::fromUtf8(second.readAllStandardError());
            return told();
        };
        const std::filesystem::path keys = root.Path() / "keys";
        QCOMPARE(import(),
            QStringLiteral("lanternwick: ") + pkey_ + QStringLiteral(": ")
                + Message(Msg::KeyArchived, Language::French));
        const auto records = lw::TKeyStore(keys).ReadRecords();
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].name, std::string("Bob Smith"));
        const QByteArray archive = Read(keys / "Keys.dat");

        QCOMPARE(import(),
            QStringLiteral("lanternwick: ") + pkey_ + QStringLiteral(": ")
                + Message(Msg::KeyAlreadyEntered, Language::French));
        QCOMPARE(Read(keys / "Keys.dat"), archive);
    }

private:
    lw::test::TempDir dir_;
    QString pkey_;
};

QTEST_MAIN(StartupImportTest)
#include "StartupImportTest.moc"
