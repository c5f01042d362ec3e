// Commands run in-process with a scripted terminal: the prompts, the typed password and the
// pieces of the command code that have no engine behind them.
#include "CliTestSupport.h"
#include "cli/CliError.h"
#include "cli/CliIo.h"
#include "cli/Support.h"

#include <climits>
#include <deque>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace lw::test {
namespace {

using ::testing::HasSubstr;

// Replays the scripted lines in order as the typed secrets, where an empty optional stands for end
// of input; once the script runs out every further read also gives end of input.
class ScriptedTerminal : public cli::Terminal {
public:
    explicit ScriptedTerminal(std::deque<std::optional<std::string>> lines)
        : lines_(std::move(lines))
    {
    }
    // Always reports a terminal, so the tests below reach the password prompts.
    bool Available() override { return true; }
    std::optional<std::string> ReadSecret() override
    {
        // Counted before the empty check, so reads past the end of the script still add to asked.
        ++asked;
        if (lines_.empty())
            return std::nullopt;
        auto line = lines_.front();
        lines_.pop_front();
        return line;
    }
    int asked = 0;

private:
    std::deque<std::optional<std::string>> lines_;
};

// Ties string streams, the scripted terminal and an env map into one cli::Io, so a command runs in
// this process and its output, errors and environment can be inspected or changed afterwards.
struct InProcess {
    explicit InProcess(std::deque<std::optional<std::string>> typed, std::string input = {})
        : in(std::move(input))
        , terminal(std::move(typed))
        , io { .in = in,
            .out = out,
            .err = err,
            .terminal = terminal,
            .environment =
                [this](const char* name) {
                    // Looked up on each call, so entries added to env after construction, as the
                    // key folder test does, are seen.
                    auto it = env.find(name);
                    return it == env.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
                },
            .programFolder = "/nonexistent/program",
            .localDateTime =
                [] {
                    // A fixed date and time, so no output depends on the clock.
                    return std::pair<std::string, std::string> { "05/14/24", "13:45:12" };
                },
            .formatSize = [](int64_t n) { return cli::GroupDigits(n, ",", "\3"); } }
    {
    }
    int Run(const std::vector<std::string>& args) { return cli::Run(args, io); }

    std::istringstream in;
    std::ostringstream out, err;
    ScriptedTerminal terminal;
    std::map<std::string, std::string> env;
    // Declared last: members are built in declaration order, and io's initializer binds in, out,
    // err and terminal, which must already exist.
    cli::Io io;
};

// Two differing passwords fail with exit 1, print nothing on standard output and create no key
// folder.
TEST(CliTerminal, KeyCreationAsksTwiceAndRefusesTwoDifferentPasswords)
{
    TempDir home;
    InProcess run({ "first-password", "other-password" });
    EXPECT_EQ(run.Run({ "--home", home.File("keys"), "keys", "create", "--name", "Alice", "--email", "a@b" }), 1);
    EXPECT_EQ(run.terminal.asked, 2);
    EXPECT_THAT(run.err.str(), HasSubstr("Password of the new key pair: "));
    EXPECT_THAT(run.err.str(), HasSubstr("the two passwords differ"));
    EXPECT_EQ(run.out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(home.File("keys")));
}

TEST(CliTerminal, EndOfInputAtThePromptCancels)
{
    TempDir dir;
    const std::string picture = CopyFixture(dir, "baseline.jpg");
    // End of input at the very first prompt.
    InProcess run({ std::nullopt });
    EXPECT_EQ(run.Run({ "hide", picture, "-m", "never written" }), 1);
    EXPECT_THAT(run.err.str(), HasSubstr("cancelled"));
    EXPECT_EQ(ReadFileBytes(picture), ReadFileBytes(FixturePath("baseline.jpg")));
}

// The typed password, asked twice, serves every picture of the command; prompts go to
// standard error only.
TEST(CliTerminal, TypedPasswordHidesAndShowsWithPromptsOnStandardError)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string a = CopyFixture(dir, "baseline.jpg", "a.jpg");
    const std::string b = CopyFixture(dir, "progressive.jpg", "b.jpg");
    const std::string message = "typed at a terminal\n";

    // With no -m the message comes from the in stream; hide asks for the password twice.
    InProcess hide({ "terminal-secret", "terminal-secret" }, message);
    EXPECT_EQ(hide.Run({ "hide", a, b }), 0) << hide.err.str();
    EXPECT_EQ(hide.terminal.asked, 2);
    EXPECT_EQ(hide.out.str(), "");
    EXPECT_THAT(hide.err.str(), HasSubstr("Password: \nType the password again: \n"));
    // The size is grouped through formatSize: 3464 becomes "3,464".
    EXPECT_THAT(hide.err.str(), HasSubstr("(3,464 bytes before, "));

    // show asks once, and the prompt is its only text on standard error.
    InProcess show({ "terminal-secret" });
    EXPECT_EQ(show.Run({ "show", b }), 0) << show.err.str();
    EXPECT_EQ(show.out.str(), message);
    EXPECT_EQ(show.err.str(), "Password: \n");
}

TEST(CliSupport, GroupDigitsFollowsTheLocaleGrouping)
{
    EXPECT_EQ(cli::GroupDigits(1234567, ",", "\3"), "1,234,567");
    EXPECT_EQ(cli::GroupDigits(999, ",", "\3"), "999");
    EXPECT_EQ(cli::GroupDigits(1000, ",", "\3"), "1,000");
    // The first group is 3 digits, then 2 repeated: 12345678 splits from the right as 678, 45, 23,
    // 1.
    EXPECT_EQ(cli::GroupDigits(12345678, ",", "\3\2"), "1,23,45,678"); // last size repeats
    // CHAR_MAX after the first group ends grouping, so only the last 3 digits are split off:
    // 1234567 gives 1234 and 567.
    EXPECT_EQ(cli::GroupDigits(1234567, ".", std::string { 3, CHAR_MAX }), "1234.567");
    EXPECT_EQ(cli::GroupDigits(1234567, "\u202f", "\3"), "1\u202f234\u202f567");
    EXPECT_EQ(cli::GroupDigits(1234567, "", "\3"), "1234567"); // the C locale
    EXPECT_EQ(cli::GroupDigits(0, ",", "\3"), "0");
}

// --home first, else the core's rule that the desktop program follows, on the command's own
// environment (the table of that rule is the core's test).
TEST(CliSupport, KeyFolderIsTheDesktopProgramsFolder)
{
    InProcess run({});
    EXPECT_EQ(cli::KeyFolder(run.io, "/given"), "/given");
    // A relative XDG_DATA_HOME and an absolute one must both agree with the core's rule.
    for (const char* xdg : { "relative/ignored", "/data" }) {
        run.env["HOME"] = "/home/u";
        run.env["XDG_DATA_HOME"] = xdg;
        EXPECT_EQ(cli::KeyFolder(run.io, ""), DefaultKeyFolder(run.io.environment, run.io.programFolder)) << xdg;
    }
    // The loop left XDG_DATA_HOME at "/data", so the folder lies under it.
    EXPECT_EQ(cli::KeyFolder(run.io, ""), "/data/Lanternwick");
    run.env.erase("HOME");
    run.env.erase("XDG_DATA_HOME");
    EXPECT_EQ(cli::KeyFolder(run.io, ""), DefaultKeyFolder(run.io.environment, run.io.programFolder));
    // LANTERNWICK_HOME replaces the environment rule, but --home still comes first.
    run.env["LANTERNWICK_HOME"] = "/portable";
    EXPECT_EQ(cli::KeyFolder(run.io, ""), "/portable");
    EXPECT_EQ(cli::KeyFolder(run.io, "/given"), "/given");
}

TEST(CliSupport, RecipientByNumberNameOrEmail)
{
    const std::vector<KeyRecord> records {
        { "Alice", "alice@example.org", "K1" }, { "Bob", "bob@example.org", "K2" }, { "Bob", "bob@work.example", "K3" },
        { "Ren\xE9", "rene@example.org", "K4" }, // a stored 8-bit name
        { "\xD1\x80", "n@example.org", "K5" }, // Windows-1252 bytes that would read as UTF-8
        { "\xEF\xBB\xBF\xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82", "alexis@example.org", "K6" }, // marked UTF-8
    };
    // Numbers count from 1, and the result is the index: "1" gives 0, "4" gives 3.
    EXPECT_EQ(cli::FindRecipient(records, "1"), 0u);
    EXPECT_EQ(cli::FindRecipient(records, "4"), 3u);
    EXPECT_EQ(cli::FindRecipient(records, "Alice"), 0u);
    // The email matches whatever its case, while "alice" in the wrong list below shows that the
    // name does not.
    EXPECT_EQ(cli::FindRecipient(records, "ALICE@Example.org"), 0u);
    EXPECT_EQ(cli::FindRecipient(records, "bob@work.example"), 2u);
    // A stored 8-bit name is matched by its UTF-8 spelling; for K5 the raw stored bytes "\xD1\x80"
    // are refused, and only the Windows-1252 reading of them matches.
    EXPECT_EQ(cli::FindRecipient(records, "Ren\u00E9"), 3u);
    EXPECT_EQ(cli::FindRecipient(records, "\u00D1\u20AC"), 4u);
    // The name stored with a UTF-8 byte order mark matches without the mark.
    EXPECT_EQ(cli::FindRecipient(records, "\u0391\u03BB\u03AD\u03BE\u03B7\u03C2"), 5u);
    // "0" and "7" fall outside the six records; unknown names and the empty string also throw.
    for (const char* wrong : { "0", "7", "Carol", "alice", "\xD1\x80", "" })
        EXPECT_THROW(cli::FindRecipient(records, wrong), cli::CliError) << wrong;
    // Two records share the name Bob, so the name is ambiguous and the error mentions a number.
    try {
        cli::FindRecipient(records, "Bob");
        ADD_FAILURE() << "two records are named Bob";
    } catch (const cli::CliError& e) {
        EXPECT_THAT(e.what(), HasSubstr("number"));
    }
}

} // namespace
} // namespace lw::test
