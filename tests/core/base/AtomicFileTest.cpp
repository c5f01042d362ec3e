#include "core/base/AtomicFile.h"

#include "core/base/Errors.h"
#include "core/base/RemoveOnInterrupt.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace lw {
namespace {

namespace fs = std::filesystem;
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
