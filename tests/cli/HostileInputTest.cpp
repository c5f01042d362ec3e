// What a careless or hostile command line does to files: outputs that are inputs, outputs and
// pictures that are not regular files, endless standard input, failed writes, interruptions.
#include "CliTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lw::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kPassword = "correct horse battery staple";

// Runs the program through a shell line ($0 is the program, $1... the arguments), ended by
// timeout(1) after a generous delay so that a fault makes the test fail instead of hanging.
CommandResult CliInShell(
    const std::string& line, const std::vector<std::string>& args = {}, std::string_view input = {})
{
    std::vector<std::string> argv { "timeout", "-s", "KILL", "60", "/bin/sh", "-c", line, LW_CLI_PROGRAM };
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, input);
}

size_t FilesIn(const std::filesystem::path& folder)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

std::string HiddenPicture(const TempDir& dir, const std::string& name, const std::string& message)
{
    const std::string picture = CopyFixture(dir, "baseline.jpg", name);
    const CommandResult r
        = Cli({ "hide", picture, "-m", message, "--password-file", WritePasswordFile(dir, kPassword, "hide-pw") });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::filesystem::remove(dir.File("hide-pw"));
    return picture;
}

struct SameFileCase {
    const char* label;
    // The arguments after the command word, given the folder's files.
    std::function<std::vector<std::string>(const TempDir&)> args;
};

void PrintTo(const SameFileCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliOutputIsAnInput : public ::testing::TestWithParam<SameFileCase> { };

// An output that is one of the inputs is refused before anything is read or written: every
// file stays byte for byte as it was, and nothing is added to the folder.
TEST_P(CliOutputIsAnInput, RefusedAndEveryFileKept)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    HiddenPicture(dir, "a.jpg", "first");
    HiddenPicture(dir, "b.jpg", "second");
    WritePasswordFile(dir, kPassword, "password.txt");
    WriteFileBytes(dir.File("message.jpg"), "a message\n");
    ASSERT_EQ(::link(dir.File("a.jpg").c_str(), dir.File("a-link.jpg").c_str()), 0);
    std::map<std::string, std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        before[entry.path().string()] = ReadFileBytes(entry.path().string());

    const CommandResult r = Cli(GetParam().args(dir));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsOneLine(r.err));
    EXPECT_THAT(r.err, HasSubstr("is the same file as"));
    EXPECT_EQ(FilesIn(dir.Path()), before.size());
    for (const auto& [path, bytes] : before)
        EXPECT_EQ(ReadFileBytes(path), bytes) << path;
}

INSTANTIATE_TEST_SUITE_P(Table, CliOutputIsAnInput,
    ::testing::Values(SameFileCase { "show onto its picture",
                          [](const TempDir& d) {
                              return std::vector<std::string> { "show", d.File("a.jpg"), "-o", d.File("a.jpg"),
                                  "--password-file", d.File("password.txt") };
                          } },
        SameFileCase { "show onto the second picture",
            [](const TempDir& d) {
                return std::vector<std::string> { "show", d.File("a.jpg"), d.File("b.jpg"), "-o", d.File("b.jpg"),
                    "--password-file", d.File("password.txt") };
            } },
        SameFileCase { "show onto the password file",
            [](const TempDir& d) {
                return std::vector<std::string> { "show", d.File("a.jpg"), "-o", d.File("password.txt"),
                    "--password-file", d.File("password.txt") };
            } },
        SameFileCase { "show onto a hard link of its picture",
            [](const TempDir& d) {
                return std::vector<std::string> { "show", d.File("a.jpg"), "-o", d.File("a-link.jpg"),
                    "--password-file", d.File("password.txt") };
            } },
        SameFileCase { "hide onto the message file through the .jpg rule", [](const TempDir& d) {
                          return std::vector<std::string> { "hide", d.File("a.jpg"), "-f", d.File("message.jpg"), "-o",
                              d.File("message"), "--password-file", d.File("password.txt") };
                      } }));

// An output named through /dev/stdin is the input that standard input is, whatever it feeds:
// a file given with < would be destroyed, and a pipe would take the bytes back to this program
// alone and wait for ever once full. Refused, and every file kept.
TEST(CliOutputIsStandardInput, RefusedForEveryInputItFeeds)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string picture = HiddenPicture(dir, "a.jpg", "first");
    const std::string password = WritePasswordFile(dir, kPassword);
    const std::string message = dir.File("message.txt");
    WriteFileBytes(message, "the message, kept\n");
    const struct {
        const char* label;
        std::string line; // $1 the picture, $2 the password file, $3 a message file
    } cases[] = {
        { "a picture from a pipe", "cat \"$1\" | \"$0\" hide - -m x --password-file \"$2\" -o /dev/stdin" },
        { "a message from a pipe", "cat \"$3\" | \"$0\" hide \"$1\" --password-file \"$2\" -o /dev/stdin" },
        { "a message from a file", "\"$0\" hide \"$1\" --password-file \"$2\" -o /dev/stdin < \"$3\"" },
        { "a password from a pipe", "cat \"$2\" | \"$0\" show \"$1\" --password-file - -o /dev/stdin" },
    };
    const std::string before = ReadFileBytes(picture);
    for (const auto& c : cases) {
        const CommandResult r = CliInShell(c.line, { picture, password, message });
        EXPECT_EQ(r.exitCode, 1) << c.label;
        EXPECT_EQ(r.err, "lanternwick-cli: /dev/stdin: is the same file as the input standard input; nothing was written\n")
            << c.label;
        EXPECT_EQ(ReadFileBytes(picture), before) << c.label;
        EXPECT_EQ(ReadFileBytes(message), "the message, kept\n") << c.label;
    }
}

// An output that exists and is not a regular file is written through, as a shell redirection
// does: a FIFO stays a FIFO and its reader gets the bytes; /dev/stdout is standard output.
TEST(CliOutputThatIsNotAFile, FifoAndStandardOutputAreWrittenThrough)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string picture = HiddenPicture(dir, "a.jpg", "line one\nline two\n");
    const std::string password = WritePasswordFile(dir, kPassword);
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    for (const std::string command : { "show", "hide" }) {
        auto reader = std::async(std::launch::async, [&] { return RunCommand({ "timeout", "60", "cat", fifo }); });
        std::vector<std::string> args { command, picture, "-o", fifo, "--password-file", password };
        if (command == "hide")
            args.insert(args.end(), { "-m", "through a FIFO" });
        const CommandResult r = CliInShell("exec timeout 60 \"$0\" \"$@\"", args);
        EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err;
        const CommandResult got = reader.get();
        if (command == "show") {
            EXPECT_EQ(got.out, "line one\nline two\n");
        } else {
            EXPECT_THAT(got.out, StartsWith("\xFF\xD8"));
            WriteFileBytes(dir.File("from-fifo.jpg"), got.out);
            EXPECT_EQ(Cli({ "show", dir.File("from-fifo.jpg"), "--password-file", password }).out, "through a FIFO");
        }
        struct stat st { };
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << command << " replaced the FIFO";
    }

    const CommandResult toStdout
        = CliInShell("exec \"$0\" show \"$1\" -o /dev/stdout --password-file \"$2\"", { picture, password });
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, "line one\nline two\n");

    // A link that points nowhere names the file to create, as with a redirection.
    std::filesystem::create_symlink("made-by-show.txt", dir.File("dangling"));
    EXPECT_EQ(Cli({ "show", picture, "-o", dir.File("dangling"), "--password-file", password }).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling")));
    EXPECT_EQ(ReadFileBytes(dir.File("made-by-show.txt")), "line one\nline two\n");

    // A descriptor's name writes into the open file, from its start, whatever it held before.
    for (const std::string command : { "show", "hide" }) {
        const std::string opened = dir.File(command + "-fd3");
        WriteFileBytes(opened, std::string(100000, 'z'));
        std::vector<std::string> args { command, picture, "-o", "/dev/fd/3", "--password-file", password };
        if (command == "hide")
            args.insert(args.end(), { "-m", "through a descriptor" });
        const CommandResult ok = CliInShell("exec \"$0\" \"$@\" 3>\"" + opened + "\"", args);
        EXPECT_EQ(ok.exitCode, 0) << command << ": " << ok.err;
        if (command == "show") {
            EXPECT_EQ(ReadFileBytes(opened), "line one\nline two\n");
        } else {
            EXPECT_EQ(Cli({ "show", opened, "--password-file", password }).out, "through a descriptor");
        }
    }

    // A regular file is replaced whole, keeping its mode and extended attributes.
    const std::string kept = dir.File("kept.txt");
    WriteFileBytes(kept, "old text that is longer than the message");
    ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
    const bool hasAttribute = ::setxattr(kept.c_str(), "user.lw-test", "v", 1, 0) == 0;
    EXPECT_EQ(Cli({ "show", picture, "-o", kept, "--force", "--password-file", password }).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(kept), "line one\nline two\n");
    struct stat st { };
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (hasAttribute) {
        char value[8] = {};
        EXPECT_EQ(::getxattr(kept.c_str(), "user.lw-test", value, sizeof value), 1);
    }
}

// A picture that is not a regular file is refused at once: a FIFO with no writer would make
// the reading wait for ever, /dev/zero would never end. The timeout only stops a hang.
TEST(CliSpecialPicture, FifoAndDeviceRefusedAtOnce)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string password = WritePasswordFile(dir, kPassword);
    const std::string fifo = dir.File("fifo.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& picture : { fifo, std::string("/dev/zero") }) {
        for (const std::string command : { "hide", "show", "info" }) {
            std::vector<std::string> args { command, picture };
            if (command != "info")
                args.insert(args.end(), { "--password-file", password });
            if (command == "hide")
                args.insert(args.end(), { "-m", "x" });
            const CommandResult r = CliInShell("exec \"$0\" \"$@\"", args);
            EXPECT_EQ(r.exitCode, 1) << command << " " << picture;
            EXPECT_EQ(r.err,
                "lanternwick-cli: " + picture
                    + ": not a regular file; a picture must be a file, or - for standard input\n");
        }
    }
}

// A message or password file that is a FIFO in a folder is refused at once: with no writer its
// opening would wait for ever. A pipe named through a descriptor, as <(...) gives, is read.
TEST(CliSpecialInput, FifoMessageAndPasswordFilesRefusedAtOnce)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string password = WritePasswordFile(dir, kPassword);
    const std::string picture = CopyFixture(dir, "baseline.jpg", "a.jpg");
    const std::string fifo = dir.File("fifo.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> refused {
        { "hide", picture, "-f", fifo, "--password-file", password },
        { "hide", picture, "-m", "x", "--password-file", fifo },
    };
    for (const auto& args : refused) {
        const CommandResult r = CliInShell("exec \"$0\" \"$@\"", args);
        EXPECT_EQ(r.exitCode, 1) << args[2];
        EXPECT_EQ(r.err, "lanternwick-cli: " + fifo + ": is a FIFO; give its text on standard input (-) instead\n");
    }
    const CommandResult piped = CliInShell(
        "printf 'through a pipe' | \"$0\" \"$@\"", { "hide", picture, "-f", "/dev/stdin", "--password-file", password });
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(Cli({ "show", picture, "--password-file", password }).out, "through a pipe");
}

// A picture from standard input is read only up to the start of its image data by show and
// info: behind a real picture an endless stream follows, and the answer still comes. An
// endless stream that is no picture is refused at its first bytes.
TEST(CliStandardInputPicture, ReadOnlyAsFarAsNeeded)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string picture = HiddenPicture(dir, "a.jpg", "from a pipe");
    const std::string password = WritePasswordFile(dir, kPassword);

    const CommandResult info = CliInShell("{ cat \"$1\"; cat /dev/zero; } | \"$0\" info -", { picture });
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_THAT(info.out, StartsWith("standard input: message, symmetric"));
    const CommandResult show
        = CliInShell("{ cat \"$1\"; cat /dev/zero; } | \"$0\" show - --password-file \"$2\"", { picture, password });
    EXPECT_EQ(show.exitCode, 0) << show.err;
    EXPECT_EQ(show.out, "from a pipe");

    const CommandResult zeros = CliInShell("exec \"$0\" info - < /dev/zero");
    EXPECT_EQ(zeros.exitCode, 1);
    EXPECT_EQ(zeros.err, "lanternwick-cli: standard input: not a JPEG picture\n");

    // A start of picture followed by bytes that never reach image data is given up.
    for (const std::string command : { "info -", "show - --password-file \"$1\"" }) {
        const CommandResult endless
            = CliInShell("{ printf '\\377\\330'; cat /dev/zero; } | \"$0\" " + command, { password });
        EXPECT_EQ(endless.exitCode, 1) << command;
        EXPECT_EQ(endless.err,
            "lanternwick-cli: standard input: no image data in the first 64 MiB: not a JPEG picture, or a damaged "
            "one\n")
            << command;
    }
}

// hide - refuses at its first bytes a standard input that is no JPEG picture, before keeping
// anything of it; and a failure to keep it is told once, about standard input.
TEST(CliStandardInputPicture, HideRefusesANonJpegAtOnceAndTellsAFailureOnce)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string password = WritePasswordFile(dir, kPassword);
    const std::string tmp = dir.File("tmp");
    std::filesystem::create_directory(tmp);
    const CommandResult zeros = CliInShell(
        "TMPDIR=\"$2\" exec \"$0\" hide - -m x --password-file \"$1\" -o \"$2/../out.jpg\" < /dev/zero", { password, tmp });
    EXPECT_EQ(zeros.exitCode, 1);
    EXPECT_EQ(zeros.err, "lanternwick-cli: standard input: not a JPEG picture\n");
    EXPECT_EQ(FilesIn(tmp), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.jpg")));

    if (::mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): the full spool is not tried";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount { tmp };
    const CommandResult full = CliInShell(
        "{ cat \"$3\"; head -c 1000000 /dev/zero; } | TMPDIR=\"$2\" \"$0\" hide - -m x --password-file \"$1\" -o "
        "\"$2/../out.jpg\"",
        { password, tmp, FixturePath("baseline.jpg") });
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err,
        "lanternwick-cli: standard input: cannot be kept in a temporary file (No space left on device)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.jpg")));
}

// A damaged picture from standard input is named as standard input, not as the file without a
// name it is kept in (/proc/self/fd/N), whether the output is a file or written through.
TEST(CliStandardInputPicture, ADamagedOneIsNamedAsStandardInput)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string password = WritePasswordFile(dir, kPassword);
    const std::string header("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    const struct {
        const char* label;
        std::string picture;
        const char* expected;
    } cases[] = {
        { "segments end before any frame", header,
            "lanternwick-cli: standard input: standard input has no frame segment ahead of its image data; the "
            "comment cannot be placed\n" },
        { "no marker before the end", header + std::string(64, '\0'),
            "lanternwick-cli: standard input: Cannot read standard input: unexpected end of file\n" },
    };
    for (const auto& c : cases) {
        for (const std::string output : { dir.File("out.jpg"), std::string("-") }) {
            const CommandResult r
                = Cli({ "hide", "-", "-m", "x", "--password-file", password, "-o", output }, c.picture);
            EXPECT_EQ(r.exitCode, 1) << c.label << " -o " << output;
            EXPECT_EQ(r.err, c.expected) << c.label << " -o " << output;
            EXPECT_EQ(r.out, "") << c.label << " -o " << output;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.jpg")));
}

// Another user's link planted in a shared sticky folder is not followed to write the output.
TEST(CliSharedFolder, AnotherUsersLinkIsNotFollowed)
{
    LW_REQUIRE_ENGINE();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    TempDir dir;
    const std::string password = WritePasswordFile(dir, kPassword);
    const std::string victim = dir.File("notes.txt");
    WriteFileBytes(victim, "the victim's notes");
    const std::string shared = dir.File("shared");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string link = shared + "/out.jpg";
    std::filesystem::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    // Even with --force, which lets an existing output be replaced.
    const CommandResult r = Cli(
        { "hide", CopyFixture(dir, "baseline.jpg"), "-o", link, "--force", "-m", "x", "--password-file", password });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("symbolic link of another user in a shared folder"));
    EXPECT_TRUE(IsOneLine(r.err));
    EXPECT_EQ(ReadFileBytes(victim), "the victim's notes");
}

// Every text the program reads whole (a message, a password, a key file) is read no further
// than the largest one that can be used: an endless input is refused instead of filling the
// memory, and nothing is written.
TEST(CliEndlessInput, EveryWholeReadingIsBounded)
{
    LW_REQUIRE_ENGINE();
    LW_REQUIRE_KEY_STORE();
    TempDir dir;
    const std::string picture = CopyFixture(dir, "baseline.jpg", "a.jpg");
    const std::string before = ReadFileBytes(picture);
    const std::string password = WritePasswordFile(dir, kPassword);
    const std::string keys = dir.File("keys");
    const struct {
        std::string line;
        std::string err;
    } cases[] {
        { "exec \"$0\" hide \"$1\" -f /dev/zero --password-file \"$2\"",
            "lanternwick-cli: /dev/zero: the message is too long (at most 30000 characters)\n" },
        { "exec \"$0\" hide \"$1\" --password-file \"$2\" < /dev/zero",
            "lanternwick-cli: standard input: the message is too long (at most 30000 characters)\n" },
        { "exec \"$0\" hide \"$1\" -m text --password-file /dev/zero",
            "lanternwick-cli: /dev/zero: longer than a password can be\n" },
        { "exec \"$0\" show \"$1\" --password-file - < /dev/zero",
            "lanternwick-cli: standard input: longer than a password can be\n" },
        { "exec \"$0\" show \"$1\" --password-fd 3 3< /dev/zero",
            "lanternwick-cli: --password-fd 3: longer than a password can be\n" },
        { "exec \"$0\" --home \"$3\" keys add - < /dev/zero",
            "lanternwick-cli: standard input: larger than a public key file can be (" },
    };
    for (const auto& c : cases) {
        const CommandResult r = CliInShell(c.line, { picture, password, keys });
        EXPECT_EQ(r.exitCode, 1) << c.line;
        EXPECT_THAT(r.err, StartsWith(c.err)) << c.line;
    }
    EXPECT_EQ(ReadFileBytes(picture), before);
    EXPECT_EQ(Cli({ "--home", keys, "keys", "list" }).out, "");
}

// Each subcommand whose output cannot be written fails, with one line saying so.
TEST(CliOutputErrors, FullDeviceFailsEveryCommand)
{
    LW_REQUIRE_ENGINE();
    LW_REQUIRE_KEY_STORE();
    TempDir dir;
    const std::string picture = HiddenPicture(dir, "a.jpg", "text");
    const std::string password = WritePasswordFile(dir, kPassword);
    const std::string keys = dir.File("keys");
    ASSERT_EQ(Cli({ "--home", keys, "keys", "create", "--name", "A", "--email", "a@example.org", "--password-file",
                      password })
                  .exitCode,
        0);
    ASSERT_EQ(Cli({ "--home", keys, "keys", "export", dir.File("a") }).exitCode, 0);
    ASSERT_EQ(Cli({ "--home", keys, "keys", "add", dir.File("a.pkey") }).exitCode, 0);
    const std::vector<std::vector<std::string>> commands {
        { "info", picture },
        { "show", picture, "--password-file", password },
        { "show", picture, "-o", "/dev/full", "--password-file", password },
        { "hide", picture, "-o", "-", "-m", "x", "--password-file", password },
        { "hide", picture, "-o", "/dev/full", "-m", "x", "--password-file", password },
        { "--home", keys, "keys", "list" },
        { "--home", keys, "keys", "export", "-" },
    };
    for (const auto& args : commands) {
        const CommandResult r = CliInShell("exec \"$0\" \"$@\" > /dev/full", args);
        EXPECT_EQ(r.exitCode, 1) << args[0] << " " << args[1];
        EXPECT_THAT(r.err, HasSubstr("cannot be written")) << args[0] << " " << args[1];
    }
}

// A child with its environment and standard input chosen, and its own process id.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& tmpdir, int stdinFd, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env { "TMPDIR=" + tmpdir };
    for (char** e = environ; *e; ++e) {
        if (!std::string_view(*e).starts_with("TMPDIR="))
            env.emplace_back(*e);
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// True once the process holds a descriptor on a file whose name starts with prefix, or on a
// file deleted from there.
bool WaitForDescriptorUnder(pid_t pid, const std::string& prefix)
{
    for (int tries = 0; tries < 600; ++tries) {
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
            if (target.starts_with(prefix))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Killed while it keeps standard input or its output in temporary files, even by kill -9, the
// program leaves nothing in the temporary folder: both have no name.
TEST(CliInterrupted, LeavesNothingInTheTemporaryFolder)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string tmp = dir.File("tmp");
    std::filesystem::create_directory(tmp);
    const std::string password = WritePasswordFile(dir, kPassword);
    const std::string picture = ReadFileBytes(FixturePath("baseline.jpg"));

    // Standard input half sent and held open: the program waits with its spool.
    for (const int signalNumber : { SIGKILL, SIGTERM }) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const int devNull = ::open("/dev/null", O_WRONLY);
        const pid_t pid
            = Spawn({ LW_CLI_PROGRAM, "hide", "-", "-m", "x", "--password-file", password }, tmp, pipeFds[0], devNull);
        ::close(pipeFds[0]);
        ::close(devNull);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::write(pipeFds[1], picture.data(), picture.size() / 2), static_cast<ssize_t>(picture.size() / 2));
        EXPECT_TRUE(WaitForDescriptorUnder(pid, tmp)) << "the spool was never opened";
        ::kill(pid, signalNumber);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(pipeFds[1]);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(FilesIn(tmp), 0u) << "signal " << signalNumber;
    }

    // An output FIFO that no one opens: the program waits with the hidden picture made.
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string source = CopyFixture(dir, "baseline.jpg");
    for (const int signalNumber : { SIGKILL, SIGTERM, SIGINT }) {
        const int devNull = ::open("/dev/null", O_RDWR);
        const pid_t pid = Spawn({ LW_CLI_PROGRAM, "hide", source, "-o", fifo, "-m", "x", "--password-file", password },
            tmp, devNull, devNull);
        ::close(devNull);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(WaitForDescriptorUnder(pid, tmp)) << "the scratch copy was never opened";
        ::kill(pid, signalNumber);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber);
        EXPECT_EQ(FilesIn(tmp), 0u) << "signal " << signalNumber;
    }
    EXPECT_EQ(ReadFileBytes(source), picture);
}

} // namespace
} // namespace lw::test
