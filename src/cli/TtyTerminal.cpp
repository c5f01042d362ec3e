#include "cli/TtyTerminal.h"

#include "core/base/Wipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace lw::cli {
namespace {

// A signal during the prompt must not leave the terminal without echo, and a stop (Ctrl-Z)
// must give the shell its terminal back as it was and take the silent state again on fg. A
// signal handler can reach only static storage, so the prompt's state lives here while it lasts.
volatile sig_atomic_t gTtyFd = -1;
termios gSavedSettings;
termios gSilentSettings;

constexpr int kCaughtSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT };
struct sigaction gPrevious[std::size(kCaughtSignals)];
// Whether the prompt put its own handler in place of gPrevious for that signal.
bool gCaught[std::size(kCaughtSignals)];

int SlotOf(int signalNumber)
{
    for (size_t i = 0; i < std::size(kCaughtSignals); ++i) {
        if (kCaughtSignals[i] == signalNumber)
            return static_cast<int>(i);
    }
    return -1;
}

// Restores the terminal, then lets the signal do what it did before the prompt (end the
// program, or a handler of the program's own, which removes its scratch files).
void RestoreAndReraise(int signalNumber)
{
    const int saved = errno;
    if (gTtyFd >= 0)
        ::tcsetattr(gTtyFd, TCSAFLUSH, &gSavedSettings);
    const int slot = SlotOf(signalNumber);
    if (slot >= 0)
        ::sigaction(signalNumber, &gPrevious[slot], nullptr);
    ::raise(signalNumber);
    errno = saved;
}

// Ctrl-Z: the shell gets the terminal as it was; the stop happens inside this handler, and on
// fg the prompt is silent again.
void StopWithTerminalRestored(int signalNumber)
{
    const int saved = errno;
    if (gTtyFd >= 0)
        ::tcsetattr(gTtyFd, TCSANOW, &gSavedSettings);
    struct sigaction stop { };
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction mine { };
    ::sigaction(signalNumber, &stop, &mine);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    // Continued (fg or SIGCONT).
    ::sigaction(signalNumber, &mine, nullptr);
    if (gTtyFd >= 0)
        ::tcsetattr(gTtyFd, TCSANOW, &gSilentSettings);
    errno = saved;
}

// Continued after a stop that could not be caught (SIGSTOP), or after the shell changed the
// terminal's settings: the prompt is silent again.
void SilentAgain(int)
{
    const int saved = errno;
    if (gTtyFd >= 0)
        ::tcsetattr(gTtyFd, TCSANOW, &gSilentSettings);
    errno = saved;
}

// Appends one character of a secret; a full buffer is moved to a larger one and wiped.
void AppendSecret(std::string& secret, char c)
{
    if (secret.size() == secret.capacity()) {
        std::string larger;
        larger.reserve(secret.capacity() * 2);
        larger.assign(secret);
        WipeString(secret);
        secret.swap(larger);
    }
    secret += c;
}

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
    if (isTty) {
        gSavedSettings = settings;
        gSilentSettings = settings;
        gSilentSettings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        gSilentSettings.c_lflag |= ICANON;
        gTtyFd = fd;
        for (size_t i = 0; i < std::size(kCaughtSignals); ++i) {
            const int signalNumber = kCaughtSignals[i];
            // A signal the caller ignores (nohup, trap '' INT, a background job of a script)
            // stays ignored: it neither ends the prompt nor turns the echo back on.
            gCaught[i] = ::sigaction(signalNumber, nullptr, &gPrevious[i]) == 0 && gPrevious[i].sa_handler != SIG_IGN;
            if (!gCaught[i])
                continue;
            struct sigaction handler { };
            handler.sa_handler = signalNumber == SIGTSTP ? StopWithTerminalRestored
                : signalNumber == SIGCONT                ? SilentAgain
                                                         : RestoreAndReraise;
            sigemptyset(&handler.sa_mask);
            // A read interrupted by a stop goes on after it.
            handler.sa_flags = (signalNumber == SIGTSTP || signalNumber == SIGCONT) ? SA_RESTART : 0;
            ::sigaction(signalNumber, &handler, nullptr);
        }
        ::tcsetattr(fd, TCSAFLUSH, &gSilentSettings);
    }

    // A terminal line holds at most 4095 characters; the buffer grows only past that, and
    // then through AppendSecret, so no copy of the password is freed without being wiped.
    std::string line;
    line.reserve(4096);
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
        AppendSecret(line, c);
        c = 0;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();

    if (isTty) {
        ::tcsetattr(fd, TCSAFLUSH, &gSavedSettings);
        for (size_t i = 0; i < std::size(kCaughtSignals); ++i) {
            if (gCaught[i])
                ::sigaction(kCaughtSignals[i], &gPrevious[i], nullptr);
        }
        gTtyFd = -1;
    }
    ::close(fd);
    if (!gotAnything)
        return std::nullopt;
    // The optional takes the buffer itself; nothing is left in line.
    return std::optional<std::string>(std::move(line));
}

} // namespace lw::cli
