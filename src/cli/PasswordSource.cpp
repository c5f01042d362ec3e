#include "cli/PasswordSource.h"

#include "cli/CliError.h"
#include "cli/Support.h"
#include "core/base/CodePage.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <unistd.h>

namespace lw::cli {
namespace {

// Far more than any usable password (the cipher takes keys of less than 256 bytes), so that a
// file or stream without end is refused instead of filling the memory.
constexpr size_t kMaxPasswordBytes = 4096;
constexpr char kPasswordTooLong[] = "longer than a password can be";

std::string ReadDescriptor(int fd)
{
    std::string bytes;
    char buffer[kMaxPasswordBytes + 1];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer - bytes.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw CliError(kExitFailed, "--password-fd " + std::to_string(fd) + ": " + std::strerror(errno));
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > kMaxPasswordBytes)
            throw CliError(kExitFailed, "--password-fd " + std::to_string(fd) + ": " + kPasswordTooLong);
    }
}

} // namespace

PasswordSource::PasswordSource(Io& io, std::string file, int descriptor)
    : io_(io)
    , file_(std::move(file))
    , descriptor_(descriptor)
{
}

std::string PasswordSource::NoPasswordMessage()
{
    return "a password is needed and there is no terminal to ask it: give --password-file FILE "
           "(- for standard input) or --password-fd N";
}

std::string PasswordSource::Checked(std::string password) const
{
    // One final line break ends the line of a file; it is not part of the password.
    if (password.ends_with("\r\n"))
        password.resize(password.size() - 2);
    else if (password.ends_with('\n'))
        password.pop_back();
    if (password.find_first_of("\r\n") != std::string::npos)
        throw CliError(kExitFailed, "the password must be one line of text");
    if (!IsValidUtf8(password))
        throw CliError(kExitFailed, "the password is not UTF-8 text");
    return password;
}

std::optional<std::string> PasswordSource::Get(std::string_view prompt, bool confirm)
{
    if (kept_)
        return kept_;
    if (!file_.empty()) {
        kept_ = Checked(ReadInputFile(io_, file_, kMaxPasswordBytes, kPasswordTooLong));
    } else if (descriptor_ >= 0) {
        kept_ = Checked(ReadDescriptor(descriptor_));
    } else {
        if (!io_.terminal.Available())
            throw CliError(kExitUsage, NoPasswordMessage());
        auto ask = [&](std::string_view text) -> std::optional<std::string> {
            io_.err << text << std::flush;
            std::optional<std::string> typed = io_.terminal.ReadSecret();
            io_.err << '\n' << std::flush; // the Enter key was not echoed
            return typed;
        };
        std::optional<std::string> typed = ask(prompt);
        if (!typed)
            return std::nullopt;
        if (confirm) {
            const std::optional<std::string> again = ask("Type the password again: ");
            if (!again)
                return std::nullopt;
            if (*again != *typed)
                throw CliError(kExitFailed, "the two passwords differ");
        }
        kept_ = Checked(*typed);
    }
    return kept_;
}

} // namespace lw::cli
