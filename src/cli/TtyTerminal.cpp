#include "cli/TtyTerminal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace lw::cli {
namespace {

// A signal during the prompt must not leave the terminal without echo. A signal handler can
// reach only static storage, so the saved settings live here for the length of one prompt.
volatile sig_atomic_t gTtyFd = -1;
termios gSavedSettings;

void RestoreAndReraise(int signalNumber)
{
    if (gTtyFd >= 0)
        ::tcsetattr(gTtyFd, TCSAFLUSH, &gSavedSettings);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

constexpr int kCaughtSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP };

} // namespace

bool TtyTerminal::Available()
{
    if (!::isatty(STDIN_FILENO) && !::isatty(STDERR_FILENO))
        return false;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::optional<std::string> TtyTerminal::ReadSecret()
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;

    termios settings {};
    const bool isTty = ::tcgetattr(fd, &settings) == 0;
    struct sigaction previous[std::size(kCaughtSignals)] {};
    if (isTty) {
        gSavedSettings = settings;
        gTtyFd = fd;
        struct sigaction restore { };
        restore.sa_handler = RestoreAndReraise;
        sigemptyset(&restore.sa_mask);
        for (size_t i = 0; i < std::size(kCaughtSignals); ++i)
            ::sigaction(kCaughtSignals[i], &restore, &previous[i]);
        termios silent = settings;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        silent.c_lflag |= ICANON;
        ::tcsetattr(fd, TCSAFLUSH, &silent);
    }

    std::string line;
    bool gotAnything = false;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        gotAnything = true;
        if (c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();

    if (isTty) {
        ::tcsetattr(fd, TCSAFLUSH, &gSavedSettings);
        for (size_t i = 0; i < std::size(kCaughtSignals); ++i)
            ::sigaction(kCaughtSignals[i], &previous[i], nullptr);
        gTtyFd = -1;
    }
    ::close(fd);
    if (!gotAnything)
        return std::nullopt;
    return line;
}

} // namespace lw::cli
