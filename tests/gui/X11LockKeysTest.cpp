// The lock keys of a real X11 keyboard: Caps Lock and Num Lock switched with xdotool on a
// private Xvfb server are read back, and a marker that follows Caps Lock shows it on and
// takes it away again (X11 switches a lock off at the key's release). Skipped when no X
// server can be started.
#include "gui/desktop/X11LockKeys.h"

#include "WindowHarness.h"
#include "gui/desktop/TKeyState.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lw::gui;
using lw::gui::test::WindowHarness;

namespace {

// A private X server for the run, stopped when the program ends.
class XvfbServer {
public:
    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            // The server must not outlive the test, nor hold the test's output open.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd p { fds[0], POLLIN, 0 };
        char c = 0;
        while (poll(&p, 1, 15000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        display_ = ":" + number;
        return true;
    }

    ~XvfbServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

bool Xdotool(const QString& key, const char* action = "key")
{
    return QProcess::execute(QStringLiteral("xdotool"), { QString::fromLatin1(action), key }) == 0;
}

} // namespace

class X11LockKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
    }

    void readsWhatTheKeyboardHolds_data()
    {
        QTest::addColumn<LockKey>("key");
        QTest::addColumn<QString>("keysym");
        QTest::newRow("Caps Lock") << LockKey::CapsLock << "Caps_Lock";
        QTest::newRow("Num Lock") << LockKey::NumLock << "Num_Lock";
    }

    void readsWhatTheKeyboardHolds()
    {
        QFETCH(LockKey, key);
        QFETCH(QString, keysym);
        X11LockKeys keys;
        QVERIFY(keys.Write(key, false));
        QCOMPARE(keys.Read(key), std::optional<bool>(false));
        QVERIFY(Xdotool(keysym));
        QCOMPARE(keys.Read(key), std::optional<bool>(true));
        QVERIFY(Xdotool(keysym));
        QCOMPARE(keys.Read(key), std::optional<bool>(false));
        // Set here, seen by the keyboard: the next press switches it off again.
        QVERIFY(keys.Write(key, true));
        QVERIFY(Xdotool(keysym));
        QCOMPARE(keys.Read(key), std::optional<bool>(false));
        // Insert has no X11 state: the program's own toggle.
        QCOMPARE(keys.Read(LockKey::Insert), std::optional<bool>(false));
    }

    void markerFollowsCapsLock()
    {
        X11LockKeys real;
        WindowHarness h;
        h.services.realLockKeys = &real;
        QVERIFY(real.Write(LockKey::CapsLock, false));
        h.window->show();
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.ui->passwordEdit->setFocus();
        QGroupBox* marker = h.ui->passwordGroup;
        QTRY_COMPARE(marker->title(), QStringLiteral("Password"));

        QVERIFY(Xdotool(QStringLiteral("Caps_Lock")));
        QTRY_COMPARE(marker->title(), QStringLiteral("Password [MAJ]"));
        // Held down, the key has not switched the lock off yet; released, it has, and the
        // marker goes at once, before anything is typed.
        QVERIFY(Xdotool(QStringLiteral("Caps_Lock"), "keydown"));
        QTest::qWait(300);
        QCOMPARE(marker->title(), QStringLiteral("Password [MAJ]"));
        QVERIFY(Xdotool(QStringLiteral("Caps_Lock"), "keyup"));
        QTRY_COMPARE(marker->title(), QStringLiteral("Password"));
        // Typing goes on without a marker.
        QVERIFY(Xdotool(QStringLiteral("a")));
        QTRY_COMPARE(h.ui->passwordEdit->text(), QStringLiteral("a"));
        QCOMPARE(marker->title(), QStringLiteral("Password ~ 1/80 character"));
    }
};

int main(int argc, char** argv)
{
    XvfbServer server;
    if (!server.Start()) {
        std::puts("SKIP: no X server could be started (Xvfb)");
        return 77;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    X11LockKeysTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "X11LockKeysTest.moc"
