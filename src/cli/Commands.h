#pragma once

#include "cli/CliIo.h"
#include "core/app/StrongSeal.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lw::cli {

struct PasswordOptions {
    std::string file; // --password-file; "-" is standard input
    int descriptor = -1; // --password-fd
};

struct HideOptions {
    std::vector<std::string> pictures;
    std::string output; // -o: destination name, or a folder with several pictures
    bool hasText = false; // -m given (possibly empty)
    std::string text; // -m
    std::string messageFile; // -f; empty: standard input
    std::string recipient; // --to; empty: symmetric mode
    bool raw = false; // --raw: the message's bytes as they are, line breaks included
    bool strong = false; // --strong: the strong password form
    StrongLimits strongLimits = kStrongWriteLimits; // --strong-limits, for tests
    bool replace = false; // --replace: a picture rewritten in place may already carry a message
    bool force = false; // --force: an existing regular file may be replaced by a copy
    PasswordOptions password;
};

struct ShowOptions {
    std::vector<std::string> pictures;
    std::string output; // -o; empty or "-": standard output
    bool privateKey = false;
    bool raw = false; // --raw: the message's bytes as stored, line breaks included
    bool force = false; // --force: an existing regular file may be replaced
    PasswordOptions password;
};

struct CreateKeyOptions {
    std::string name;
    std::string email;
    bool replace = false;
    PasswordOptions password;
};

// Each returns the exit code; a CliError ends the command with its own code.
int HideCommand(Io& io, const std::filesystem::path& keyFolder, const HideOptions& options);
int ShowCommand(Io& io, const std::filesystem::path& keyFolder, const ShowOptions& options);
int InfoCommand(Io& io, const std::vector<std::string>& pictures);

int KeysListCommand(Io& io, const std::filesystem::path& keyFolder);
int KeysAddCommand(Io& io, const std::filesystem::path& keyFolder, const std::vector<std::string>& files);
int KeysDeleteCommand(Io& io, const std::filesystem::path& keyFolder, const std::string& recipient);
int KeysCreateCommand(Io& io, const std::filesystem::path& keyFolder, const CreateKeyOptions& options);
// force: an existing regular file may be replaced.
int KeysExportCommand(Io& io, const std::filesystem::path& keyFolder, const std::string& file, bool force);

} // namespace lw::cli
