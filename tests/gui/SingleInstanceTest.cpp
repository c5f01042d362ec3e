// The single-instance guard with real processes: a second start of the program asks the
// running copy to come to the front and ends.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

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
        QVERIFY(!next.OtherCopyRunning());
    }

private:
    lw::test::TempDir dir_;
    QString program_;
    QProcessEnvironment env_;
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
