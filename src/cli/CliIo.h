#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace lw::cli {

// Exit codes, as documented in the program's help.
enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1, // refused or failed: bad input, unreadable or unwritable file
    kExitUsage = 2, // the command line is wrong, or a needed password cannot be asked
    kExitNoMessage = 3, // the picture carries no message
    kExitBadPassword = 4,
};

// Where a secret is typed by a person. The real one is the controlling terminal with echo
// off; tests put a scripted one in its place.
class Terminal {
public:
    virtual ~Terminal() = default;
    // True when a person can be asked (a terminal is attached to the program).
    virtual bool Available() = 0;
    // Reads one line without echo, without its line break; nothing at end of input.
    // The caller has already written the prompt on standard error.
    virtual std::optional<std::string> ReadSecret() = 0;
};

// Everything a command touches outside its arguments, so a command runs in-process in tests.
struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    Terminal& terminal;
    // The value of an environment variable; nothing when unset.
    std::function<std::optional<std::string>(const char*)> environment;
    // The folder of the program file (a key folder candidate for portable use).
    std::filesystem::path programFolder;
    // The current local date and time as text in the user's formats (key creation).
    std::function<std::pair<std::string, std::string>()> localDateTime;
    // A file size with the user's thousands separator (the hide report).
    std::function<std::string(int64_t)> formatSize;
    // True when standard input is a terminal (a typed message gets a hint).
    bool inputIsTerminal = false;
    // True when standard output is a terminal (no picture is written there).
    bool outputIsTerminal = false;
};

// Runs one command line (args without the program name) and returns its exit code.
int Run(const std::vector<std::string>& args, Io& io);

} // namespace lw::cli
