#pragma once

#include "cli/CliIo.h"

#include <optional>
#include <string>
#include <string_view>

namespace lw::cli {

// Where a command's password comes from: --password-file, --password-fd, or the terminal.
// Never from the command line or the environment, where other users and logs can see it.
// The source keeps the one copy of the password and wipes it when it goes; every buffer it
// read the password through is wiped before it is freed.
class PasswordSource {
public:
    // file: empty when not given ("-" is standard input); descriptor: -1 when not given.
    PasswordSource(Io& io, std::string file, int descriptor);
    ~PasswordSource();
    PasswordSource(const PasswordSource&) = delete;
    PasswordSource& operator=(const PasswordSource&) = delete;

    // The password, asked or read once and kept for the next pictures of the command; it
    // lives as long as the source. confirm: a person types it twice (key creation, hiding).
    // Null: the person ended the input at the prompt. Throws CliError: kExitUsage when there
    // is no terminal and no option.
    const std::string* Get(std::string_view prompt, bool confirm = false);

    static std::string NoPasswordMessage();

private:
    // Takes one final line break off; refuses (after wiping it) what is not one line of UTF-8.
    void Check(std::string& password) const;

    Io& io_;
    std::string file_;
    int descriptor_;
    std::optional<std::string> kept_;
};

} // namespace lw::cli
