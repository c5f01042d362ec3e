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
// files, a named one (".lw-PID-HOST-XXXXXX") is used, removed on SIGINT, SIGTERM and SIGHUP,
// and after a kill -9 removed by the next write into the same folder. Where the file system
// cannot keep a mode, an owner or an extended attribute, the file is written without it.
//
// An output that did not exist at the start is never put in place over a file that appeared
// meanwhile: the write is refused and that file is left alone. An existing regular file
// without any write permission bit is not replaced, whoever asks.
//
// An existing output that is not a regular file (a device, a FIFO, a terminal, /dev/stdout)
// is opened and written through, front to back, as a shell redirection does; one that another
// file or a link took the place of between the look and the open is refused. A symbolic link
// is followed (the file it points to is written, and a link to nothing creates that file),
// except where the kernel's protection of shared folders would not follow it: in a sticky
// folder that everyone may write, a link that belongs neither to the user nor to the folder's
// owner is refused.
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
    void OpenWriteThrough(const std::string& path, bool truncate, int flags = 0);
    void CreateTemporary();
    void KeepAttributes();
    void LinkIntoPlace();
    void RenameIntoPlace();

    std::string target_;
    std::string folder_;
    std::unique_ptr<TFileStream> stream_;
    std::optional<struct stat> replaced_; // the regular file being replaced
    mode_t mode_ = 0;
    std::string namedTemp_; // only where unnamed temporary files are not available
    std::unique_ptr<RemoveOnInterrupt> namedTempGuard_;
    bool done_ = false;
};

// The image data of a picture is copied in chunks of this size; the writeback of each finished
// chunk starts at once, so the final flush finds most of the data already on its way.
constexpr int64_t kCopyChunkBytes = int64_t(2) << 20;

// Copies count bytes of in, from inPos, into out at outPos: in the kernel where the file system
// allows it, else through a fixed buffer. Throws EEndOfFile when in ends first, EFileError when
// out cannot be written. Both streams' positions are left behind the copied bytes.
void CopyFileData(TFileStream& in, int64_t inPos, TFileStream& out, int64_t outPos, int64_t count);

// A file without a name in folder, for scratch data: O_TMPFILE, or where the file system has
// none, a file of the writer's temporary naming removed the moment it is open. Returns the
// open descriptor (read and write); throws EFileError.
int CreateScratchFile(const std::string& folder);

// Removes the writer's named temporary files in folder that were left by processes of this
// machine that no longer run (a kill -9); files of any other name, of another user or of a
// running process are left alone.
void RemoveLeftovers(const std::string& folder);

// Writes bytes to path through a TAtomicFile.
void ReplaceFileContents(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);

// True when a TAtomicFile for path would write through it (an existing file that is not a
// regular one, or an open file named through /proc such as /dev/stdout) instead of replacing
// it; false also when path cannot be looked at, which opening it then reports.
bool WritesThrough(const std::string& path);

} // namespace lw
