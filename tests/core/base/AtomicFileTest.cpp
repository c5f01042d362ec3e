#include "core/base/AtomicFile.h"

#include "core/base/Errors.h"
#include "core/base/RemoveOnInterrupt.h"
#include "support/TestSupport.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace lw {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> Attribute(const std::string& path, const char* name)
{
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    if (n < 0)
        return std::nullopt;
    return std::string(value, static_cast<size_t>(n));
}

// A POSIX access ACL as the kernel stores it: version 2, then (tag, permissions, id) entries.
std::string Acl(std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries)
{
    auto le = [](uint32_t v, int n) {
        std::string b;
        for (int i = 0; i < n; ++i)
            b += char(v >> (8 * i));
        return b;
    };
    std::string out = le(2, 4);
    for (const auto& [tag, perm, id] : entries)
        out += le(tag, 2) + le(perm, 2) + le(id, 4);
    return out;
}
constexpr uint16_t kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;

TEST(AtomicFile, ReplacingKeepsModeOwnerAndExtendedAttributes)
{
    TempDir dir;
    const std::string path = dir.File("picture.jpg");
    WriteFileBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    if (::setxattr(path.c_str(), "user.origin", "camera", 6, 0) != 0)
        GTEST_SKIP() << "no user extended attributes on this file system";
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0); // another user's picture

    ReplaceFileContents(path, "new");
    EXPECT_EQ(ReadFileBytes(path), "new");
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Attribute(path, "user.origin"), "camera");
    if (root) {
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(st.st_gid, 4343u);
    }
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string> { "picture.jpg" });
}

TEST(AtomicFile, AccessAclKeptAndNoneAddedFromTheFolderDefault)
{
    TempDir dir;
    const std::string withAcl = dir.File("shared.jpg");
    const std::string plain = dir.File("plain.jpg");
    WriteFileBytes(withAcl, "old");
    WriteFileBytes(plain, "old");
    ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);
    const std::string acl = Acl({ { kUserObj, 6, kNoId }, { kUser, 4, 4242 }, { kGroupObj, 4, kNoId },
        { kMask, 4, kNoId }, { kOther, 0, kNoId } });
    if (::setxattr(withAcl.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no POSIX ACLs on this file system";
    // Files made in the folder from now on get a named entry and a group that may write.
    const std::string folderDefault = Acl({ { kUserObj, 6, kNoId }, { kUser, 6, 4243 }, { kGroupObj, 6, kNoId },
        { kMask, 6, kNoId }, { kOther, 0, kNoId } });
    ASSERT_EQ(
        ::setxattr(dir.Path().c_str(), "system.posix_acl_default", folderDefault.data(), folderDefault.size(), 0), 0);

    ReplaceFileContents(withAcl, "new");
    ReplaceFileContents(plain, "new");
    EXPECT_EQ(Attribute(withAcl, "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(plain, "system.posix_acl_access"), std::nullopt);
    struct stat st { };
    ASSERT_EQ(::stat(plain.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u); // the group still may not write
    ASSERT_EQ(::stat(withAcl.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 070, 040u);
}

TEST(AtomicFile, NamesUpToTheLongestAFolderTakes)
{
    TempDir dir;
    for (const size_t length : { 248u, 250u, 255u }) {
        const std::string path = dir.File(std::string(length - 4, 'n') + ".jpg");
        ReplaceFileContents(path, "first");
        ReplaceFileContents(path, "second");
        EXPECT_EQ(ReadFileBytes(path), "second") << length;
        fs::remove(path);
    }
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(AtomicFile, LinksAreFollowedAndStayLinks)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "real");
    WriteFileBytes(dir.File("real/picture.jpg"), "old");
    fs::create_symlink("real/picture.jpg", dir.Path() / "link.jpg");
    fs::create_symlink("real/new.jpg", dir.Path() / "dangling.jpg");

    ReplaceFileContents(dir.File("link.jpg"), "through the link");
    ReplaceFileContents(dir.File("dangling.jpg"), "created where it points");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.jpg"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "dangling.jpg"));
    EXPECT_EQ(ReadFileBytes(dir.File("real/picture.jpg")), "through the link");
    EXPECT_EQ(ReadFileBytes(dir.File("real/new.jpg")), "created where it points");
    EXPECT_EQ(FilesIn(dir.Path() / "real"), (std::vector<std::string> { "new.jpg", "picture.jpg" }));

    // A link to a link to nothing in a missing folder is not replaced by a file.
    fs::create_symlink("gone/x.jpg", dir.Path() / "nowhere.jpg");
    EXPECT_THROW(ReplaceFileContents(dir.File("nowhere.jpg"), "x"), EFileError);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "nowhere.jpg"));
    EXPECT_THROW(ReplaceFileContents(dir.File("real"), "x"), EFileError);
}

// What a reader at the other end of a FIFO receives while bytes are written to path.
std::string ReadThroughFifo(const std::string& fifo, const std::string& path, const std::string& bytes)
{
    auto reader = std::async(std::launch::async, [&] { return ReadFileBytes(fifo); });
    ReplaceFileContents(path, bytes);
    return reader.get();
}

TEST(AtomicFile, OutputsThatAreNotRegularFilesAreWrittenThrough)
{
    TempDir dir;
    const std::string fifo = dir.File("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("out.fifo", dir.Path() / "fifo-link");
    const std::string big(300000, 'b'); // more than a pipe holds at once

    EXPECT_EQ(ReadThroughFifo(fifo, fifo, "to the fifo"), "to the fifo");
    EXPECT_EQ(ReadThroughFifo(fifo, dir.File("fifo-link"), big), big);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "fifo-link"));
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string> { "fifo-link", "out.fifo" }));

    // An open descriptor named through /dev/fd, as /dev/stdout is.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ReplaceFileContents("/dev/fd/" + std::to_string(ends[1]), "to the pipe");
    ::close(ends[1]);
    char got[32] = {};
    EXPECT_EQ(::read(ends[0], got, sizeof got), 11);
    EXPECT_STREQ(got, "to the pipe");
    ::close(ends[0]);

    // The same through /dev/fd onto a regular file: it is written, not swapped for another.
    const int fd = ::open(dir.File("held.txt").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    WriteFileBytes(dir.File("held.txt"), "a longer old text");
    ReplaceFileContents("/dev/fd/" + std::to_string(fd), "new");
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), 3); // the descriptor sees the new bytes
    ::close(fd);
    EXPECT_EQ(ReadFileBytes(dir.File("held.txt")), "new");
}

// Another local user's link planted in a shared folder must not send our output into a file
// of someone else's: followed only where the kernel's protection (fs.protected_symlinks) would
// follow it, whatever this machine's setting.
TEST(AtomicFile, LinksInASharedStickyFolderFollowedOnlyWhereTheKernelWould)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give links to other users";
    constexpr uid_t kSelf = 0, kOther = 4242, kFolderOwner = 4343;
    const struct {
        const char* label;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    } cases[] {
        { "another user's link in a sticky folder everyone may write", 01777, kSelf, kOther, false },
        { "the same link met as a folder on the way", 01777, kSelf, kOther, false },
        { "the folder owner's link", 01777, kFolderOwner, kFolderOwner, true },
        { "our own link in another user's shared folder", 01777, kFolderOwner, kSelf, true },
        { "another user's link in a folder that is not sticky", 0777, kSelf, kOther, true },
        { "another user's link in a sticky folder that only its group may write", 01775, kSelf, kOther, true },
    };
    for (const auto& c : cases) {
        const bool asFolder = std::string_view(c.label).find("folder on the way") != std::string_view::npos;
        TempDir dir;
        fs::create_directory(dir.Path() / "victim");
        const std::string victim = dir.File("victim/notes.txt");
        WriteFileBytes(victim, "the victim's notes");
        const fs::path shared = dir.Path() / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        const fs::path link = shared / (asFolder ? "photos" : "out.jpg");
        fs::create_symlink(asFolder ? dir.Path() / "victim" : fs::path(victim), link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
        const std::string output = asFolder ? (link / "notes.txt").string() : link.string();

        if (c.followed) {
            ReplaceFileContents(output, "written");
            EXPECT_EQ(ReadFileBytes(victim), "written") << c.label;
        } else {
            try {
                ReplaceFileContents(output, "written");
                ADD_FAILURE() << c.label << ": written through the link";
            } catch (const EFileError& e) {
                EXPECT_THAT(e.what(), HasSubstr("symbolic link of another user in a shared folder")) << c.label;
            }
            EXPECT_EQ(ReadFileBytes(victim), "the victim's notes") << c.label;
            EXPECT_EQ(FilesIn(dir.Path() / "victim"), std::vector<std::string> { "notes.txt" }) << c.label;
        }
        EXPECT_TRUE(fs::is_symlink(link)) << c.label;
    }
}

// An output that is not a regular file is opened by the name that was looked at: another user
// who swaps it in a shared folder for a link to a victim's file, between the look and the
// open, must not have the output written into the victim's file.
TEST(AtomicFile, AnOutputSwappedForALinkWhileItIsOpenedIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    TempDir dir;
    const std::string victim = dir.File("notes.txt");
    WriteFileBytes(victim, "the victim's notes");
    const fs::path shared = dir.Path() / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string output = (shared / "out.jpg").string();
    const std::string spare = (shared / "spare").string();
    ASSERT_EQ(::mkfifo(output.c_str(), 0666), 0);
    // Our own reader keeps the FIFO from blocking its writers wherever its name is.
    const int reader = ::open(output.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    fs::create_symlink(victim, spare);
    ASSERT_EQ(::lchown(spare.c_str(), 4242, 0), 0);

    std::atomic<bool> stop { false };
    std::thread swapper([&] {
        while (!stop)
            (void)::renameat2(AT_FDCWD, output.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
    });
    int written = 0;
    for (int i = 0; i < 20000 && ReadFileBytes(victim) == "the victim's notes"; ++i) {
        try {
            TAtomicFile file(output);
            file.Stream().Write("x");
            file.Commit();
            ++written;
        } catch (const EFileError&) {
            // The link seen and refused, or the name found changed at the open.
        }
        char drain[4096];
        while (::read(reader, drain, sizeof drain) > 0) { }
    }
    stop = true;
    swapper.join();
    ::close(reader);
    EXPECT_EQ(ReadFileBytes(victim), "the victim's notes");
    EXPECT_GT(written, 0); // the FIFO was written when it was the one opened
}

// Sets an environment variable while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, bool set)
        : name_(name)
    {
        if (const char* old = ::getenv(name))
            old_ = old;
        if (set)
            ::setenv(name, "1", 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Where the file system has no unnamed temporary files (FUSE, some network file systems).
constexpr char kNoTmpfile[] = "LANTERNWICK_TEST_NO_TMPFILE";

TEST(AtomicFile, AFileThatAppearsDuringTheWriteIsLeftAloneAndTheWriteRefused)
{
    for (const bool named : { false, true }) {
        ScopedVariable road(kNoTmpfile, named);
        TempDir dir;
        const std::string path = dir.File("new.jpg");
        TAtomicFile file(path);
        file.Stream().Write("ours");
        WriteFileBytes(path, "theirs");
        try {
            file.Commit();
            ADD_FAILURE() << "named " << named << ": the file that appeared was replaced";
        } catch (const EFileError& e) {
            EXPECT_THAT(e.what(), HasSubstr("appeared while the new one was being written")) << named;
        }
        EXPECT_EQ(ReadFileBytes(path), "theirs") << named;
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string> { "new.jpg" }) << named;
    }
}

// A kill -9 leaves a named temporary file where there are no unnamed ones (and, for a moment,
// between the link and the rename of a replacement). Its name says whose it is, and the next
// write into the folder removes it once that process is gone; anything else stays.
TEST(AtomicFile, TemporariesOfKilledWritersAreRemovedByTheNextWriteAndNothingElse)
{
    ScopedVariable road(kNoTmpfile, true);
    TempDir dir;
    const std::string path = dir.File("picture.jpg");
    WriteFileBytes(path, "old");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        TAtomicFile file(path);
        file.Stream().Write(std::string(1 << 20, 'n'));
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(writer, SIGKILL);
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
    ::close(ready[0]);
    ::close(ready[1]);

    const std::string deadPrefix = ".lw-" + std::to_string(writer) + "-";
    std::vector<std::string> names = FilesIn(dir.Path());
    ASSERT_EQ(names.size(), 2u);
    ASSERT_THAT(names[0], StartsWith(deadPrefix));
    const std::string host = names[0].substr(deadPrefix.size(), names[0].size() - deadPrefix.size() - 7);
    const std::vector<std::string> kept {
        ".lw-" + std::to_string(::getppid()) + "-" + host + "-Ab3dE9", // a process that runs
        deadPrefix + "elsewhere.example.org-Ab3dE9", // another machine's process
        ".lw-Ab3dE9", // an older naming, which says nothing of its process
        deadPrefix + host + "-Ab3dE9.jpg", // not of our naming
    };
    for (const auto& name : kept)
        WriteFileBytes(dir.File(name), "x");

    // The next write on either road, unnamed (a replacement) or named.
    for (const bool named : { false, true }) {
        ScopedVariable nextRoad(kNoTmpfile, named);
        WriteFileBytes(dir.File(deadPrefix + host + "-Zz9Yy8"), "left by the link before a rename");
        ReplaceFileContents(path, "new");
        std::vector<std::string> expected = kept;
        expected.push_back("picture.jpg");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesIn(dir.Path()), expected) << "named " << named;
        EXPECT_EQ(ReadFileBytes(path), "new");
    }
}

// A file system that cannot keep a mode, an owner or an attribute (FAT through FUSE) still
// takes the picture; one that cannot take the data does not, and the old file stays.
TEST(AtomicFile, WhatTheFileSystemCannotKeepIsLeftOutButTheDataMustBeWritten)
{
    const struct {
        const char* label;
        long call;
        int error;
        bool written;
    } cases[] {
        { "no modes", SYS_fchmod, ENOSYS, true },
        { "no modes here", SYS_fchmod, EOPNOTSUPP, true },
        { "a mode it cannot store", SYS_fchmod, EPERM, true },
        { "no owners", SYS_fchown, ENOSYS, true },
        { "no extended attributes", SYS_fsetxattr, EOPNOTSUPP, true },
        { "no list of attributes", SYS_listxattr, ENOSYS, true },
        { "no room for the data", SYS_pwrite64, ENOSPC, false },
        { "the data cannot be flushed", SYS_fsync, EIO, false },
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.File("picture.jpg");
        WriteFileBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        (void)::setxattr(path.c_str(), "user.origin", "camera", 6, 0);
        if (::geteuid() == 0)
            ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0); // so that the owner is set too
        const int code = test::InChild([&] {
            if (!test::FailSystemCall(c.call, c.error))
                return 2;
            try {
                ReplaceFileContents(path, "new");
                return 0;
            } catch (const EFileError&) {
                return 1;
            }
        });
        if (code == 2)
            GTEST_SKIP() << "the kernel refuses a seccomp filter here";
        EXPECT_EQ(code, c.written ? 0 : 1) << c.label;
        EXPECT_EQ(ReadFileBytes(path), c.written ? "new" : "old") << c.label;
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string> { "picture.jpg" }) << c.label;
    }
}

TEST(RemoveOnInterrupt, InterruptRemovesWatchedFilesAndEndsTheProcessAsTheSignalWould)
{
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP }) {
        TempDir dir;
        const std::string watched = dir.File(".lw-watched");
        const std::string released = dir.File(".lw-released");
        const std::string folder = dir.File(".lw-folder");
        WriteFileBytes(watched, "partial");
        WriteFileBytes(released, "renamed into place");
        fs::create_directory(folder);
        WriteFileBytes(folder + "/a", "a");
        WriteFileBytes(folder + "/.b", "b");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RemoveOnInterrupt keep(released);
            keep.Release();
            RemoveOnInterrupt guard(watched);
            RemoveOnInterrupt folderGuard(folder, RemoveOnInterrupt::Kind::Folder);
            ::raise(signalNumber);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber;
        EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string> { ".lw-released" }) << signalNumber;
    }
}

TEST(RemoveOnInterrupt, AnInterruptInAForkedChildLeavesTheParentsFiles)
{
    TempDir dir;
    const std::string watched = dir.File(".lw-parent");
    WriteFileBytes(watched, "partial");
    RemoveOnInterrupt guard(watched);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(fs::exists(watched));
}

} // namespace
} // namespace lw
