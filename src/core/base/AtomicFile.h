#pragma once

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "core/base/Stream.h"

namespace lw {

// Writes the replacement of a file beside it, under a unique temporary name, and puts it in
// place with one rename once it is complete and flushed. Until Commit() the target is
// untouched; a writer destroyed without Commit() removes its temporary file.
class TAtomicFile {
public:
    // mode: permission bits of the new file; by default those of the existing target, or
    // the usual 0666 less the umask for a new one.
    explicit TAtomicFile(std::string target, std::optional<mode_t> mode = std::nullopt);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    TFileStream& Stream() { return *stream_; }
    const std::string& TempPath() const { return tempPath_; }
    const std::string& Target() const { return target_; }

    // Flushes, closes and renames over the target; throws EFileError on failure (the
    // temporary file is then removed and the target left as it was).
    void Commit();

private:
    std::string target_;
    std::string tempPath_;
    std::unique_ptr<TFileStream> stream_;
    mode_t mode_ = 0;
    bool committed_ = false;
};

// Writes bytes to path through a TAtomicFile.
void ReplaceFileContents(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);

}  // namespace lw
