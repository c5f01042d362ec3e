// hide --strong and the strength line, end to end: the built program, the PyNaCl peer.
#include "CliTestSupport.h"
#include "core/app/StrongSeal.h"
#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "core/container/THKStreams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lw::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kPassword = "violet lantern quarry";
// The least work libsodium takes, so the tests stay fast; a reader takes it from the picture.
const std::vector<std::string> kFast { "--strong", "--strong-limits", "1,8" };

// Takes the base list by value and appends the extra options, so neither the caller's list nor
// kFast is changed; Args({"hide", p}, kFast) gives hide, p, --strong, --strong-limits, 1,8.
std::vector<std::string> Args(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Hides with the fast limits, checks that info reports the strong form and that show returns the
// text unchanged, then crosses to the peer in both directions.
TEST(CliStrong, RoundTripReadByThePeerAndBack)
{
    TempDir dir;
    const std::string picture = CopyFixture(dir, "baseline.jpg");
    const std::string password = WritePasswordFile(dir, kPassword);
    // The newline and the accented letter check that line ends and non-ASCII text survive the
    // strong seal and the way back.
    const auto hidden = Cli(Args({ "hide", picture, "-m", "line one\nligne deux é", "--password-file", password }, kFast));
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;

    const auto info = Cli({ "info", picture });
    EXPECT_THAT(info.out, HasSubstr("strong"));
    const auto shown = Cli({ "show", picture, "--password-file", password });
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, "line one\nligne deux é");

    // The peer opens it; the container inside is the password format's, compressed, not encrypted.
    const auto peer = StrongPeerOpen(kPassword, PictureComment(picture));
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    THKStreams container;
    TMemoryStream image(peer.out);
    container.LoadFromStream(image);
    EXPECT_TRUE(container.Compressed());
    EXPECT_FALSE(container.Encrypted());
    TMemoryStream memo;
    container.GetStream("MEMO1", memo);
    // Inside the container the memo is not the shown text: the newline is stored as CR LF, é as
    // the single byte E9, and further bytes follow that show leaves out, as the check at 219
    // proves.
    EXPECT_EQ(memo.TakeBytes(), "line one\r\nligne deux \xE9" "21");

    // And what the peer seals, the program shows.
    const auto sealed = StrongPeerSeal(kPassword, 1, 8, peer.out);
    ASSERT_EQ(sealed.exitCode, 0) << sealed.err;
    SetPictureComment(picture, sealed.out);
    EXPECT_EQ(Cli({ "show", picture, "--password-file", password }).out, "line one\nligne deux é");
}

TEST(CliStrong, WrittenWithTheModerateLimits)
{
    TempDir dir;
    const std::string picture = CopyFixture(dir, "baseline.jpg");
    const auto hidden
        = Cli({ "hide", picture, "-m", "x", "--strong", "--password-file", WritePasswordFile(dir, kPassword) });
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    // Without --strong-limits, hide writes 3 and 256 * 1024 (262144) into the header, and
    // ReadStrongLimits reads them back from the comment.
    EXPECT_EQ(ReadStrongLimits(PictureComment(picture)), (StrongLimits { 3, 256 * 1024 }));
}

TEST(CliStrong, RefusedWithoutAText)
{
    TempDir dir;
    const std::string picture = CopyFixture(dir, "baseline.jpg");
    const std::string password = WritePasswordFile(dir, kPassword);
    ASSERT_EQ(Cli(Args({ "hide", picture, "-m", "secret", "--password-file", password }, kFast)).exitCode, 0);
    // The comment as hide wrote it is the base that every case alters, and each case writes its
    // own version into the picture before running show.
    const std::string good = PictureComment(picture);
    // Header bytes: version, opslimit, memlimit; the hexadecimal text starts after "LWS1:".
    auto withByte = [&good](size_t byte, const char* hex) {
        std::string c = good;
        // Each byte takes two hexadecimal characters after the five of the prefix, so byte n
        // starts at 5 + 2n; byte 60 starts at 125, and byte 8 at 21.
        c.replace(5 + 2 * byte, 2, hex);
        return c;
    };
    struct Case {
        const char* what;
        std::string comment;
        std::string password;
        int exitCode;
        const char* says;
    };
    // The changed-byte case reads the same two characters it overwrites (5 + 120 is 5 + 2 * 60)
    // and picks 01 when they are 00, so the byte always changes; a failed check gives exit 4,
    // while a header value the reader refuses gives exit 1.
    const Case cases[] = {
        { "wrong password", good, "violet lantern quarrx", 4, "wrong password, or the picture was changed" },
        { "a changed byte", withByte(60, good.substr(5 + 120, 2) == "00" ? "01" : "00"), kPassword, 4,
            "wrong password, or the picture was changed" },
        { "opslimit 11", withByte(1, "0B"), kPassword, 1, "damaged" },
        { "memlimit of 64 GiB", withByte(8, "04"), kPassword, 1, "damaged" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPictureComment(picture, c.comment);
        const auto shown = Cli({ "show", picture, "--password-file", WritePasswordFile(dir, c.password, "p2") });
        EXPECT_EQ(shown.exitCode, c.exitCode);
        EXPECT_THAT(shown.out, IsEmpty());
        EXPECT_THAT(shown.err, HasSubstr(c.says));
        EXPECT_TRUE(IsOneLine(shown.err));
    }
}

TEST(CliStrong, StrongNeedsAPassword)
{
    const auto r = Cli({ "hide", "a.jpg", "-m", "x", "--strong", "--to", "alice" });
    EXPECT_EQ(r.exitCode, 2);
}

// One line on standard error below "good", never a refusal; the time is the road's.
TEST(CliStrong, StrengthLine)
{
    struct Case {
        const char* password;
        bool strong;
        const char* line; // empty: no line
    };
    // Weak passwords get a line; with --strong, the line for the middling password disappears, and
    // for the weak one the advice turns to a longer pass phrase.
    const Case cases[] = {
        { "password", false, "lanternwick-cli: this password would be guessed in less than a minute; see --strong\n" },
        { "Mountain#Bike7", false, "lanternwick-cli: this password would be guessed in about 2 days; see --strong\n" },
        { "Mountain#Bike7", true, "" },
        { "password", true,
            "lanternwick-cli: this password would be guessed in less than a minute; a longer pass phrase of several "
            "words is safer\n" },
        { "Tr0ub4dor&3", false, "" },
        { "lantern quarry violet mosaic thunder", false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + (c.strong ? " --strong" : ""));
        TempDir dir;
        const std::string picture = CopyFixture(dir, "baseline.jpg");
        std::vector<std::string> args { "hide", picture, "-m", "x", "--password-file",
            WritePasswordFile(dir, c.password) };
        // Only the strong cases add the fast limits; the others hide in the password format
        // without --strong.
        if (c.strong)
            args = Args(args, kFast);
        const auto r = Cli(args);
        EXPECT_EQ(r.exitCode, 0);
        // The per-picture report starts with the program name and the path, so everything before
        // it must be exactly the strength line, or nothing.
        const size_t report = r.err.find("lanternwick-cli: " + picture);
        ASSERT_NE(report, std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(0, report), c.line);
    }
}

TEST(CliStrong, StrengthLineOfANewKeyPairCountsItsNameAndAddress)
{
    struct Case {
        const char* password;
        bool warned;
    };
    const Case cases[] = {
        { "password", true },
        { "quillfeather", true }, // the owner's own name
        { "Tr0ub4dor&3", false },
        { "lantern quarry violet mosaic thunder", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        TempDir dir;
        const auto r = Cli({ "--home", dir.File("keys"), "keys", "create", "--name", "Ada Quillfeather", "--email",
            "ada@example.org", "--password-file", WritePasswordFile(dir, c.password) });
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // A warning must open standard error at position 0; a later match would not count as
        // warned.
        EXPECT_EQ(r.err.find("lanternwick-cli: this password would be guessed in") == 0, c.warned) << r.err;
    }
}

} // namespace
} // namespace lw::test
