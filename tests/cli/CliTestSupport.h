#pragma once

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace lw::test {

// Runs the built lanternwick-cli with the arguments and standard input.
CommandResult Cli(const std::vector<std::string>& args, std::string_view input = {});
// The same with descriptor 3 open on a file holding fd3Bytes (--password-fd 3).
CommandResult CliWithFd3(
    const TempDir& dir, const std::vector<std::string>& args, std::string_view fd3Bytes, std::string_view input = {});

// Permissions do not stop root. A permission test runs the program through this: as root it
// runs as the user nobody, who is given the test's folder; otherwise as the current user.
// False when running as root without setpriv to drop the privileges.
bool CanRunUnprivileged();
CommandResult CliUnprivileged(const TempDir& dir, const std::vector<std::string>& args);

// A password file as a user writes one: the password and a line break.
std::string WritePasswordFile(const TempDir& dir, std::string_view password, std::string_view name = "password.txt");

// Until the engine and key store bodies land they answer "not available yet"; the tests that
// need them skip with that reason, and run as soon as they land.
bool EngineReady();
bool KeyStoreReady();

// Messages are one line each.
::testing::AssertionResult IsOneLine(const std::string& text);

} // namespace lw::test

#define LW_REQUIRE_ENGINE()                                                                                            \
    do {                                                                                                               \
        if (!::lw::test::EngineReady())                                                                                \
            GTEST_SKIP() << "the engine answers \"not available yet\"";                                                \
    } while (0)

#define LW_REQUIRE_KEY_STORE()                                                                                         \
    do {                                                                                                               \
        if (!::lw::test::KeyStoreReady())                                                                              \
            GTEST_SKIP() << "the key store answers \"not available yet\"";                                             \
    } while (0)
