// The command line itself: help, version, usage errors and where a password may come from.
// None of these reach the engine.
#include "CliTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lw::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One row of the table: the arguments, the text fed to standard input, the exit code, and one
// substring expected on each stream.
struct UsageCase {
    const char* label;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    const char* inOutput; // expected on standard output ("" = standard output stays empty)
    const char* inError; // expected on standard error ("" = standard error stays empty)
};

// Lets Google Test name a failing row by its label instead of dumping the struct's bytes.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliUsage : public ::testing::TestWithParam<UsageCase> { };

TEST_P(CliUsage, ExitCodeAndStreams)
{
    const UsageCase& c = GetParam();
    const CommandResult r = Cli(c.args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // An empty inOutput means standard output must be exactly empty, not merely contain the empty
    // string, which every output would.
    if (*c.inOutput)
        EXPECT_THAT(r.out, HasSubstr(c.inOutput));
    else
        EXPECT_EQ(r.out, "");
    if (*c.inError)
        EXPECT_THAT(r.err, HasSubstr(c.inError));
    else
        EXPECT_EQ(r.err, "");
    // A usage error is one line named after the program, as every other message is.
    if (c.exitCode != 0) {
        EXPECT_THAT(r.err, StartsWith("lanternwick-cli: "));
        EXPECT_TRUE(IsOneLine(r.err));
    }
}

// A picture path that cannot exist, so each row using it expects a usage refusal with exit 2
// rather than a file to work on.
const std::string kPictureArg = "/nonexistent/picture.jpg";

// The help rows expect text on standard output and an empty standard error; the error rows expect
// the reverse, with exit 2. The version row joins LW_VERSION into the literal and requires the
// whole line, newline included.
INSTANTIATE_TEST_SUITE_P(Table, CliUsage,
    ::testing::Values(UsageCase { "help", { "--help" }, "", 0, "Exit codes: 0 success", "" },
        UsageCase { "version", { "--version" }, "", 0, "lanternwick-cli " LW_VERSION "\n", "" },
        UsageCase { "hide help", { "hide", "--help" }, "", 0, "--password-fd", "" },
        UsageCase { "hide help names --replace", { "hide", "--help" }, "", 0, "--replace", "" },
        UsageCase { "hide help names --force", { "hide", "--help" }, "", 0, "--force", "" },
        UsageCase { "show help", { "show", "--help" }, "", 0, "--private", "" },
        UsageCase { "show help names --force", { "show", "--help" }, "", 0, "--force", "" },
        UsageCase { "keys export help names --force", { "keys", "export", "--help" }, "", 0, "--force", "" },
        UsageCase { "info help", { "info", "--help" }, "", 0, "PICTURE", "" },
        UsageCase { "keys help", { "keys", "--help" }, "", 0, "export", "" },
        UsageCase { "keys create help", { "keys", "create", "--help" }, "", 0, "--replace", "" },
        UsageCase { "keys export help", { "keys", "export", "--help" }, "", 0, "standard output", "" },
        UsageCase { "no subcommand", {}, "", 2, "", "subcommand" },
        UsageCase { "unknown subcommand", { "conceal", "a.jpg" }, "", 2, "", "conceal" },
        UsageCase { "keys without subcommand", { "keys" }, "", 2, "", "subcommand" },
        UsageCase { "hide without picture", { "hide", "-m", "x" }, "", 2, "", "PICTURE" },
        UsageCase { "no option takes the password", { "hide", kPictureArg, "-m", "x", "--password", "secret1" }, "", 2,
            "", "--password" },
        UsageCase { "message twice", { "hide", kPictureArg, "-m", "x", "-f", "m.txt" }, "", 2, "", "excludes" },
        UsageCase { "recipient and password", { "hide", kPictureArg, "-m", "x", "--to", "1", "--password-fd", "0" }, "",
            2, "", "excludes" },
        UsageCase { "two password options", { "show", kPictureArg, "--password-file", "p", "--password-fd", "0" }, "",
            2, "", "excludes" },
        UsageCase { "negative descriptor", { "show", kPictureArg, "--password-fd", "-1" }, "", 2, "", "-1" },
        UsageCase { "standard input twice", { "hide", kPictureArg, "--password-file", "-" }, "secret1\n", 2, "",
            "standard input can carry only one" },
        UsageCase { "standard input as descriptor 0 too", { "hide", kPictureArg, "--password-fd", "0" }, "secret1\n", 2,
            "", "standard input can carry only one" },
        UsageCase { "several pictures, -o not a folder",
            { "hide", kPictureArg, kPictureArg, "-m", "x", "--password-fd", "0", "-o", "/nonexistent/out" }, "", 2, "",
            "existing folder" },
        UsageCase { "keys create without e-mail", { "keys", "create", "--name", "Alice" }, "", 2, "", "--email" },
        // No terminal (the test's pipes) and no password option: exit 2, naming the options.
        UsageCase { "hide needs a password", { "hide", kPictureArg, "-m", "x" }, "", 2, "",
            "--password-file FILE (- for standard input) or --password-fd N" },
        UsageCase { "show needs a password", { "show", kPictureArg }, "", 2, "", "--password-fd N" },
        UsageCase { "keys create needs a password",
            { "keys", "create", "--name", "A", "--email", "a@b", "--home", "/nonexistent/keys" }, "", 2, "",
            "--password-file" }));

} // namespace
} // namespace lw::test
