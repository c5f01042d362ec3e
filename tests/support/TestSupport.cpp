/*
 * Test helpers for process isolation, temporary folders, fixture files and external tools. InChild
 * runs a function in a forked child, and FailSystemCall makes one system call fail with a chosen
 * error through a seccomp filter, which is kept for the rest of the process and passed to its
 * children. TempDir creates a unique folder and, on destruction, restores owner permissions before
 * removing it. CopyFixture combines FixturePath, ReadFileBytes and WriteFileBytes to copy a
 * fixture into a TempDir. Djpeg, Rdjpgcom and the strong-peer wrappers all go through RunCommand,
 * which feeds input to standard input and collects standard output and standard error.
 */
#include "support/TestSupport.h"

#include "core/base/HexText.h"
#include "core/jpeg/TJPGComment.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lw::test {

// The result is f's return value as an exit status. It is 125 if f throws, and -1 if fork fails or
// the child does not exit normally. Only the low 8 bits survive, so a return of 256 reads as 0.
// _exit skips the parent's atexit handlers and stdio flushing inside the child.
int InChild(const std::function<int()>& f)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        int code = 125;
        try {
            code = f();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool FailSystemCall(long number, int error)
{
    // The filter loads the system call number. If it equals number, the call is answered with
    // error as its errno; any other call is allowed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program {static_cast<unsigned short>(std::size(filter)), filter};
    // Without PR_SET_NO_NEW_PRIVS, an unprivileged process may not install a filter. Both prctl
    // calls must succeed for true.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lanternwick-test-XXXXXX").string();
    // mkdtemp replaces XXXXXX in the buffer itself, so pattern then holds the created path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Every error goes into ec and is ignored, so the destructor never throws.
    std::error_code ec;
    // Tests take write permission away from folders; give it back so removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    // The root is opened up last, and then remove_all takes everything.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string FixturePath(std::string_view name)
{
    // LW_FIXTURE_DIR is fixed when the build is configured.
    return (std::filesystem::path(LW_FIXTURE_DIR) / name).string();
}

std::string CopyFixture(const TempDir& dir, std::string_view name, std::string_view as)
{
    // An empty as keeps the fixture's name.
    const std::string dest = dir.File(as.empty() ? name : as);
    WriteFileBytes(dest, ReadFileBytes(FixturePath(name)));
    return dest;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A single check after the write catches both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// The program is looked up on PATH. Output and input are handled in one poll loop so that a child
// blocked on a full output pipe never deadlocks with a parent still writing. The exit code is the
// child's status, or 128 plus the signal that ended it.
CommandResult RunCommand(const std::vector<std::string>& argv, std::string_view input)
{
    int inPipe[2], outPipe[2], errPipe[2];
    // O_CLOEXEC keeps stray pipe ends out of the child. dup2 clears the flag on descriptors 0, 1
    // and 2.
    if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // A child that ends before reading its input must not kill the test with SIGPIPE; the
    // child itself gets the default back.
    static const bool pipeIgnored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipeIgnored;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // SIG_IGN would otherwise be inherited across exec, so the child gets SIGPIPE's default back.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The child's ends are already closed, so a failed spawn only has to close the parent's ends.
    if (rc != 0) {
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    CommandResult result;
    size_t written = 0;
    // With empty input, standard input is closed at once, so the child sees end of file
    // immediately.
    if (input.empty()) {
        ::close(inPipe[1]);
        inPipe[1] = -1;
    }
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    // The loop ends only when both outputs have reached end of file and the input is fully written
    // or abandoned.
    while (outOpen || errOpen || inPipe[1] >= 0) {
        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) { fds[n] = {outPipe[0], POLLIN, 0}; outIdx = n++; }
        if (errOpen) { fds[n] = {errPipe[0], POLLIN, 0}; errIdx = n++; }
        if (inPipe[1] >= 0) { fds[n] = {inPipe[1], POLLOUT, 0}; inIdx = n++; }
        // The wait has no timeout. An interrupted poll is retried, and any other poll error ends
        // the loop with whatever has been collected.
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        auto drain = [&](int idx, int fd, bool& open, std::string& into) {
            // Any event, including POLLHUP, triggers a read. A read of 0 (end of file) or an error
            // marks that stream closed.
            if (idx >= 0 && fds[idx].revents) {
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got > 0)
                    into.append(buffer, static_cast<size_t>(got));
                else
                    open = false;
            }
        };
        drain(outIdx, outPipe[0], outOpen, result.out);
        drain(errIdx, errPipe[0], errOpen, result.err);
        if (inIdx >= 0 && fds[inIdx].revents) {
            // Partial writes advance written. A failed write, such as EPIPE once the child stops
            // reading (SIGPIPE is ignored), closes the pipe and abandons the rest of the input.
            const ssize_t put = ::write(inPipe[1], input.data() + written, input.size() - written);
            if (put > 0)
                written += static_cast<size_t>(put);
            if (put <= 0 || written == input.size()) {
                ::close(inPipe[1]);
                inPipe[1] = -1;
            }
        }
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by signal 9 gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

CommandResult Djpeg(const std::string& path)
{
    // djpeg -pnm decodes the picture and writes PNM to standard output.
    return RunCommand({LW_DJPEG, "-pnm", path});
}

CommandResult Rdjpgcom(const std::string& path)
{
    // rdjpgcom -raw prints the picture's comment without escaping.
    return RunCommand({LW_RDJPGCOM, "-raw", path});
}

CommandResult StrongPeerOpen(const std::string& password, std::string_view comment)
{
    // The comment goes to the script's standard input. On success, its hex output is turned back
    // into raw bytes.
    CommandResult r = RunCommand({LW_PYTHON3, LW_STRONG_PEER, "open", password}, comment);
    if (r.exitCode == 0)
        r.out = *HexToBytes(r.out);
    return r;
}

CommandResult StrongPeerSeal(const std::string& password, unsigned opsLimit, unsigned memLimitKiB,
                             std::string_view container)
{
    // The container goes to the script as hex on standard input. The limits are passed as decimal
    // arguments, and the output is returned as the script printed it.
    return RunCommand({LW_PYTHON3, LW_STRONG_PEER, "seal", password, std::to_string(opsLimit),
                       std::to_string(memLimitKiB)},
                      BytesToHex(container));
}

std::string PictureComment(const std::string& path)
{
    TJPGComment jpeg;
    jpeg.SetFileName(path);
    // The comment has to be read before Comment() returns it.
    jpeg.ReadComment();
    return jpeg.Comment();
}

void SetPictureComment(const std::string& path, const std::string& comment)
{
    TJPGComment jpeg;
    jpeg.SetFileName(path);
    jpeg.SetComment(comment);
    // SetComment only stages the text, and WriteComment writes it into the file.
    jpeg.WriteComment();
}

}  // namespace lw::test
