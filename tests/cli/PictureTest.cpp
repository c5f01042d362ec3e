// hide, show and info end to end: the built program on copies of the fixture pictures.
#include "CliTestSupport.h"
#include "core/app/Engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lw::test {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Shared symmetric password, long enough to pass the six-character minimum.
constexpr const char* kPassword = "correct horse battery staple";

// Concatenates piece times times; zero or a negative count gives an empty string.
std::string Repeat(std::string_view piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// The channel that brings the message or the password: an option, a file, standard input, or
// descriptor 3. The round trip uses Option only for messages and Descriptor only for passwords.
enum class Via { Option, File, StandardInput, Descriptor };

// One round-trip case: stored is what show --raw must print, and shown is what plain show must
// print.
struct RoundTrip {
    const char* label;
    std::string message;
    Via message_via;
    Via password_via;
    std::string stored; // as the desktop program reads it
    std::string shown;
};

// Lets gtest name each parameter by its label in failure output.
void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.label;
}

class CliSymmetricRoundTrip : public ::testing::TestWithParam<RoundTrip> { };

// show gives back exactly the bytes hide took, whatever channel brought the message and the
// password, and the report carries the old and new sizes.
TEST_P(CliSymmetricRoundTrip, ShowGivesBackExactlyWhatHideTook)
{
    LW_REQUIRE_ENGINE();
    const RoundTrip& c = GetParam();
    TempDir dir;
    const std::string picture = CopyFixture(dir, "baseline.jpg");
    const std::string passwordFile = WritePasswordFile(dir, kPassword);

    std::vector<std::string> args { "hide", picture };
    std::string input;
    if (c.message_via == Via::Option) {
        args.insert(args.end(), { "-m", c.message });
    } else if (c.message_via == Via::File) {
        WriteFileBytes(dir.File("message.txt"), c.message);
        args.insert(args.end(), { "-f", dir.File("message.txt") });
    } else {
        // A message from standard input gets no option and is piped in as the input.
        input = c.message;
    }
    CommandResult hidden;
    if (c.password_via == Via::File) {
        args.insert(args.end(), { "--password-file", passwordFile });
        // The input here is the message when it comes from stdin, or empty otherwise.
        hidden = Cli(args, input);
    } else if (c.password_via == Via::StandardInput) {
        // Standard input carries the password, ending in CR LF that must not count toward it. The
        // table pairs this only with a message from a file, since stdin can carry one of the two.
        args.insert(args.end(), { "--password-file", "-" });
        hidden = Cli(args, std::string(kPassword) + "\r\n");
    } else {
        args.insert(args.end(), { "--password-fd", "3" });
        // Descriptor 3 carries the password, leaving standard input free for the message.
        hidden = CliWithFd3(dir, args, kPassword, input);
    }
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    EXPECT_EQ(hidden.out, "");
    const auto newSize = std::filesystem::file_size(picture);
    // The report gives the size before, 3464 bytes for this fixture, and the file's size after
    // hiding.
    EXPECT_EQ(hidden.err,
        "lanternwick-cli: " + picture + ": message hidden (3464 bytes before, " + std::to_string(newSize)
            + " bytes now)\n");

    // Line breaks are stored as CR LF, as the desktop program stores them, and shown as LF;
    // --raw shows the bytes as stored.
    const CommandResult shown = Cli({ "show", picture, "--password-file", passwordFile });
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, c.shown);
    EXPECT_EQ(shown.err, "");
    // --raw shows the stored bytes, with CR LF as written.
    EXPECT_EQ(Cli({ "show", "--raw", picture, "--password-file", passwordFile }).out, c.stored);

    const std::string into = dir.File("shown.txt");
    // -o writes the shown text to a file instead of standard output, with the same content.
    ASSERT_EQ(CliWithFd3(dir, { "show", picture, "-o", into, "--password-fd", "3" }, kPassword).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(into), c.shown);
}

// Cases: a single character; a lone LF stored as CR LF; CR LF kept as it is while a lone CR stays
// a CR both ways; two final LF stored as two CR LF. The last case is 29998 copies of é plus a
// newline, which is 29999 characters typed and 30000 once the LF is stored as CR LF.
INSTANTIATE_TEST_SUITE_P(Messages, CliSymmetricRoundTrip,
    ::testing::Values(RoundTrip { "one character", "a", Via::Option, Via::File, "a", "a" },
        RoundTrip { "Windows-1252 accents", "Gr\u00FC\u00DFe, caf\u00E9 \u2013 na\u00EFve \u20AC\n", Via::File,
            Via::Descriptor, "Gr\u00FC\u00DFe, caf\u00E9 \u2013 na\u00EFve \u20AC\r\n",
            "Gr\u00FC\u00DFe, caf\u00E9 \u2013 na\u00EFve \u20AC\n" },
        RoundTrip { "beyond Windows-1252, CR LF and a lone CR", "\u0393\u03B5\u03B9\u03AC\r\n\u4E2D\u6587\r \U0001F600",
            Via::StandardInput, Via::Descriptor, "\u0393\u03B5\u03B9\u03AC\r\n\u4E2D\u6587\r \U0001F600",
            "\u0393\u03B5\u03B9\u03AC\n\u4E2D\u6587\r \U0001F600" },
        RoundTrip { "final line breaks kept", "two lines\n\n", Via::StandardInput, Via::File, "two lines\r\n\r\n",
            "two lines\n\n" },
        RoundTrip { "30 000 characters", Repeat("\u00E9", 29998) + "\n", Via::File, Via::StandardInput,
            Repeat("\u00E9", 29998) + "\r\n", Repeat("\u00E9", 29998) + "\n" }));

TEST(CliHide, DestinationNamesFollowTheJpgRuleAndLeaveThePictureAlone)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string picture = CopyFixture(dir, "progressive.jpg");
    const std::string original = ReadFileBytes(picture);
    const std::string passwordFile = WritePasswordFile(dir, kPassword);
    // Typed name and the name written: ".jpg" is added unless the name already ends in .jpg in any
    // case. So "card.jpeg" becomes "card.jpeg.jpg" while "KEEP.JPG" is kept.
    const std::vector<std::pair<std::string, std::string>> names { { "out", "out.jpg" },
        { "card.jpeg", "card.jpeg.jpg" }, { "KEEP.JPG", "KEEP.JPG" } };
    for (const auto& [typed, written] : names) {
        const CommandResult r
            = Cli({ "hide", picture, "-o", dir.File(typed), "-m", "to " + typed, "--password-file", passwordFile });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_THAT(r.err, HasSubstr(": message hidden in " + dir.File(written) + " ("));
        EXPECT_EQ(Cli({ "show", dir.File(written), "--password-file", passwordFile }).out, "to " + typed);
        // Djpeg decodes both files, and equal pixel output shows only the comment changed.
        EXPECT_EQ(Djpeg(dir.File(written)).out, Djpeg(picture).out) << "the pixels are untouched";
    }
    // Like cp, an existing folder receives the picture under its own name.
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(
        Cli({ "hide", picture, "-o", dir.File("folder"), "-m", "in folder", "--password-file", passwordFile }).exitCode,
        0);
    EXPECT_EQ(Cli({ "show", dir.File("folder/progressive.jpg"), "--password-file", passwordFile }).out, "in folder");
    // None of the -o hides touched the source picture.
    EXPECT_EQ(ReadFileBytes(picture), original);
}

TEST(CliHide, PictureThroughStandardInputAndOutput)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string original = ReadFileBytes(FixturePath("exif.jpg"));

    // "-" as the picture reads it from standard input and writes the result to standard output.
    // The password therefore travels on descriptor 3.
    const CommandResult piped
        = CliWithFd3(dir, { "hide", "-", "-m", "piped", "--password-fd", "3" }, kPassword, original);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    // The output begins with the JPEG start-of-image bytes FF D8.
    EXPECT_THAT(piped.out, StartsWith("\xFF\xD8"));
    // The report names standard output as the destination.
    EXPECT_THAT(piped.err, HasSubstr("standard output"));
    const CommandResult back = CliWithFd3(dir, { "show", "-", "--password-fd", "3" }, kPassword, piped.out);
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.out, "piped");

    const std::string picture = CopyFixture(dir, "exif.jpg");
    const CommandResult toOutput
        = CliWithFd3(dir, { "hide", picture, "-o", "-", "-m", "out", "--password-fd", "3" }, kPassword);
    ASSERT_EQ(toOutput.exitCode, 0) << toOutput.err;
    // With -o "-", the picture file itself stays as it was.
    EXPECT_EQ(ReadFileBytes(picture), original);
    WriteFileBytes(dir.File("copy.jpg"), toOutput.out);
    EXPECT_EQ(CliWithFd3(dir, { "show", dir.File("copy.jpg"), "--password-fd", "3" }, kPassword).out, "out");
}

// One show outcome: the fixture, whether a message is hidden first with kPassword, the password
// given to show, and the exit code and text expected.
struct ShowCase {
    const char* label;
    const char* fixture;
    bool hideFirst;
    const char* password;
    int exitCode;
    const char* message;
};

void PrintTo(const ShowCase& c, std::ostream* os)
{
    *os << c.label;
}

class CliShowOutcome : public ::testing::TestWithParam<ShowCase> { };

// Each outcome: its exit code, one line on standard error, nothing on standard output, and the
// picture as it was.
TEST_P(CliShowOutcome, OneLineExitCodeAndPictureUntouched)
{
    LW_REQUIRE_ENGINE();
    const ShowCase& c = GetParam();
    TempDir dir;
    const std::string picture = CopyFixture(dir, c.fixture);
    if (c.hideFirst) {
        // Hiding uses its own password file "h", so the file show reads can hold a different
        // password.
        const std::string passwordFile = WritePasswordFile(dir, kPassword, "h");
        ASSERT_EQ(Cli({ "hide", picture, "-m", "secret text", "--password-file", passwordFile }).exitCode, 0);
    }
    const std::string before = ReadFileBytes(picture);
    // The case's password is written to a second file; "wrong horse" is long enough, so only the
    // mismatch fails, while "short" has five characters.
    const CommandResult r = Cli({ "show", picture, "--password-file", WritePasswordFile(dir, c.password) });
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsOneLine(r.err));
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(ReadFileBytes(picture), before);
}

// Exit 4 for a wrong password, 1 for a too-short password or a file that is not a JPEG, and 3
// whenever no message is found, including pictures whose comments are plain words.
INSTANTIATE_TEST_SUITE_P(Table, CliShowOutcome,
    ::testing::Values(ShowCase { "wrong password", "baseline.jpg", true, "wrong horse", 4, ": wrong password\n" },
        ShowCase { "password too short", "baseline.jpg", true, "short", 1,
            ": the password must have at least 6 characters\n" },
        ShowCase { "no comment", "baseline.jpg", false, kPassword, 3, ": no hidden message\n" },
        ShowCase { "comment of plain words", "worked-example.jpg", false, kPassword, 3, ": no hidden message\n" },
        ShowCase { "two comments of plain words", "two-comments.jpg", false, kPassword, 3, ": no hidden message\n" },
        ShowCase { "not a JPEG", "not-a-jpeg.jpg", false, kPassword, 1, ": not a JPEG picture\n" }));

TEST(CliSeveralPictures, GoesOnAfterAFailureAndExitsWithTheFirstFailuresCode)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string a = CopyFixture(dir, "baseline.jpg", "a.jpg");
    const std::string b = CopyFixture(dir, "grayscale.jpg", "b.jpg");
    const std::string plain = CopyFixture(dir, "worked-example.jpg", "plain.jpg");
    std::filesystem::create_directory(dir.File("out"));
    const std::string passwordFile = WritePasswordFile(dir, kPassword);

    // Both pictures go into the existing out folder under their own names, with the same text.
    const CommandResult hidden
        = Cli({ "hide", a, b, "-o", dir.File("out"), "-m", "same text", "--password-file", passwordFile });
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
    const std::string outA = dir.File("out/a.jpg"), outB = dir.File("out/b.jpg");
    // Hiding with -o left the source untouched.
    EXPECT_EQ(ReadFileBytes(a), ReadFileBytes(FixturePath("baseline.jpg")));

    const std::string missing = dir.File("missing.jpg");
    // Order matters: outA succeeds, missing fails with 1, plain fails with 3, and outB is still
    // shown.
    const CommandResult shown = Cli({ "show", outA, missing, plain, outB, "--password-file", passwordFile });
    EXPECT_EQ(shown.exitCode, 1) << "the missing picture fails first";
    // Each shown message is headed "==> name <==", a newline separates the two, and the last one
    // has no newline of its own.
    EXPECT_EQ(shown.out, "==> " + outA + " <==\nsame text\n==> " + outB + " <==\nsame text");
    EXPECT_THAT(shown.err,
        MatchesRegex("lanternwick-cli: " + missing + ": [^\n]+\nlanternwick-cli: " + plain + ": no hidden message\n"));

    // With plain first, its code 3 is the first failure and becomes the exit code.
    EXPECT_EQ(Cli({ "show", plain, missing, "--password-file", passwordFile }).exitCode, 3);
    // hide also goes on after a failure: plain gets the message "x" before the missing picture
    // fails with 1.
    EXPECT_EQ(Cli({ "hide", plain, missing, "-m", "x", "--password-file", passwordFile }).exitCode, 1);
    EXPECT_EQ(Cli({ "show", plain, "--password-file", passwordFile }).exitCode, 0)
        << "the picture after the failure was hidden";
}

TEST(CliInfo, TellsMessageModeCommentSizeAndRoom)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string hidden = CopyFixture(dir, "baseline.jpg", "hidden.jpg");
    const std::string empty = CopyFixture(dir, "baseline.jpg", "empty.jpg");
    const std::string plain = CopyFixture(dir, "worked-example.jpg", "plain.jpg");
    ASSERT_EQ(Cli({ "hide", hidden, "-m", "x", "--password-file", WritePasswordFile(dir, kPassword) }).exitCode, 0);
    const std::string missing = dir.File("missing.jpg");

    // The missing picture makes the exit code 1 and goes to standard error, while the other three
    // are reported on standard output in order.
    const CommandResult r = Cli({ "info", hidden, empty, missing, plain });
    EXPECT_EQ(r.exitCode, 1);
    // A picture without a comment has 65533 bytes free. The plain picture's 3-byte comment leaves
    // 65533 - 3 = 65530.
    EXPECT_THAT(r.out,
        MatchesRegex(hidden
            + ": message, symmetric \\(with a password\\); comment [1-9][0-9]* bytes; [1-9][0-9]* bytes free\n" + empty
            + ": no message \\(no comment\\); comment 0 bytes; 65533 bytes free\n" + plain
            + ": no message \\(a comment that is not one\\); comment 3 bytes; 65530 bytes free\n"));
    EXPECT_THAT(r.err, MatchesRegex("lanternwick-cli: " + missing + ": [^\n]+\n"));
}

struct BadInput {
    const char* label;
    // Builds the bad file inside the temporary folder and returns its path; the missing case
    // returns a path that does not exist.
    std::function<std::string(const TempDir&)> make; // the picture's path
    bool needsNonRoot; // permissions do not stop root
    int showExit;
    int infoExit;
    // Each refusing command must mention said in its error line; the empty string matches any
    // line.
    const char* said = ""; // in the message of every command that refuses ("" = any)
};

void PrintTo(const BadInput& c, std::ostream* os)
{
    *os << c.label;
}

class CliBadInput : public ::testing::TestWithParam<BadInput> { };

// hide refuses with one line and exit 1, and the file stays byte-identical. show reads a file
// that is no JPEG or is cut short as the desktop program does: no comment, so no message.
// info reports a cut picture as having no comment and refuses what is not a JPEG. A missing
// file is a failure everywhere.
TEST_P(CliBadInput, OneLineExitCodeAndFileUntouched)
{
    LW_REQUIRE_ENGINE();
    const BadInput& c = GetParam();
    // The permission case is skipped when the hide cannot run without root rights, since root
    // writes anyway.
    if (c.needsNonRoot && !CanRunUnprivileged())
        GTEST_SKIP() << "running as root without setpriv: file permissions do not stop root";
    TempDir dir;
    const std::string passwordFile = WritePasswordFile(dir, kPassword);
    const std::string picture = c.make(dir);
    const bool exists = std::filesystem::exists(picture);
    const std::string before = exists ? ReadFileBytes(picture) : std::string();

    // hide runs through CliUnprivileged so file permissions apply to it; show and info below only
    // read.
    const CommandResult hidden
        = CliUnprivileged(dir, { "hide", picture, "-m", "text", "--password-file", passwordFile });
    EXPECT_EQ(hidden.exitCode, 1);
    EXPECT_EQ(hidden.out, "");
    EXPECT_TRUE(IsOneLine(hidden.err));
    EXPECT_THAT(hidden.err, HasSubstr(c.said));

    for (const std::string command : { "show", "info" }) {
        std::vector<std::string> args { command, picture };
        if (command == "show")
            args.insert(args.end(), { "--password-file", passwordFile });
        const CommandResult r = Cli(args);
        EXPECT_EQ(r.exitCode, command == "show" ? c.showExit : c.infoExit) << command;
        // A command that refuses must give one error line. One that succeeds, which only info does
        // here, must report no comment.
        if (r.exitCode != 0) {
            EXPECT_TRUE(IsOneLine(r.err)) << command;
            EXPECT_THAT(r.err, HasSubstr(c.said)) << command;
        } else {
            EXPECT_THAT(r.out, HasSubstr(": no message (no comment)")) << command;
        }
    }
    EXPECT_EQ(std::filesystem::exists(picture), exists);
    if (exists) {
        EXPECT_EQ(ReadFileBytes(picture), before);
    }
    // The folder must hold only the password file plus the picture when it exists; the bool counts
    // as 1 or 0.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), exists + 1) << "no file left behind";
}

INSTANTIATE_TEST_SUITE_P(Table, CliBadInput,
    ::testing::Values(
        BadInput { "PNG named .jpg", [](const TempDir& d) { return CopyFixture(d, "not-a-jpeg.jpg"); }, false, 1, 1,
            ": not a JPEG picture\n" },
        // Too short to hold even the start marker: named for what it is, not as a cut picture.
        BadInput { "one byte",
            [](const TempDir& d) {
                WriteFileBytes(d.File("one.jpg"), "\xFF");
                return d.File("one.jpg");
            },
            false, 1, 1, ": not a JPEG picture\n" },
        BadInput { "empty",
            [](const TempDir& d) {
                WriteFileBytes(d.File("empty.jpg"), "");
                return d.File("empty.jpg");
            },
            false, 1, 1, ": not a JPEG picture\n" },
        BadInput { "cut in its headers",
            [](const TempDir& d) {
                const std::string path = d.File("cut.jpg");
                // The first 100 bytes of a real picture: a valid start marker but no complete
                // headers. show then finds no message (3) and info reports no comment (0).
                WriteFileBytes(path, ReadFileBytes(FixturePath("baseline.jpg")).substr(0, 100));
                return path;
            },
            false, 3, 0 },
        BadInput { "missing", [](const TempDir& d) { return d.File("missing.jpg"); }, false, 1, 1 },
        BadInput { "no write permission",
            [](const TempDir& d) {
                const std::string path = CopyFixture(d, "baseline.jpg");
                // Read permission only: hide must refuse, while show and info still read the
                // picture, which has no comment.
                std::filesystem::permissions(path, std::filesystem::perms::owner_read);
                return path;
            },
            true, 3, 0 }));

TEST(CliHide, ReadOnlyFolderLeavesNothingBehind)
{
    LW_REQUIRE_ENGINE();
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "running as root without setpriv: folder permissions do not stop root";
    TempDir dir;
    const std::string passwordFile = WritePasswordFile(dir, kPassword);
    std::filesystem::create_directory(dir.File("locked"));
    const std::string picture = CopyFixture(dir, "baseline.jpg", "locked/picture.jpg");
    // The folder keeps read and search rights but loses write, so nothing new can be created next
    // to the picture.
    std::filesystem::permissions(
        dir.File("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const CommandResult r = CliUnprivileged(dir, { "hide", picture, "-m", "text", "--password-file", passwordFile });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(IsOneLine(r.err));
    EXPECT_EQ(ReadFileBytes(picture), ReadFileBytes(FixturePath("baseline.jpg")));
    // After the failure the locked folder holds only the picture, so nothing was left in it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("locked")), {}), 1) << "no file left behind";
}

// In place, a picture without any write permission bit is refused (root included) and one
// with other hard links is rewritten with a note that those names still show the old picture.
TEST(CliHide, ReadOnlyPictureRefusedAndOtherHardLinksNamed)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string passwordFile = WritePasswordFile(dir, kPassword);
    const std::string original = ReadFileBytes(FixturePath("baseline.jpg"));

    const std::string readOnly = CopyFixture(dir, "baseline.jpg", "read-only.jpg");
    // Plain Cli is used, so even a run as root must refuse a picture with no write bit.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const CommandResult refused = Cli({ "hide", readOnly, "-m", "text", "--password-file", passwordFile });
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
        "lanternwick-cli: " + readOnly
            + ": the picture is read-only, so it is not changed in place (give -o FILE, or allow writing to it "
              "first)\n");
    EXPECT_EQ(ReadFileBytes(readOnly), original);

    const std::string linked = CopyFixture(dir, "baseline.jpg", "linked.jpg");
    // A second name for the same file, to see what an in-place hide does to it.
    std::filesystem::create_hard_link(linked, dir.File("other-name.jpg"));
    const CommandResult noted = Cli({ "hide", linked, "-m", "text", "--password-file", passwordFile });
    EXPECT_EQ(noted.exitCode, 0) << noted.err;
    EXPECT_THAT(noted.err,
        MatchesRegex("lanternwick-cli: .*linked.jpg: message hidden .*\n"
                     "lanternwick-cli: .*linked.jpg: note: 1 other name \\(a hard link\\) still shows the old "
                     "picture\n"));
    // The other name still has the original bytes, so the in-place hide put a new file under
    // linked.jpg instead of writing into the shared one.
    EXPECT_EQ(ReadFileBytes(dir.File("other-name.jpg")), original);
}

// A picture hidden by the terminal program is shown by the engine as the desktop program
// calls it, and the other way round.
TEST(CliAndEngine, SymmetricPicturesCrossBothWays)
{
    LW_REQUIRE_ENGINE();
    TempDir dir;
    const std::string byCli = CopyFixture(dir, "icc.jpg", "by-cli.jpg");
    // The desktop program's text carries CR LF; the terminal's carries LF.
    const std::string message = "Caf\u00E9\r\nline two";
    const std::string typed = "Caf\u00E9\nline two";
    // The terminal hides the LF text, and the engine must show it back with CR LF.
    ASSERT_EQ(Cli({ "hide", byCli, "-m", typed, "--password-file", WritePasswordFile(dir, kPassword) }).exitCode, 0);
    ShowRequest show;
    show.picturePath = byCli;
    show.password = kPassword;
    const ShowResult shown = Show(show);
    ASSERT_TRUE(shown.ok()) << shown.reason;
    EXPECT_EQ(shown.text, message);

    HideRequest hide;
    hide.picturePath = CopyFixture(dir, "icc.jpg", "by-engine.jpg");
    hide.message = message;
    hide.password = kPassword;
    ASSERT_TRUE(Hide(hide).ok());
    const CommandResult r = Cli({ "show", hide.picturePath, "--password-file", WritePasswordFile(dir, kPassword) });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The engine hides the CR LF text, and the terminal prints it with LF, as typed.
    EXPECT_EQ(r.out, typed);
}

} // namespace
} // namespace lw::test
