/*
 * Records temporary paths in a fixed table of slots. A SIGINT, SIGTERM or SIGHUP handler walks the
 * table to unlink files and empty folders, then passes the signal to whatever action was set
 * before. The constructor installs the handler once per process and claims a free slot: it moves
 * the slot from Free to Filling, copies the path in, and publishes it as Armed. The handler acts
 * only on Armed slots owned by the current process id, and Release returns a slot to Free.
 * InterruptsHeld blocks the three signals in the calling thread, so creating a file and arming its
 * slot cannot be split by the handler.
 */
#include "core/base/RemoveOnInterrupt.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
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
    bool folder = false;
    char path[PATH_MAX] = {};
};

Slot slots[kSlots];
// Holds one saved action for each entry of kSignals, in the same order, so Chain finds the right
// one by index.
struct sigaction previous[std::size(kSignals)];
std::once_flag installed;

void Chain(int index, int signalNumber, siginfo_t* info, void* context)
{
    const struct sigaction& before = previous[index];
    // A three-argument handler is called with the same signal information; a null one is skipped.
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

// Removes a folder's files and the folder with async-signal-safe calls only.
void RemoveFolderNow(const char* path)
{
    // The folder is opened as a descriptor and listed with getdents64 because opendir is not
    // async-signal-safe.
    const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            // Fills the buffer with variable-length records and returns their total byte count; it
            // returns 0 at the end of the folder and a negative value on error.
            const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                // Mirrors the kernel's dirent64 record: inode, offset, record length, type, then
                // the terminated name.
                struct Entry {
                    uint64_t inode;
                    int64_t offset;
                    unsigned short length;
                    unsigned char type;
                    char name[1];
                };
                const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
                const bool dots = entry->name[0] == '.'
                    && (entry->name[1] == '\0' || (entry->name[1] == '.' && entry->name[2] == '\0'));
                // unlinkat with flags 0 removes only entries that are not folders; a subfolder
                // stays, so the rmdir below then fails and the folder remains.
                if (!dots)
                    ::unlinkat(dir, entry->name, 0);
                at += entry->length;
            }
        }
        ::close(dir);
    }
    ::rmdir(path);
}

void OnInterrupt(int signalNumber, siginfo_t* info, void* context)
{
    // The calls below may change errno while the interrupted code may still read it, so errno is
    // put back before returning.
    const int savedErrno = errno;
    const pid_t self = ::getpid();
    for (Slot& slot : slots) {
        if (slot.state.load() != Armed || slot.owner != self)
            continue;
        if (slot.folder)
            RemoveFolderNow(slot.path);
        else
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
        // SA_RESTART lets system calls that the signal interrupted resume when a chained handler
        // returns instead of ending the process.
        handler.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&handler.sa_mask);
        ::sigaction(kSignals[i], &handler, nullptr);
    }
}

} // namespace

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path, Kind kind)
{
    // The handler is installed even when this path ends up unwatched, and always before any slot
    // can be armed.
    std::call_once(installed, Install);
    if (path.empty() || path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        // Only the thread whose compare-exchange wins writes this slot, and the handler ignores
        // the slot until the Armed store below.
        if (slots[i].state.compare_exchange_strong(expected, Filling)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].owner = ::getpid();
            slots[i].folder = kind == Kind::Folder;
            slots[i].state.store(Armed);
            slot_ = i;
            return;
        }
    }
}

void RemoveOnInterrupt::Release()
{
    if (slot_ >= 0) {
        // After this store the handler skips the slot; the path bytes stay until the slot is
        // claimed again.
        slots[slot_].state.store(Free);
        slot_ = -1;
    }
}

InterruptsHeld::InterruptsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    // The caller's previous mask goes into saved_, so the destructor restores it rather than
    // unblocking signals the caller had blocked itself.
    for (int s : kSignals)
        sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

// A signal that arrived while held stays pending and is delivered here, once the name has been
// recorded.
InterruptsHeld::~InterruptsHeld()
{
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

} // namespace lw
