#pragma once

#include <signal.h>
#include <string>

namespace lw {

// Keeps a temporary file's name in a small process-wide list that a SIGINT, SIGTERM or
// SIGHUP handler empties (unlinks every name; a folder with the files in it) before the
// signal takes its usual course, so an interrupted write leaves nothing behind. The handler
// is installed on first use and passes the signal on to whatever handler was there before.
class RemoveOnInterrupt {
public:
    enum class Kind { File, Folder };

    // Watches path until Release() or destruction; a path that does not fit a slot, or a
    // full list, is simply not watched. A folder is removed with the files in it (not
    // with folders in it).
    explicit RemoveOnInterrupt(const std::string& path, Kind kind = Kind::File);
    ~RemoveOnInterrupt() { Release(); }
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

    // Stops watching (the file was renamed into place or already removed).
    void Release();
    bool Watching() const { return slot_ >= 0; }

private:
    int slot_ = -1;
};

// Holds SIGINT, SIGTERM and SIGHUP back in the calling thread while it lives: a step that
// creates a name and records it runs as one.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t saved_;
};

} // namespace lw
