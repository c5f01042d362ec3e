#include "core/base/AtomicFile.h"

#include "core/base/Errors.h"
#include "core/base/SecureRandom.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace lw {
namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr int kMaxLinks = 40; // as the kernel's own limit for one path

mode_t CurrentUmask()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string RealFolder(const std::string& folder)
{
    char buffer[PATH_MAX];
    if (!::realpath(folder.c_str(), buffer))
        throw EFileError("Cannot open the folder", folder, errno);
    return buffer;
}

bool UnderProc(const std::string& path)
{
    return path.rfind("/proc/", 0) == 0;
}

// Where path leads once its symbolic links are followed: the folder (without links) and the
// name in it, which either does not exist or is not a link. A path through /proc (such as
// /dev/stdout) names an open file rather than a place: procLink is set and the walk stops.
std::string FollowLinks(const std::string& path, bool& procLink)
{
    procLink = false;
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const std::filesystem::path p(current);
        std::string name = p.filename().string();
        if (name.empty() || name == "." || name == "..")
            return RealFolder(current);
        const std::string folder = RealFolder(p.parent_path().empty() ? "." : p.parent_path().string());
        current = Join(folder, name);
        if (UnderProc(current)) {
            procLink = true;
            return current;
        }
        struct stat st { };
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return current;
            throw EFileError("Cannot open", current, errno);
        }
        if (!S_ISLNK(st.st_mode))
            return current;
        std::vector<char> link(PATH_MAX);
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size() - 1);
        if (n < 0)
            throw EFileError("Cannot open", current, errno);
        const std::string to(link.data(), static_cast<size_t>(n));
        current = !to.empty() && to[0] == '/' ? to : Join(folder, to);
    }
    throw EFileError("Cannot open", path, ELOOP);
}

std::string RandomTempName()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".lw-";
    for (int i = 0; i < 6; ++i)
        name += kLetters[SecureRandomBelow(sizeof kLetters - 1)];
    return name;
}

// Links an open unnamed file to path; fails with EEXIST when path exists.
int LinkDescriptor(int fd, const std::string& path)
{
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM)
        return -1;
    // Without CAP_DAC_READ_SEARCH the descriptor is linked through its /proc entry.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

std::vector<std::string> AttributeNames(const std::string& path)
{
    for (;;) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP)
                return {};
            throw EFileError("Cannot read the extended attributes of", path, errno);
        }
        std::vector<char> list(static_cast<size_t>(size));
        const ssize_t got = ::listxattr(path.c_str(), list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (got < 0)
            throw EFileError("Cannot read the extended attributes of", path, errno);
        std::vector<std::string> names;
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            const std::string name(list.data() + at);
            at += name.size() + 1;
            if (!name.empty())
                names.push_back(name);
        }
        return names;
    }
}

// An attribute the user could not have set (security.*, trusted.*) is the system's business:
// when it cannot be copied, the new file gets the system's default instead.
bool UserSettable(const std::string& name)
{
    return name.rfind("user.", 0) == 0 || name.rfind("system.posix_acl_", 0) == 0;
}

} // namespace

TAtomicFile::TAtomicFile(std::string target, std::optional<mode_t> mode)
{
    bool procLink = false;
    target_ = FollowLinks(target, procLink);
    if (procLink) {
        struct stat st { };
        OpenWriteThrough(target, ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode));
        target_ = std::move(target);
        return;
    }
    folder_ = std::filesystem::path(target_).parent_path().string();
    if (folder_.empty())
        folder_ = "/";

    struct stat st { };
    if (::lstat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw EFileError("Cannot write", target_, EISDIR);
        if (!S_ISREG(st.st_mode)) {
            OpenWriteThrough(target_, false);
            return;
        }
        // A file its owner made read-only is not replaced behind its back.
        if (::access(target_.c_str(), W_OK) != 0)
            throw EFileError("Cannot write", target_, errno);
        replaced_ = st;
    }
    mode_ = mode ? *mode : replaced_ ? (replaced_->st_mode & 07777) : (0666 & ~CurrentUmask());
    CreateTemporary();
}

void TAtomicFile::OpenWriteThrough(const std::string& path, bool truncate)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EFileError("Cannot open", path, errno);
    stream_ = std::make_unique<TFileStream>(fd, path, true);
}

void TAtomicFile::CreateTemporary()
{
    int fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        stream_ = std::make_unique<TFileStream>(fd, target_, false);
        return;
    }
    // Kernels and file systems without unnamed temporary files answer one of these.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        throw EFileError("Cannot create a temporary file in", folder_, errno);

    std::string pattern = Join(folder_, ".lw-XXXXXX");
    {
        InterruptsHeld held;
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw EFileError("Cannot create a temporary file in", folder_, errno);
        namedTemp_ = pattern;
        namedTempGuard_ = std::make_unique<RemoveOnInterrupt>(namedTemp_);
    }
    stream_ = std::make_unique<TFileStream>(fd, namedTemp_, false);
}

TAtomicFile::~TAtomicFile()
{
    if (!done_ && !namedTemp_.empty()) {
        stream_.reset();
        ::unlink(namedTemp_.c_str());
    }
}

void TAtomicFile::KeepAttributes()
{
    const int fd = stream_->Handle();
    if (replaced_) {
        // Owner first: a change of owner clears the set-user-ID bits that fchmod then sets.
        if (replaced_->st_uid != ::geteuid() || replaced_->st_gid != ::getegid()) {
            if (::fchown(fd, replaced_->st_uid, replaced_->st_gid) != 0)
                (void)::fchown(fd, static_cast<uid_t>(-1), replaced_->st_gid);
        }
        bool hadAcl = false;
        for (const std::string& name : AttributeNames(target_)) {
            hadAcl = hadAcl || name == kAccessAcl;
            std::vector<char> value;
            ssize_t size = 0;
            for (;;) {
                size = ::getxattr(target_.c_str(), name.c_str(), nullptr, 0);
                if (size < 0)
                    break;
                value.resize(static_cast<size_t>(size));
                size = ::getxattr(target_.c_str(), name.c_str(), value.data(), value.size());
                if (size >= 0 || errno != ERANGE)
                    break;
            }
            if (size < 0) {
                if (errno == ENODATA)
                    continue; // removed meanwhile
                throw EFileError("Cannot read the extended attributes of", target_, errno);
            }
            if (::fsetxattr(fd, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0 && UserSettable(name))
                throw EFileError("Cannot keep the extended attribute " + name + " of", target_, errno);
        }
        // A default ACL of the folder must not add entries the replaced file did not have.
        if (!hadAcl)
            (void)::fremovexattr(fd, kAccessAcl);
    }
    // The final permissions come last: a read-only mode must not stop the writing, and they
    // set the ACL mask to what the replaced file had.
    if (::fchmod(fd, mode_) != 0)
        throw EFileError("Cannot write", target_, errno);
}

void TAtomicFile::LinkIntoPlace()
{
    const int fd = stream_->Handle();
    // Nothing there yet: the file gets its name directly, never replacing one that appeared.
    if (!replaced_ && LinkDescriptor(fd, target_) == 0)
        return;
    if (!replaced_ && errno != EEXIST)
        throw EFileError("Cannot create", target_, errno);
    for (int attempt = 0;; ++attempt) {
        const std::string temp = Join(folder_, RandomTempName());
        InterruptsHeld held;
        RemoveOnInterrupt guard(temp);
        if (LinkDescriptor(fd, temp) != 0) {
            if (errno == EEXIST && attempt < 100)
                continue;
            throw EFileError("Cannot create a temporary file in", folder_, errno);
        }
        if (::rename(temp.c_str(), target_.c_str()) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            throw EFileError("Cannot replace", target_, err);
        }
        return;
    }
}

void TAtomicFile::Commit()
{
    if (stream_->Sequential()) {
        done_ = true;
        stream_->Close();
        return;
    }
    try {
        KeepAttributes();
        stream_->Sync();
        if (namedTemp_.empty()) {
            LinkIntoPlace();
            done_ = true;
            stream_->Close();
            return;
        }
        stream_->Close();
        InterruptsHeld held;
        if (::rename(namedTemp_.c_str(), target_.c_str()) != 0)
            throw EFileError("Cannot replace", target_, errno);
        namedTempGuard_.reset();
        done_ = true;
    } catch (...) {
        stream_.reset();
        if (!namedTemp_.empty())
            ::unlink(namedTemp_.c_str());
        namedTempGuard_.reset();
        done_ = true;
        throw;
    }
    // The data was flushed before the rename, so after a crash the target is either the old
    // file or the new one, both complete; the folder itself is not flushed, which would cost
    // a second journal commit on every write.
}

void ReplaceFileContents(const std::string& path, std::string_view bytes, std::optional<mode_t> mode)
{
    TAtomicFile file(path, mode);
    file.Stream().Write(bytes);
    file.Commit();
}

bool WritesThrough(const std::string& path)
{
    try {
        bool procLink = false;
        const std::string target = FollowLinks(path, procLink);
        struct stat st { };
        return procLink || (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
    } catch (const EFileError&) {
        return false;
    }
}

} // namespace lw
