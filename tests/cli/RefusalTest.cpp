// The terminal program destroys nothing without being told: an earlier message is replaced only
// with --replace, an existing file named as an output only with --force. (The refusals that
// need a terminal, typed passwords that differ and a terminal as picture output, are in
// terminal-refusals-pty.py.)
#include "CliTestSupport.h"
#include "core/keys/KeyStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lw::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kPassword = "correct horse";

// One folder for every case: a picture that carries a message, one that does not, regular
// files where outputs go, and a key folder with a key pair.
struct Scene {
    Scene()
    {
        password = WritePasswordFile(dir, kPassword);
        hidden = CopyFixture(dir, "baseline.jpg", "hidden.jpg");
        plain = CopyFixture(dir, "progressive.jpg", "plain.jpg");
        const CommandResult r = Cli({ "hide", hidden, "-m", "earlier message", "--password-file", password });
        EXPECT_EQ(r.exitCode, 0) << r.err;
        keys = dir.File("keys");
        const CommandResult created = Cli({ "--home", keys, "keys", "create", "--name", "A", "--email", "a@example.org",
            "--password-file", password });
        EXPECT_EQ(created.exitCode, 0) << created.err;
        WriteFileBytes(dir.File("existing.jpg"), "a file of its own");
        WriteFileBytes(dir.File("existing.txt"), "a file of its own");
        WriteFileBytes(dir.File("existing.pkey"), "a file of its own");
        std::filesystem::create_symlink("existing.txt", dir.File("link.txt"));
        std::filesystem::create_directory(dir.File("folder"));
        WriteFileBytes(dir.File("folder/plain.jpg"), "a file of its own");
    }

    std::string Shown(const std::string& picture) const
    {
        return Cli({ "show", picture, "--password-file", password }).out;
    }

    TempDir dir;
    std::string password, hidden, plain, keys;
};

struct Refusal {
    const char* label;
    std::function<std::vector<std::string>(const Scene&)> command;
    const char* guarded; // the file the command would replace, in the scene's folder
    const char* option; // the option that lets it
    // The guarded file once the command ran with the option.
    std::function<std::string(const Scene&)> replacedBy;
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.label;
}

class CliRefusal : public ::testing::TestWithParam<Refusal> { };

// Without the option: exit 1, one line that names the file and the option, nothing on standard
// output, the file byte-identical. With it: the same command replaces the file.
TEST_P(CliRefusal, NamesTheOptionKeepsTheFileAndTheOptionReplacesIt)
{
    LW_REQUIRE_ENGINE();
    LW_REQUIRE_KEY_STORE();
    const Refusal& c = GetParam();
    Scene scene;
    const std::string guarded = scene.dir.File(c.guarded);
    const std::string before = ReadFileBytes(guarded);
    std::vector<std::string> args = c.command(scene);

    const CommandResult refused = Cli(args);
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(IsOneLine(refused.err));
    EXPECT_THAT(refused.err, HasSubstr(std::string(c.guarded) + ": "));
    EXPECT_THAT(refused.err, HasSubstr("(give " + std::string(c.option) + " to replace it)"));
    EXPECT_EQ(ReadFileBytes(guarded), before);

    args.push_back(c.option);
    const CommandResult replaced = Cli(args);
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(ReadFileBytes(guarded), c.replacedBy(scene));
}

std::function<std::string(const Scene&)> MessageIn(const char* file, const char* message)
{
    return [=](const Scene& s) { return s.Shown(s.dir.File(file)) == message ? ReadFileBytes(s.dir.File(file)) : ""; };
}

INSTANTIATE_TEST_SUITE_P(Table, CliRefusal,
    ::testing::Values(
        Refusal { "earlier message, in place",
            [](const Scene& s) {
                return std::vector<std::string> { "hide", s.hidden, "-m", "new", "--password-file", s.password };
            },
            "hidden.jpg", "--replace", MessageIn("hidden.jpg", "new") },
        Refusal { "earlier message, -o naming the picture itself",
            [](const Scene& s) {
                return std::vector<std::string> { "hide", s.hidden, "-o", s.hidden, "-m", "new", "--password-file",
                    s.password };
            },
            "hidden.jpg", "--replace", MessageIn("hidden.jpg", "new") },
        Refusal { "earlier message, -o the picture's own folder",
            [](const Scene& s) {
                return std::vector<std::string> { "hide", s.hidden, "-o", s.dir.Path().string(), "-m", "new",
                    "--password-file", s.password };
            },
            "hidden.jpg", "--replace", MessageIn("hidden.jpg", "new") },
        Refusal { "existing destination of hide (.jpg appended)",
            [](const Scene& s) {
                return std::vector<std::string> { "hide", s.plain, "-o", s.dir.File("existing"), "-m", "new",
                    "--password-file", s.password };
            },
            "existing.jpg", "--force", MessageIn("existing.jpg", "new") },
        Refusal { "existing file in the destination folder",
            [](const Scene& s) {
                return std::vector<std::string> { "hide", s.plain, "-o", s.dir.File("folder"), "-m", "new",
                    "--password-file", s.password };
            },
            "folder/plain.jpg", "--force", MessageIn("folder/plain.jpg", "new") },
        Refusal { "existing output of show",
            [](const Scene& s) {
                return std::vector<std::string> { "show", s.hidden, "-o", s.dir.File("existing.txt"), "--password-file",
                    s.password };
            },
            "existing.txt", "--force", [](const Scene&) { return std::string("earlier message"); } },
        Refusal { "link to an existing file as output of show",
            [](const Scene& s) {
                return std::vector<std::string> { "show", s.hidden, "-o", s.dir.File("link.txt"), "--password-file",
                    s.password };
            },
            "link.txt", "--force", [](const Scene&) { return std::string("earlier message"); } },
        Refusal { "existing output of keys export (.pkey appended)",
            [](const Scene& s) {
                return std::vector<std::string> { "--home", s.keys, "keys", "export", s.dir.File("existing") };
            },
            "existing.pkey", "--force",
            [](const Scene& s) { return ReadFileBytes(TKeyStore(s.keys).PublicKeyPath().string()); } }));

// A copy leaves the earlier message in its picture, so it needs no --replace; a refused picture
// does not stop the next one; when every picture is refused nothing is asked for, not even the
// password that no option gives.
TEST(CliRefusal, CopiesNeedNoReplaceAndRefusalsAreToldBeforeAnythingIsAsked)
{
    LW_REQUIRE_ENGINE();
    LW_REQUIRE_KEY_STORE();
    Scene scene;
    const std::string copy = scene.dir.File("copy.jpg");
    const CommandResult copied
        = Cli({ "hide", scene.hidden, "-o", copy, "-m", "in the copy", "--password-file", scene.password });
    EXPECT_EQ(copied.exitCode, 0) << copied.err;
    EXPECT_EQ(scene.Shown(copy), "in the copy");
    EXPECT_EQ(scene.Shown(scene.hidden), "earlier message");

    const std::string hiddenBefore = ReadFileBytes(scene.hidden);
    const CommandResult both
        = Cli({ "hide", scene.hidden, scene.plain, "-m", "second", "--password-file", scene.password });
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_THAT(both.err, HasSubstr(scene.hidden + ": already carries a hidden message"));
    EXPECT_EQ(ReadFileBytes(scene.hidden), hiddenBefore);
    EXPECT_EQ(scene.Shown(scene.plain), "second");

    // The pipes of the test are no terminal: a password would be refused with exit 2.
    const CommandResult nothingToHide = Cli({ "hide", scene.hidden, scene.plain, "-m", "third" });
    EXPECT_EQ(nothingToHide.exitCode, 1) << nothingToHide.err;
    EXPECT_THAT(nothingToHide.err, Not(HasSubstr("password")));
    EXPECT_EQ(ReadFileBytes(scene.hidden), hiddenBefore);
}

} // namespace
} // namespace lw::test
