#pragma once

#include "cli/CliIo.h"

#include <optional>
#include <string>
#include <string_view>

namespace lw::cli {

// Where a command's password comes from: --password-file, --password-fd, or the terminal.
// Never from the command line or the environment, where other users and logs can see it.
class PasswordSource {
public:
    // file: empty when not given ("-" is standard input); descriptor: -1 when not given.
    PasswordSource(Io& io, std::string file, int descriptor);

    // The password, asked or read once and kept for the next pictures of the command.
    // confirm: a person types it twice (key creation). Nothing: the person ended the input
    // at the prompt. Throws CliError: kExitUsage when there is no terminal and no option.
    std::optional<std::string> Get(std::string_view prompt, bool confirm = false);

    static std::string NoPasswordMessage();

private:
    std::string Checked(std::string password) const;

    Io& io_;
    std::string file_;
    int descriptor_;
    std::optional<std::string> kept_;
};

} // namespace lw::cli
