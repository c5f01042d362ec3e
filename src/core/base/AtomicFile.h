#pragma once

#include "core/base/RemoveOnInterrupt.h"
#include "core/base/Stream.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace lw {

// Writes an output file the way that destroys nothing it was not asked to change.
//
// A regular file (or a new one) is written as an unnamed temporary file in its folder and put
// in place with one rename once it is complete and flushed, keeping the mode, the owner and
// group where permitted, and the extended attributes (ACLs included) of the file it replaces.
// A killed process leaves nothing behind; where the file system has no unnamed temporary
// files, a named one (".lw-XXXXXX") is used and removed on SIGINT, SIGTERM and SIGHUP.
//
// An existing output that is not a regular file (a device, a FIFO, a terminal, /dev/stdout)
// is opened and written through, front to back, as a shell redirection does. A symbolic link
// is followed: the file it points to is written, and a link to nothing creates that file.
class TAtomicFile {
public:
    // mode: permission bits of the new file; by default those of the existing target, or
    // the usual 0666 less the umask for a new one.
    explicit TAtomicFile(std::string target, std::optional<mode_t> mode = std::nullopt);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    TFileStream& Stream() { return *stream_; }
    // The file written: the target after its symbolic links.
    const std::string& Target() const { return target_; }
    // The bytes go straight into the target, which is not regular; see TFileStream::Sequential.
    bool WritesThrough() const { return stream_->Sequential(); }

    // Flushes and puts the new file in place; throws EFileError on failure (the target is then
    // left as it was, unless it is written through).
    void Commit();

private:
    void OpenWriteThrough(const std::string& path, bool truncate);
    void CreateTemporary();
    void KeepAttributes();
    void LinkIntoPlace();

    std::string target_;
    std::string folder_;
    std::unique_ptr<TFileStream> stream_;
    std::optional<struct stat> replaced_; // the regular file being replaced
    mode_t mode_ = 0;
    std::string namedTemp_; // only where unnamed temporary files are not available
    std::unique_ptr<RemoveOnInterrupt> namedTempGuard_;
    bool done_ = false;
};

// Writes bytes to path through a TAtomicFile.
void ReplaceFileContents(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);

// True when a TAtomicFile for path would write through it (an existing file that is not a
// regular one, or an open file named through /proc such as /dev/stdout) instead of replacing
// it; false also when path cannot be looked at, which opening it then reports.
bool WritesThrough(const std::string& path);

} // namespace lw
