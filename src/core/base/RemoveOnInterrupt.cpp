#include "core/base/RemoveOnInterrupt.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace lw {
namespace {

constexpr int kSignals[] = { SIGINT, SIGTERM, SIGHUP };
constexpr int kSlots = 16;

enum SlotState : int { Free, Filling, Armed };

// Only lock-free atomics and fixed arrays: the handler may run at any moment.
struct Slot {
    std::atomic<int> state { Free };
    pid_t owner = 0; // a forked child never removes its parent's files
    char path[PATH_MAX] = {};
};

Slot slots[kSlots];
struct sigaction previous[std::size(kSignals)];
std::once_flag installed;

void Chain(int index, int signalNumber, siginfo_t* info, void* context)
{
    const struct sigaction& before = previous[index];
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction)
            before.sa_sigaction(signalNumber, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        // The signal is blocked while its handler runs: raised now, it ends the process
        // with its own status as soon as the handler returns.
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
    } else if (before.sa_handler != SIG_IGN) {
        before.sa_handler(signalNumber);
    }
}

void OnInterrupt(int signalNumber, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const pid_t self = ::getpid();
    for (Slot& slot : slots) {
        if (slot.state.load() == Armed && slot.owner == self)
            ::unlink(slot.path);
    }
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] == signalNumber)
            Chain(static_cast<int>(i), signalNumber, info, context);
    }
    errno = savedErrno;
}

void Install()
{
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current { };
        ::sigaction(kSignals[i], nullptr, &current);
        previous[i] = current;
        // A signal the process ignores does not end it: nothing to clean up.
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler { };
        handler.sa_sigaction = OnInterrupt;
        handler.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&handler.sa_mask);
        ::sigaction(kSignals[i], &handler, nullptr);
    }
}

} // namespace

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path)
{
    std::call_once(installed, Install);
    if (path.empty() || path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (slots[i].state.compare_exchange_strong(expected, Filling)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].owner = ::getpid();
            slots[i].state.store(Armed);
            slot_ = i;
            return;
        }
    }
}

void RemoveOnInterrupt::Release()
{
    if (slot_ >= 0) {
        slots[slot_].state.store(Free);
        slot_ = -1;
    }
}

InterruptsHeld::InterruptsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (int s : kSignals)
        sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

InterruptsHeld::~InterruptsHeld()
{
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

} // namespace lw
