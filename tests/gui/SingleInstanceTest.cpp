// The single-instance guard with real processes: a second start of the program asks the
// running copy to come to the front and ends.
#include <QProcess>
#include <QProcessEnvironment>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include "FakeDesktopServices.h"
#include "gui/desktop/TVrRunOnce.h"
#include "support/TestSupport.h"

using lw::gui::TVrRunOnce;

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        program_ = qEnvironmentVariable("LW_PROGRAM");
        if (program_.isEmpty())
            QSKIP("LW_PROGRAM names no program");
        // A private folder for the guard's socket and the program's files, so no other
        // copy on this machine takes part.
        const QString root = QString::fromStdString(dir_.Path().string());
        qputenv("TMPDIR", root.toUtf8());
        qputenv("XDG_RUNTIME_DIR", root.toUtf8());
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("TMPDIR"), root);
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env_.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), root);
        env_.insert(QStringLiteral("LANTERNWICK_HOME"), root + QStringLiteral("/keys"));
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    void secondStartBringsTheFirstForwardAndEnds()
    {
        // This test process is the first copy.
        TVrRunOnce first(QStringLiteral("Lanternwick"));
        first.Loaded();
        QVERIFY(!first.OtherCopyRunning());
        int restored = 0;
        first.OnRestore = [&] { ++restored; };

        QProcess second;
        second.setProcessEnvironment(env_);
        second.start(program_, {});
        QVERIFY(second.waitForStarted());
        // Keep this copy's event loop turning while the second one asks and ends.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(restored, 1, 5000);
    }

    void twoRealProgramsLeaveOneRunning()
    {
        QProcess first;
        first.setProcessEnvironment(env_);
        first.start(program_, {});
        QVERIFY(first.waitForStarted());
        // The first copy holds the guard once it answers on its socket.
        QTRY_VERIFY_WITH_TIMEOUT(TVrRunOnce::CopyAnswers(QStringLiteral("Lanternwick")), 30000);

        QProcess second;
        second.setProcessEnvironment(env_);
        second.start(program_, {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }

    void guardOfAKilledCopyIsTakenOver()
    {
        QProcess killed;
        killed.setProcessEnvironment(env_);
        killed.start(program_, {});
        QVERIFY(killed.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(TVrRunOnce::CopyAnswers(QStringLiteral("Lanternwick")), 30000);
        killed.kill();  // no chance to remove its lock or its socket
        QVERIFY(killed.waitForFinished(10000));

        TVrRunOnce next(QStringLiteral("Lanternwick"));
        next.Loaded();
        QVERIFY(!next.OtherCopyRunning());
    }

    // A later copy meets the running one as its properties say. The program keeps the
    // defaults (restore the running copy, end without a message).
    void propertiesSayWhatALaterCopyDoes_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<bool>("terminate");
        QTest::addColumn<bool>("showMessage");
        QTest::addColumn<int>("restored");
        QTest::addColumn<QStringList>("boxes");
        const QStringList none;
        const QStringList told { QStringLiteral("Already running") };
        QTest::newRow("defaults") << true << true << false << 1 << none;
        QTest::newRow("message before ending") << true << true << true << 1 << told;
        QTest::newRow("no restore") << false << true << false << 0 << none;
        QTest::newRow("no restore, message") << false << true << true << 0 << told;
        // Not ending: no message, even when asked for one.
        QTest::newRow("keeps running") << true << false << true << 1 << none;
        QTest::newRow("neither") << false << false << false << 0 << none;
    }

    void propertiesSayWhatALaterCopyDoes()
    {
        QFETCH(bool, restore);
        QFETCH(bool, terminate);
        QFETCH(bool, showMessage);
        QFETCH(int, restored);
        QFETCH(QStringList, boxes);
        TVrRunOnce first(QStringLiteral("Properties"));
        first.OnExists = [](TVrRunOnce*) { QFAIL("the first copy met another"); };
        first.Loaded();
        QVERIFY(!first.OtherCopyRunning() && !first.Terminated());
        int restores = 0;
        first.OnRestore = [&] { ++restores; };

        lw::gui::test::FakeDesktopServices services;
        TVrRunOnce later(QStringLiteral("Properties"));
        QCOMPARE(later.RestorePrevInst, true);
        QCOMPARE(later.Terminate, true);
        QCOMPARE(later.ShowMessage, false);
        QCOMPARE(later.MessageText, QString());
        later.RestorePrevInst = restore;
        later.Terminate = terminate;
        later.ShowMessage = showMessage;
        later.MessageText = QStringLiteral("Already running");
        later.Services = &services;
        std::vector<TVrRunOnce*> exists;
        // Told first, before any restore or message.
        later.OnExists = [&](TVrRunOnce* sender) {
            QVERIFY(services.boxes.empty());
            exists.push_back(sender);
        };
        later.Loaded();
        QCOMPARE(exists, std::vector<TVrRunOnce*> { &later });
        QVERIFY(later.OtherCopyRunning());
        QCOMPARE(later.Terminated(), terminate);
        QCOMPARE(services.Texts(), boxes);
        for (const auto& box : services.boxes)
            QCOMPARE(box.kind, lw::gui::test::FakeDesktopServices::BoxKind::Information);
        // The running copy's event loop answers the request.
        QTRY_COMPARE_WITH_TIMEOUT(restores, restored, 5000);
        QTest::qWait(restored ? 0 : 200);
        QCOMPARE(restores, restored);
    }

    // The lock and the socket are in the user's private runtime folder, never in a shared
    // folder where another user could take their names first. A runtime folder that is not
    // private is passed over for a private folder of the user's own under the cache folder.
    void lockAndSocketInAPrivateFolder()
    {
        lw::test::TempDir scratch;
        const QString root = QString::fromStdString(scratch.Path().string());
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
        const QString runtime = root + QStringLiteral("/runtime");
        const QString fallback = root + QStringLiteral("/cache/lanternwick-run");
        QVERIFY(QDir().mkpath(runtime));
        struct Case {
            const char* label;
            QString runtimeValue;
            mode_t runtimeMode;
            QString expectedFolder;
        };
        const Case cases[] = {
            {"private runtime folder", runtime, 0700, runtime},
            {"runtime folder others may enter", runtime, 0755, fallback},
            {"runtime folder anyone may write", runtime, 01777, fallback},
            {"relative runtime folder", QStringLiteral("runtime"), 0700, fallback},
            {"no runtime folder", QString(), 0700, fallback},
        };
        for (const Case& c : cases) {
            ::chmod(runtime.toLocal8Bit().constData(), c.runtimeMode);
            if (c.runtimeValue.isEmpty())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", c.runtimeValue.toUtf8());
            QCOMPARE(TVrRunOnce::PrivateFolder(), c.expectedFolder);
            {
                TVrRunOnce guard(QStringLiteral("Private"));
                guard.Loaded();
                QVERIFY2(!guard.OtherCopyRunning(), c.label);
                const QString socket = TVrRunOnce::ServerName(QStringLiteral("Private"));
                QVERIFY2(socket.startsWith(c.expectedFolder + u'/'), c.label);
                QVERIFY2(QFileInfo::exists(socket + QStringLiteral(".lock")), c.label);
                QVERIFY2(TVrRunOnce::CopyAnswers(QStringLiteral("Private")), c.label);
            }
            struct stat st {};
            QCOMPARE(::stat(c.expectedFolder.toLocal8Bit().constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0700u);
        }
        // A fallback folder that others may enter is closed before it is used.
        ::chmod(fallback.toLocal8Bit().constData(), 0777);
        QCOMPARE(TVrRunOnce::PrivateFolder(), fallback);
        struct stat st {};
        QCOMPARE(::stat(fallback.toLocal8Bit().constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("XDG_CACHE_HOME", savedCache);
        if (savedCache.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
    }

private:
    lw::test::TempDir dir_;
    QString program_;
    QProcessEnvironment env_;
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
