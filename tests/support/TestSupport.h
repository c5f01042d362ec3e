#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string FixturePath(std::string_view name);
// Copies a fixture picture into dir and returns the copy's path (writable).
std::string CopyFixture(const TempDir& dir, std::string_view name, std::string_view as = {});

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);

// The picture's comment as the core reads it, and the picture rewritten with another one.
std::string PictureComment(const std::string& path);
void SetPictureComment(const std::string& path, const std::string& comment);

struct CommandResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};
// Runs a program (no shell) with the given arguments and standard input.
CommandResult RunCommand(const std::vector<std::string>& argv, std::string_view input = {});

// Runs f in a forked child and returns what it returns (its exit status), or -1 when the child
// died otherwise. For what must not touch the test process: a system call made to fail.
int InChild(const std::function<int()>& f);
// From now on, in this process only, the system call number fails with error before it
// reaches the kernel (a seccomp filter), as it does on a file system or kernel without it.
// Call it in a child of InChild. False when the kernel refuses the filter.
bool FailSystemCall(long number, int error);

// Pixels as djpeg decodes them (PNM); the exit code and messages are in the result.
CommandResult Djpeg(const std::string& path);
// The comments rdjpgcom reads, one per line as it prints them.
CommandResult Rdjpgcom(const std::string& path);

// The independent reader of the strong form (support/strong_peer.py, PyNaCl): the container
// bytes a strong comment seals (exit 4 when the tag fails), and a strong comment that seals
// container bytes with the given limits.
CommandResult StrongPeerOpen(const std::string& password, std::string_view comment);
CommandResult StrongPeerSeal(const std::string& password, unsigned opsLimit, unsigned memLimitKiB,
                             std::string_view container);

}  // namespace lw::test
