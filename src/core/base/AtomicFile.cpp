#include "core/base/AtomicFile.h"

#include "core/base/Errors.h"
#include "core/base/SecureRandom.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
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

bool UnderProc(const std::string& path)
{
    return path.rfind("/proc/", 0) == 0;
}

std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at)
            parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

// The kernel's rule for links in shared folders (fs.protected_symlinks), applied whatever the
// machine's setting: another user's link planted in /tmp must not send our output into a file
// of the victim's.
void RequireFollowable(const std::string& link, const struct stat& linkStat, const std::string& folder)
{
    struct stat dir { };
    if (::stat(folder.c_str(), &dir) != 0)
        throw EFileError("Cannot open the folder", folder, errno);
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    if (!shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == dir.st_uid)
        return;
    throw EFileError("Cannot write", link,
        std::string("it is a symbolic link of another user in a shared folder (sticky and writable by everyone); "
                    "it is not followed"));
}

// Where path leads once its symbolic links are followed, walked here one name at a time so
// that every link met is held to the rule of shared folders: the real path (without links)
// of a name that either does not exist or is not a link. A path through /proc (such as
// /dev/stdout) names an open file rather than a place: procLink is set and the walk stops.
// found, when given, receives what the name is (st_mode 0 when it does not exist).
std::string FollowLinks(const std::string& path, bool& procLink, struct stat* found = nullptr)
{
    procLink = false;
    struct stat last { };
    std::vector<std::string> pending = Components(path);
    std::reverse(pending.begin(), pending.end()); // the next name is at the back
    std::string resolved; // without links; empty is the root
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            throw EFileError("Cannot open the folder", ".", errno);
        resolved = cwd == std::string_view("/") ? std::string() : std::string(cwd);
    }
    int hops = 0;
    bool stepsBack = false;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        stepsBack = name == "." || name == "..";
        if (name == ".")
            continue;
        if (name == "..") {
            resolved.erase(std::min(resolved.rfind('/'), resolved.size()));
            continue;
        }
        const std::string current = resolved + "/" + name;
        if (UnderProc(current)) {
            procLink = true;
            return current;
        }
        struct stat& st = last;
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT && pending.empty()) {
                if (found)
                    *found = {};
                return current;
            }
            throw EFileError(pending.empty() ? "Cannot open" : "Cannot open the folder", current, errno);
        }
        if (S_ISLNK(st.st_mode)) {
            if (++hops > kMaxLinks)
                throw EFileError("Cannot open", path, ELOOP);
            RequireFollowable(current, st, resolved.empty() ? "/" : resolved);
            std::vector<char> link(PATH_MAX);
            const ssize_t n = ::readlink(current.c_str(), link.data(), link.size() - 1);
            if (n < 0)
                throw EFileError("Cannot open", current, errno);
            const std::string to(link.data(), static_cast<size_t>(n));
            std::vector<std::string> more = Components(to);
            pending.insert(pending.end(), more.rbegin(), more.rend());
            if (!to.empty() && to[0] == '/')
                resolved.clear();
            continue;
        }
        if (!pending.empty() && !S_ISDIR(st.st_mode))
            throw EFileError("Cannot open the folder", current, ENOTDIR);
        resolved = current;
    }
    const std::string result = resolved.empty() ? "/" : resolved;
    // A path such as "dir/.." or "/" ends on a folder that was not looked at last.
    if (found && (last.st_mode == 0 || stepsBack) && ::lstat(result.c_str(), &last) != 0)
        throw EFileError("Cannot open", result, errno);
    if (found)
        *found = last;
    return result;
}

// A test switch: behaves as a file system without unnamed temporary files, so that the named
// road can be tried on any machine.
bool UnnamedTemporariesRefused()
{
    return ::getenv("LANTERNWICK_TEST_NO_TMPFILE") != nullptr;
}

int OpenUnnamed(const std::string& folder, int flags)
{
    if (UnnamedTemporariesRefused()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(folder.c_str(), O_TMPFILE | flags, 0600);
}

// Kernels and file systems without unnamed temporary files answer one of these.
bool NoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The host in a temporary file's name: a folder shared by several machines (a network file
// system) must not have one machine judge another's process ids.
std::string HostTag()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return "localhost";
    std::string tag;
    for (const char* c = host; *c && tag.size() < 64; ++c)
        tag += std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-' ? *c : '_';
    return tag;
}

// Every named temporary file of the writer starts so: its process and its machine.
std::string TempPrefix()
{
    return ".lw-" + std::to_string(::getpid()) + "-" + HostTag() + "-";
}

std::string RandomTempName()
{
    // 64 letters: six random bytes give six letters in one call, without bias.
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";
    static_assert(sizeof kLetters - 1 == 64);
    unsigned char random[6];
    SecureRandomBytes(random, sizeof random);
    std::string name = TempPrefix();
    for (const unsigned char r : random)
        name += kLetters[r % 64];
    return name;
}

// The process that made a temporary file of ours on this machine, from its name; 0 for any
// other name.
pid_t LeftoverOwner(std::string_view name, std::string_view host)
{
    constexpr std::string_view kStart = ".lw-";
    if (!name.starts_with(kStart))
        return 0;
    name.remove_prefix(kStart.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9)
        return 0;
    pid_t pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    name.remove_prefix(dash + 1);
    // HOST-XXXXXX, the last six of mkostemp's or our own letters.
    if (name.size() != host.size() + 7 || !name.starts_with(host) || name[host.size()] != '-')
        return 0;
    for (const char c : name.substr(host.size() + 1)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.')
            return 0;
    }
    return pid;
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

// What a write says when its new file's name was taken by another file meanwhile.
constexpr char kAppeared[] = "a file of this name appeared while the new one was being written; it was left as "
                             "it is, and nothing was written";

// What a write through says when its output's name was given to another file as it was opened.
constexpr char kSwapped[] = "it was replaced by another file or a link while it was being opened; nothing was "
                            "written";

// A file system that cannot keep a mode, an owner or an attribute answers one of these.
bool CannotKeep(int error)
{
    return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

std::vector<std::string> AttributeNames(const std::string& path)
{
    for (;;) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0) {
            if (CannotKeep(errno))
                return {};
            throw EFileError("Cannot read the extended attributes of", path, errno);
        }
        if (size == 0)
            return {};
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
    struct stat st { };
    target_ = FollowLinks(target, procLink, &st);
    if (procLink) {
        OpenWriteThrough(target, ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode));
        target_ = std::move(target);
        return;
    }
    folder_ = std::filesystem::path(target_).parent_path().string();
    if (folder_.empty())
        folder_ = "/";

    if (st.st_mode != 0) {
        if (S_ISDIR(st.st_mode))
            throw EFileError("Cannot write", target_, EISDIR);
        if (!S_ISREG(st.st_mode)) {
            // The name was looked at without following it. In a shared folder another user may
            // put a link or another file in its place before the open: the open follows no link
            // and must find the very file that was looked at.
            OpenWriteThrough(target_, false, O_NOFOLLOW);
            struct stat opened { };
            if (::fstat(stream_->Handle(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
                stream_.reset();
                throw EFileError("Cannot write", target_, std::string(kSwapped));
            }
            return;
        }
        // A file its owner made read-only is not replaced behind its back, not even by root.
        if ((st.st_mode & 0222) == 0)
            throw EFileError("Cannot write", target_, std::string("it is read-only (no write permission)"));
        if (::access(target_.c_str(), W_OK) != 0)
            throw EFileError("Cannot write", target_, errno);
        replaced_ = st;
    }
    mode_ = mode ? *mode : replaced_ ? (replaced_->st_mode & 07777) : (0666 & ~CurrentUmask());
    CreateTemporary();
}

void TAtomicFile::OpenWriteThrough(const std::string& path, bool truncate, int flags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (truncate ? O_TRUNC : 0) | flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ELOOP && (flags & O_NOFOLLOW))
        throw EFileError("Cannot write", path, std::string(kSwapped));
    if (fd < 0)
        throw EFileError("Cannot open", path, errno);
    stream_ = std::make_unique<TFileStream>(fd, path, true);
}

namespace {

// An unnamed file in folder, or -1 where its file system has none (then a named one is made).
int OpenUnnamedTemporary(const std::string& folder)
{
    const int fd = OpenUnnamed(folder, O_RDWR | O_CLOEXEC);
    if (fd < 0 && !NoUnnamedFiles(errno))
        throw EFileError("Cannot create a temporary file in", folder, errno);
    return fd;
}

// A named temporary file of our own naming; its path goes to name. Called with interrupts held,
// so the name is known before a signal can ask for its removal.
int OpenNamedTemporary(const std::string& folder, std::string& name)
{
    std::string pattern = Join(folder, TempPrefix() + "XXXXXX");
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw EFileError("Cannot create a temporary file in", folder, errno);
    name = std::move(pattern);
    return fd;
}

} // namespace

void TAtomicFile::CreateTemporary()
{
    int fd = OpenUnnamedTemporary(folder_);
    if (fd >= 0) {
        stream_ = std::make_unique<TFileStream>(fd, target_, false);
        return;
    }
    RemoveLeftovers(folder_);
    {
        InterruptsHeld held;
        fd = OpenNamedTemporary(folder_, namedTemp_);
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
        // Where it is not permitted, or not kept by the file system, the file stays ours.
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
                if (errno == ENODATA || CannotKeep(errno))
                    continue; // removed meanwhile, or not of a kind this file system keeps
                throw EFileError("Cannot read the extended attributes of", target_, errno);
            }
            if (::fsetxattr(fd, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0 && UserSettable(name)
                && !CannotKeep(errno))
                throw EFileError("Cannot keep the extended attribute " + name + " of", target_, errno);
        }
        // A default ACL of the folder must not add entries the replaced file did not have.
        if (!hadAcl)
            (void)::fremovexattr(fd, kAccessAcl);
    }
    // The final permissions come last: a read-only mode must not stop the writing, and they
    // set the ACL mask to what the replaced file had. A file system that keeps no modes (FAT
    // through FUSE) refuses them, even on our own new file, with one of these: the data is
    // what matters there.
    if (::fchmod(fd, mode_) != 0 && !CannotKeep(errno) && errno != EPERM)
        throw EFileError("Cannot write", target_, errno);
}

void TAtomicFile::LinkIntoPlace()
{
    const int fd = stream_->Handle();
    // Nothing was there at the start: the file gets its name directly, and a file that
    // appeared meanwhile is someone else's.
    if (!replaced_) {
        if (LinkDescriptor(fd, target_) == 0)
            return;
        if (errno == EEXIST)
            throw EFileError("Cannot create", target_, std::string(kAppeared));
        throw EFileError("Cannot create", target_, errno);
    }
    // A name is needed for the rename over the old file; a kill -9 between the two steps
    // leaves it, and this removes what earlier writes left.
    RemoveLeftovers(folder_);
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

void TAtomicFile::RenameIntoPlace()
{
    InterruptsHeld held;
    if (replaced_) {
        if (::rename(namedTemp_.c_str(), target_.c_str()) != 0)
            throw EFileError("Cannot replace", target_, errno);
        return;
    }
    // Never over a file that appeared meanwhile: a rename that does not replace, or where the
    // file system has none, a second name and the first one removed.
    if (::renameat2(AT_FDCWD, namedTemp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        throw EFileError("Cannot create", target_, std::string(kAppeared));
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw EFileError("Cannot create", target_, errno);
    if (::link(namedTemp_.c_str(), target_.c_str()) == 0) {
        ::unlink(namedTemp_.c_str());
        return;
    }
    if (errno == EEXIST)
        throw EFileError("Cannot create", target_, std::string(kAppeared));
    if (errno != EPERM && !CannotKeep(errno))
        throw EFileError("Cannot create", target_, errno);
    // Neither (FAT through FUSE): the best left is to look just before.
    struct stat st { };
    if (::lstat(target_.c_str(), &st) == 0)
        throw EFileError("Cannot create", target_, std::string(kAppeared));
    if (::rename(namedTemp_.c_str(), target_.c_str()) != 0)
        throw EFileError("Cannot create", target_, errno);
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
        RenameIntoPlace();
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

void CopyFileData(TFileStream& in, int64_t inPos, TFileStream& out, int64_t outPos, int64_t count)
{
    const int64_t end = outPos + count;
    loff_t from = inPos;
    loff_t to = outPos;
    bool inKernel = !out.Sequential();
    std::vector<char> buffer;
    while (count > 0) {
        const int64_t chunk = std::min(count, kCopyChunkBytes - to % kCopyChunkBytes);
        int64_t left = chunk;
        while (left > 0 && inKernel) {
            const ssize_t n = ::copy_file_range(in.Handle(), &from, out.Handle(), &to, static_cast<size_t>(left), 0);
            if (n > 0) {
                left -= n;
            } else if (n == 0) {
                throw EEndOfFile(in.Path());
            } else if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
                inKernel = false; // not between these files: the buffer from here on
            } else if (errno != EINTR) {
                throw EFileError("Cannot write", out.Path(), errno);
            }
        }
        if (left > 0) {
            if (buffer.empty())
                buffer.resize(static_cast<size_t>(std::min<int64_t>(count, int64_t(1) << 20)));
            in.SetPosition(from);
            out.SetPosition(to);
            while (left > 0) {
                const size_t step = static_cast<size_t>(std::min<int64_t>(left, int64_t(buffer.size())));
                if (in.Read(buffer.data(), step) != step)
                    throw EEndOfFile(in.Path());
                out.Write(buffer.data(), step);
                left -= static_cast<int64_t>(step);
            }
            from = in.Position();
            to = out.Position();
        }
        count -= chunk;
        // The disk starts on this chunk while the next one is copied. Only a hint: the final
        // fsync is what promises the data, so a refusal (a pipe, a file system without it)
        // changes nothing.
        if (!out.Sequential())
            (void)::sync_file_range(out.Handle(), to - chunk, chunk, SYNC_FILE_RANGE_WRITE);
    }
    in.SetPosition(from);
    out.SetPosition(end);
}

int CreateScratchFile(const std::string& folder)
{
    int fd = OpenUnnamedTemporary(folder);
    if (fd >= 0)
        return fd;
    RemoveLeftovers(folder);
    // Named only for the moment it takes to open it, and named so that a later write
    // removes it if a kill -9 came in that moment.
    std::string name;
    InterruptsHeld held;
    fd = OpenNamedTemporary(folder, name);
    ::unlink(name.c_str());
    return fd;
}

void RemoveLeftovers(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return; // the write that follows says what is wrong with the folder
    const std::string host = HostTag();
    const uid_t self = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = LeftoverOwner(entry->d_name, host);
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st { };
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == self)
            (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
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
