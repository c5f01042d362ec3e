#include "core/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/base/Errors.h"

namespace lw {
namespace {

mode_t CurrentUmask()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

std::string FolderOf(const std::string& path)
{
    const auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

TAtomicFile::TAtomicFile(std::string target, std::optional<mode_t> mode) : target_(std::move(target))
{
    // Replace what a symbolic link points to, not the link itself.
    std::error_code ec;
    if (std::filesystem::is_symlink(target_, ec)) {
        const auto resolved = std::filesystem::canonical(target_, ec);
        if (!ec)
            target_ = resolved.string();
    }
    // A file its owner made read-only is not replaced behind its back.
    if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0)
        throw EFileError("Cannot write", target_, errno);

    struct stat st {};
    if (mode)
        mode_ = *mode;
    else if (::stat(target_.c_str(), &st) == 0)
        mode_ = st.st_mode & 07777;
    else
        mode_ = 0666 & ~CurrentUmask();

    const std::filesystem::path t(target_);
    std::string pattern = (t.parent_path() / ("." + t.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw EFileError("Cannot create a temporary file in", FolderOf(target_), errno);
    tempPath_ = pattern;
    ::close(fd);
    try {
        stream_ = std::make_unique<TFileStream>(tempPath_, TFileStream::Mode::ReadWrite);
    } catch (...) {
        ::unlink(tempPath_.c_str());
        throw;
    }
}

TAtomicFile::~TAtomicFile()
{
    if (!committed_) {
        stream_.reset();
        ::unlink(tempPath_.c_str());
    }
}

void TAtomicFile::Commit()
{
    try {
        // The final permissions come last: a read-only mode must not stop the writing.
        if (::fchmod(stream_->Handle(), mode_) != 0)
            throw EFileError("Cannot write", tempPath_, errno);
        stream_->Sync();
        stream_->Close();
    } catch (...) {
        stream_.reset();
        ::unlink(tempPath_.c_str());
        committed_ = true;
        throw;
    }
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempPath_.c_str());
        committed_ = true;
        throw EFileError("Cannot replace", target_, err);
    }
    // The data was flushed before the rename, so after a crash the target is either the old
    // file or the new one, both complete; the folder itself is not flushed, which would cost
    // a second journal commit on every write.
    committed_ = true;
}

void ReplaceFileContents(const std::string& path, std::string_view bytes, std::optional<mode_t> mode)
{
    TAtomicFile file(path, mode);
    file.Stream().Write(bytes);
    file.Commit();
}

}  // namespace lw
