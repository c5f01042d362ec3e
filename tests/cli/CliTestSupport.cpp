/*
 * Helpers that run the built command-line program as a child process for the tests. It can run as
 * is, with descriptor 3 opened on a file through a shell, or as the user nobody when the test runs
 * as root. Two probes, each computed once into a function-local static, report whether the engine
 * and the key store still answer with the "not available yet" reason.
 */
#include "CliTestSupport.h"

#include "core/app/Engine.h"
#include "core/keys/KeyStore.h"

#include <unistd.h>

namespace lw::test {

CommandResult Cli(const std::vector<std::string>& args, std::string_view input)
{
    std::vector<std::string> argv { LW_CLI_PROGRAM };
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, input);
}

CommandResult CliWithFd3(
    const TempDir& dir, const std::vector<std::string>& args, std::string_view fd3Bytes, std::string_view input)
{
    const std::string fd3File = dir.File("fd3-content");
    WriteFileBytes(fd3File, fd3Bytes);
    // The shell receives the file as $1 with "sh" as $0, shifts it off, and execs the program and
    // its arguments with descriptor 3 read from that file.
    std::vector<std::string> argv { "/bin/sh", "-c", "f=$1; shift; exec \"$@\" 3<\"$f\"", "sh", fd3File,
        LW_CLI_PROGRAM };
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, input);
}

std::string WritePasswordFile(const TempDir& dir, std::string_view password, std::string_view name)
{
    const std::string path = dir.File(name);
    WriteFileBytes(path, std::string(password) + "\n");
    return path;
}

namespace {
constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr uid_t kNobody = 65534;
} // namespace

bool CanRunUnprivileged()
{
    return ::geteuid() != 0 || ::access(kSetpriv, X_OK) == 0;
}

CommandResult CliUnprivileged(const TempDir& dir, const std::vector<std::string>& args)
{
    if (::geteuid() != 0)
        return Cli(args);
    ::chown(dir.Path().c_str(), kNobody, kNobody);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
        ::lchown(entry.path().c_str(), kNobody, kNobody);
    std::vector<std::string> argv { kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", LW_CLI_PROGRAM };
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv);
}

namespace {
constexpr std::string_view kPlaceholder = "not available yet";
}

bool EngineReady()
{
    static const bool ready = [] {
        TempDir dir;
        HideRequest request;
        request.picturePath = CopyFixture(dir, "baseline.jpg");
        request.message = "probe";
        request.password = "probe-password";
        return Hide(request).reason != kPlaceholder;
    }();
    return ready;
}

bool KeyStoreReady()
{
    static const bool ready = [] {
        TempDir dir;
        try {
            // A thrown exception counts as ready, since only that exact reason text marks the
            // store as absent.
            return TKeyStore(dir.Path()).DeleteRecord(0).reason != kPlaceholder;
        } catch (const std::exception&) {
            return true;
        }
    }();
    return ready;
}

::testing::AssertionResult IsOneLine(const std::string& text)
{
    // Passes only when the one line break is the last character: "ok\n" passes, while "ok" and
    // "a\nb\n" fail.
    if (!text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not exactly one line: \"" << text << "\"";
}

} // namespace lw::test
