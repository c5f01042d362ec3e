// The lock keys of a real X11 keyboard: Caps Lock and Num Lock switched with xdotool on a
// private Xvfb server are read back, and a marker that follows Caps Lock shows it on and
// takes it away again (X11 switches a lock off at the key's release). Skipped when no X
// server can be started.
#include "gui/desktop/X11LockKeys.h"

#include "FakeDesktopServices.h"
#include "gui/desktop/TKeyState.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace lw::gui;
using lw::gui::test::FakeDesktopServices;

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
            freopen("/dev/null", "w", stderr);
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
        FakeDesktopServices services;
        services.realLockKeys = &real;
        TKeyState keys(services);
        QVERIFY(keys.SetCapsLock(false));

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        auto* marker = new QLabel(&window);
        layout->addWidget(edit);
        layout->addWidget(marker);
        int notified = 0;
        keys.OnCapsLock = [&](TKeyState* sender) {
            ++notified;
            marker->setText(sender->GetCapsLock() ? QStringLiteral("[MAJ]") : QString());
        };
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();

        QVERIFY(Xdotool(QStringLiteral("Caps_Lock")));
        QTRY_COMPARE(marker->text(), QStringLiteral("[MAJ]"));
        // Held down, the key has not switched the lock off yet; released, it has.
        notified = 0;
        QVERIFY(Xdotool(QStringLiteral("Caps_Lock"), "keydown"));
        QTRY_VERIFY(notified > 0);
        QCOMPARE(marker->text(), QStringLiteral("[MAJ]"));
        QVERIFY(Xdotool(QStringLiteral("Caps_Lock"), "keyup"));
        QTRY_COMPARE(marker->text(), QString());
        // Typing goes on without a marker.
        QVERIFY(Xdotool(QStringLiteral("a")));
        QTRY_COMPARE(edit->text(), QStringLiteral("a"));
        QCOMPARE(marker->text(), QString());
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
