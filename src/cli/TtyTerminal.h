#pragma once

#include "cli/CliIo.h"

namespace lw::cli {

// The controlling terminal (/dev/tty), so a password can be typed even when standard input
// carries the message. Used only when standard input or standard error is a terminal: a
// script with both redirected is never stopped by a prompt.
class TtyTerminal : public Terminal {
public:
    bool Available() override;
    std::optional<std::string> ReadSecret() override;
};

} // namespace lw::cli
