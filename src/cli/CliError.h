#pragma once

#include "cli/CliIo.h"

#include <stdexcept>
#include <string>

namespace lw::cli {

// Ends a command with one line on standard error and an exit code.
class CliError : public std::runtime_error {
public:
    CliError(int exitCode, const std::string& message)
        : std::runtime_error(message)
        , exitCode_(exitCode)
    {
    }
    int ExitCode() const { return exitCode_; }

private:
    int exitCode_;
};

} // namespace lw::cli
