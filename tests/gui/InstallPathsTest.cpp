// Where the desktop program finds its help pages and whether it runs installed, from its own
// folder: an installed prefix (also a relocated one) and a build tree.
#include "gui/desktop/InstallPaths.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace lw::gui;

namespace {

// Creates an empty file at the given path, making its parent folders first. A failing QVERIFY
// returns only from this helper; the failure is still recorded, and the calling test goes on.
void Touch(const QString& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class InstallPathsTest : public QObject {
    Q_OBJECT
private slots:
    // One row has a plain prefix. The other is deeper and holds a space, so the lookup is checked
    // at more than one depth and spelling.
    void installedPrefixIsFoundFromTheProgramFolder_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("usr") << "usr";
        QTest::newRow("relocated, with a space") << "opt/lantern wick";
    }

    void installedPrefixIsFoundFromTheProgramFolder()
    {
        QFETCH(QString, prefix);
        lw::test::TempDir dir;
        const QString root = QString::fromStdString(dir.Path().string()) + u'/' + prefix;
        const QString help = root + QStringLiteral("/share/lanternwick/help");
        Touch(root + QStringLiteral("/bin/lanternwick"));
        Touch(help + QStringLiteral("/Help.html"));

        QVERIFY(RunsInstalled(root + QStringLiteral("/bin")));
        QCOMPARE(HelpFolder(root + QStringLiteral("/bin")), help);
        // The folder with and without a trailing slash leads to the same help folder: root/bin and
        // root/bin/ both give root/share/lanternwick/help.
        QCOMPARE(HelpFolder(root + QStringLiteral("/bin/")), help);
    }

    void buildTreeKeepsTheHelpBesideTheProgram()
    {
        lw::test::TempDir dir;
        const QString build = QString::fromStdString(dir.Path().string()) + QStringLiteral("/build/src/gui");
        Touch(build + QStringLiteral("/lanternwick"));
        Touch(build + QStringLiteral("/Help.html"));
        // Help.html sits next to the program and no share/lanternwick/help lies above it. So this
        // folder is not an installed tree, and the help folder is the program folder itself.
        QVERIFY(!RunsInstalled(build));
        QCOMPARE(HelpFolder(build), build);

        // An empty help folder where an install would put it is not an installed tree.
        const QString bin = QString::fromStdString(dir.Path().string()) + QStringLiteral("/usr/bin");
        QVERIFY(
            QDir().mkpath(QString::fromStdString(dir.Path().string()) + QStringLiteral("/usr/share/lanternwick/help")));
        // Help.html is placed beside the program here, so the program folder is still expected to
        // be the help folder.
        Touch(bin + QStringLiteral("/Help.html"));
        QVERIFY(!RunsInstalled(bin));
        QCOMPARE(HelpFolder(bin), bin);
    }

    void programFolderIsTheRunningProgramsFolder()
    {
        // ProgramFolder must agree with Qt's own answer for the running test binary.
        QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(InstallPathsTest)
#include "InstallPathsTest.moc"
