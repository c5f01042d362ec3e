/*
 * Exercises the HIDE, SHOW, Inspect and HowHidden entry points of the engine against copied
 * fixture pictures, checking the outcome, refusal message and bytes on disk of each request.
 * Symmetric cases go through two small wrappers that fill a HideRequest or ShowRequest with a
 * password. Asymmetric cases use a fixture with three key folders: two of them own key pairs, and
 * the third imports their public keys and is the one that hides. Other tests build containers by
 * hand with THKStreams or raw bytes and write them as JPEG comments, to pin the byte format SHOW
 * must accept. A fork-and-kill test and a FIFO test check how HIDE writes its output file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <random>
#include <thread>

#include "core/app/Engine.h"
#include "core/app/Payload.h"
#include "core/base/Stream.h"
#include "core/container/THKStreams.h"
#include "core/jpeg/TJPGComment.h"
#include "core/keys/KeyStore.h"
#include "core/keys/SealedText.h"
#include "support/TestSupport.h"

namespace lw {
namespace {

using test::CopyFixture;
using test::ReadFileBytes;
using test::TempDir;
namespace fs = std::filesystem;

// Hides in symmetric mode; an empty destination means the picture is rewritten in place, and any
// other value names a separate output file.
HideResult HideSymmetric(const std::string& picture, const std::string& message, const std::string& password,
                         const std::string& destination = {})
{
    HideRequest r;
    r.picturePath = picture;
    r.destination = destination;
    r.message = message;
    r.password = password;
    return Hide(r);
}

// Shows in symmetric mode with only a picture and a password set, leaving the request's mode and
// callbacks at their defaults.
ShowResult ShowSymmetric(const std::string& picture, const std::string& password)
{
    ShowRequest r;
    r.picturePath = picture;
    r.password = password;
    return Show(r);
}

// Characters that do not compress: random ideographs, three UTF-8 bytes each.
std::string RandomIdeographs(size_t characters)
{
    // A fixed seed keeps the text the same on every run, so any failure can be reproduced.
    std::mt19937 rng(5);
    std::string out;
    for (size_t i = 0; i < characters; ++i) {
        // Code points run from 0x4E00 to 0x9DFF, all inside the three-byte UTF-8 range and clear
        // of surrogates.
        const char32_t c = 0x4E00 + rng() % 0x5000;
        // Standard three-byte UTF-8: a 1110 lead byte with the top four bits, then two 10xxxxxx
        // bytes of six bits each; for 0x4E00 this gives E4 B8 80.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Appends unit the given number of times, so the count is in units: Repeat("abcdefghij", 3000) is
// 30 000 characters, and Repeat("é", 30000) is 30 000 characters but 60 000 bytes.
std::string Repeat(const std::string& unit, size_t characters)
{
    std::string out;
    for (size_t i = 0; i < characters; ++i)
        out += unit;
    return out;
}

// Shared by the symmetric and asymmetric round trips; the two 30 000-character entries sit exactly
// at the message limit that HideChecksInOrder refuses at 30 001.
const std::pair<const char*, std::string> kTexts[] = {
    {"one character", "x"},
    {"ASCII lines", "Meet me at noon.\r\nBring the lantern.\r\n"},
    {"Windows-1252 accents", "Élève, garçon, naïve — « déjà » €"},
    {"Windows-1252 bytes that read as UTF-8", "Gruß… Ñ€ Ã©"},
    {"Greek", "Καλημέρα, κόσμε"},
    {"CJK", "你好，世界。こんにちは"},
    {"emoji", "🙂🏮 lantern"},
    {"30 000 characters", Repeat("abcdefghij", 3000)},
    {"30 000 accented characters", Repeat("é", 30000)},
};

// Each text is hidden in turn into the same file, so every HIDE after the first replaces the
// message left by the one before.
TEST(Engine, SymmetricRoundTripOnRealPictures)
{
    TempDir dir;
    for (const char* picture : {"baseline.jpg", "progressive.jpg", "exif.jpg", "two-comments.jpg"}) {
        const std::string path = CopyFixture(dir, picture);
        const auto pixels = test::Djpeg(path);
        for (const auto& [what, text] : kTexts) {
            SCOPED_TRACE(std::string(picture) + ": " + what);
            const auto hidden = HideSymmetric(path, text, "lantern");
            ASSERT_TRUE(hidden.ok()) << hidden.reason;
            EXPECT_EQ(hidden.writtenPath, path);
            EXPECT_EQ(hidden.destinationPath, "");
            EXPECT_EQ(hidden.newSize, static_cast<int64_t>(fs::file_size(path)));
            const auto shown = ShowSymmetric(path, "lantern");
            ASSERT_TRUE(shown.ok()) << shown.reason;
            EXPECT_EQ(shown.text, text);
            // Hiding only changes the comment, so the decoded pixels must match those decoded
            // before any HIDE.
            EXPECT_TRUE(test::Djpeg(path).out == pixels.out);
        }
    }
}

// Each case fails just one check, and the checks before it would pass, so the list fixes the order
// in which HIDE checks its request: picture, text, length, password, recipient, already hidden,
// public key, weak key, comment size.
TEST(Engine, HideChecksInOrder)
{
    TempDir dir;
    const std::string pic = CopyFixture(dir, "baseline.jpg");
    const std::string before = ReadFileBytes(pic);
    struct Case {
        const char* what;
        HideRequest request;
        Msg expected;
    };
    int asked = 0;  // a refusal comes before the caller is told the checks passed
    const std::optional<KeyRecord> none;
    const std::optional<KeyRecord> ann = KeyRecord {"Ann", "ann@example.org", "0123456789ABCDEF"};
    const std::optional<KeyRecord> keyless = KeyRecord {"Ann", "ann@example.org", ""};
    auto req = [&](std::string picture, std::string message, CipherMode mode, std::string password,
                   std::optional<KeyRecord> recipient, bool hidden) {
        HideRequest r;
        r.picturePath = std::move(picture);
        r.message = std::move(message);
        r.mode = mode;
        r.password = std::move(password);
        r.recipient = std::move(recipient);
        r.alreadyHidden = hidden;
        r.checksPassed = [&asked] {
            ++asked;
            return true;
        };
        return r;
    };
    // The first case leaves every field empty and alreadyHidden set, so the picture check must run
    // before all the others; the "Select a picture" path is also treated as no picture.
    const Case cases[] = {
        {"no picture", req("", "", CipherMode::Symmetric, "", none, true), Msg::NoPicture},
        {"placeholder", req("Select a picture", "t", CipherMode::Symmetric, "123456", none, false), Msg::NoPicture},
        {"no text", req(pic, "", CipherMode::Symmetric, "", none, true), Msg::NoText},
        {"30 001 characters", req(pic, Repeat("a", 30001), CipherMode::Symmetric, "", none, true), Msg::MessageTooLong},
        {"30 001 characters beyond Windows-1252", req(pic, Repeat("λ", 30001), CipherMode::Symmetric, "", none, true),
         Msg::MessageTooLong},
        {"5 characters", req(pic, "t", CipherMode::Symmetric, "12345", none, true), Msg::PasswordTooShort},
        {"5 accented characters", req(pic, "t", CipherMode::Symmetric, "ééééé", none, true), Msg::PasswordTooShort},
        {"81 characters", req(pic, "t", CipherMode::Symmetric, std::string(81, 'p'), none, true), Msg::PasswordTooLong},
        {"no recipient", req(pic, "t", CipherMode::Asymmetric, "", none, true), Msg::NoRecipient},
        {"password not looked at in asymmetric mode", req(pic, "t", CipherMode::Asymmetric, "", ann, true),
         Msg::AlreadyHidden},
        {"hidden already", req(pic, "t", CipherMode::Symmetric, "123456", none, true), Msg::AlreadyHidden},
        {"recipient without a public key", req(pic, "t", CipherMode::Asymmetric, "", keyless, false),
         Msg::InvalidPublicKey},
        // About one key in thirty thousand is weak; this one would be stored unencrypted.
        {"weak Blowfish key", req(pic, "t", CipherMode::Symmetric, "lantern7769", none, false), Msg::WeakPassword},
        {"comment too long", req(pic, RandomIdeographs(30000), CipherMode::Symmetric, "123456", none, false),
         Msg::MessageTooLong},
    };
    // Every case expects a refusal, which must come before checksPassed is called and before
    // anything is written.
    for (const auto& c : cases) {
        const auto r = Hide(c.request);
        EXPECT_EQ(r.outcome, Outcome::Refused) << c.what;
        EXPECT_EQ(r.message, c.expected) << c.what;
    }
    // Any refusal that came after the checksPassed callback would have raised this count.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(ReadFileBytes(pic) == before);
    // Only the first entry of the folder is checked.
    EXPECT_EQ(fs::directory_iterator(dir.Path())->path().filename(), "baseline.jpg");
}

// A ".jpg" suffix in any letter case is kept as it is; anything else, ".jpeg" included, gets
// ".jpg" appended, and a ".jpg" on a folder part of the path does not count.
TEST(Engine, DestinationNameRule)
{
    const std::pair<const char*, const char*> cases[] = {
        {"out", "out.jpg"}, {"out.JPG", "out.JPG"}, {"out.jpg", "out.jpg"}, {"card.jpeg", "card.jpeg.jpg"},
        {"dir.jpg/out", "dir.jpg/out.jpg"}, {"a.Jpg", "a.Jpg"}};
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(DestinationName(typed), expected) << typed;
}

TEST(Engine, HideIntoADestinationLeavesThePictureAlone)
{
    TempDir dir;
    const std::string pic = CopyFixture(dir, "icc.jpg");
    const std::string before = ReadFileBytes(pic);
    const auto hidden = HideSymmetric(pic, "to the copy", "secret", dir.File("copy"));
    ASSERT_TRUE(hidden.ok()) << hidden.reason;
    // The typed destination "copy" gains ".jpg" by the DestinationName rule, and the result
    // reports that final path.
    EXPECT_EQ(hidden.destinationPath, dir.File("copy.jpg"));
    EXPECT_EQ(hidden.oldSize, static_cast<int64_t>(before.size()));
    EXPECT_EQ(hidden.newSize, static_cast<int64_t>(fs::file_size(dir.File("copy.jpg"))));
    EXPECT_TRUE(ReadFileBytes(pic) == before);
    EXPECT_EQ(ShowSymmetric(dir.File("copy.jpg"), "secret").text, "to the copy");
    // The source keeps its original comment, so a SHOW on it finds no message.
    EXPECT_EQ(ShowSymmetric(pic, "secret").message, Msg::NoMessage);
}

// A picture without any write permission bit is not rewritten in place, not even by root; a
// copy of it may be made. In place, other hard links of the picture keep naming the old one
// (the new picture is put in place by a rename), and the result says how many there are.
TEST(Engine, ReadOnlyPicturesStayAndOtherHardLinksAreCounted)
{
    const struct {
        const char* label;
        mode_t mode;
        int extraLinks;
        bool toCopy;
        Outcome outcome;
        uint64_t otherLinks;
    } cases[] {
        {"read-only, in place", 0444, 0, false, Outcome::Refused, 0},
        {"read-only for all but a group, in place", 0404, 0, false, Outcome::Refused, 0},
        {"read-only, into a copy", 0444, 0, true, Outcome::Done, 0},
        {"owner may write, in place", 0644, 0, false, Outcome::Done, 0},
        {"two other names, in place", 0644, 2, false, Outcome::Done, 2},
        {"other names, into a copy", 0644, 1, true, Outcome::Done, 0},
    };
    // Each case gets a fresh folder, so links and modes from one case never carry into the next.
    for (const auto& c : cases) {
        TempDir dir;
        const std::string pic = CopyFixture(dir, "baseline.jpg");
        const std::string before = ReadFileBytes(pic);
        // Extra hard links to the picture are made before chmod; they share its inode and so its
        // mode.
        for (int i = 0; i < c.extraLinks; ++i)
            fs::create_hard_link(pic, dir.File("link" + std::to_string(i) + ".jpg"));
        ASSERT_EQ(::chmod(pic.c_str(), c.mode), 0);
        const HideResult r = HideSymmetric(pic, "text", "secret", c.toCopy ? dir.File("copy") : std::string());
        EXPECT_EQ(r.outcome, c.outcome) << c.label << ": " << r.reason;
        EXPECT_EQ(r.otherLinks, c.otherLinks) << c.label;
        if (c.outcome == Outcome::Refused)
            EXPECT_EQ(r.message, Msg::PictureReadOnly) << c.label;
        // The picture's bytes change only when HIDE ran in place and succeeded.
        EXPECT_EQ(ReadFileBytes(pic) == before, c.toCopy || c.outcome != Outcome::Done) << c.label;
        for (int i = 0; i < c.extraLinks; ++i)
            EXPECT_TRUE(ReadFileBytes(dir.File("link" + std::to_string(i) + ".jpg")) == before) << c.label;
    }
}

// Returning false from checksPassed must stop HIDE after its checks, both in place and into a
// copy.
TEST(Engine, HideCancelledOnceTheChecksPassedWritesNothing)
{
    TempDir dir;
    const std::string pic = CopyFixture(dir, "baseline.jpg");
    const std::string before = ReadFileBytes(pic);
    for (const std::string& destination : {std::string(), dir.File("copy")}) {
        HideRequest r;
        r.picturePath = pic;
        r.destination = destination;
        r.message = "text";
        r.password = "secret";
        int asked = 0;
        r.checksPassed = [&asked] {
            ++asked;
            return false;
        };
        EXPECT_EQ(Hide(r).outcome, Outcome::Cancelled);
        // The callback runs exactly once per HIDE, after every check has passed.
        EXPECT_EQ(asked, 1);
    }
    EXPECT_TRUE(ReadFileBytes(pic) == before);
    // Not even a partial copy.jpg may be left behind.
    EXPECT_FALSE(fs::exists(dir.File("copy.jpg")));
}

// For SHOW, checksPassed returns nothing; the told flag records whether a refusal came before or
// after it was called.
TEST(Engine, ShowOutcomes)
{
    TempDir dir;
    const std::string pic = CopyFixture(dir, "baseline.jpg");
    ASSERT_TRUE(HideSymmetric(pic, "hello", "secret").ok());
    const std::string plain = CopyFixture(dir, "two-comments.jpg");  // a comment of plain words
    const std::string none = CopyFixture(dir, "restart.jpg");
    struct Case {
        const char* what;
        std::string picture, password;
        Msg expected;
        bool pastTheChecks;  // the refusal comes from decoding, not from a check
    } cases[] = {
        {"no picture", "", "secret", Msg::NoPicture, false},
        {"no comment", none, "x", Msg::NoMessage, false},
        {"plain words", plain, "secret", Msg::NoMessage, true},
        {"password too short", pic, "12345", Msg::PasswordTooShort, false},
        {"wrong password", pic, "secreT", Msg::BadPassword, true},
        {"wrong password of another length", pic, "secret!", Msg::BadPassword, true},
    };
    for (const auto& c : cases) {
        ShowRequest request;
        request.picturePath = c.picture;
        request.password = c.password;
        bool told = false;
        request.checksPassed = [&told] { told = true; };
        const auto r = Show(request);
        EXPECT_EQ(r.outcome, Outcome::Refused) << c.what;
        EXPECT_EQ(r.message, c.expected) << c.what;
        EXPECT_EQ(told, c.pastTheChecks) << c.what;
    }
    // A picture that cannot be opened is a failure rather than a refusal, and the reason names the
    // file.
    const auto unreadable = ShowSymmetric(dir.File("missing.jpg"), "secret");
    EXPECT_EQ(unreadable.outcome, Outcome::Failed);
    EXPECT_NE(unreadable.reason.find("missing.jpg"), std::string::npos);
}

// A file that is not a JPEG is reported as Failed, with a reason, and its bytes are left
// untouched.
TEST(Engine, FailuresAreReportedAndLeaveThePictureWhole)
{
    TempDir dir;
    const std::string png = CopyFixture(dir, "not-a-jpeg.jpg");
    const std::string before = ReadFileBytes(png);
    const auto r = HideSymmetric(png, "text", "secret");
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_NE(r.reason.find("not a JPEG"), std::string::npos) << r.reason;
    EXPECT_TRUE(ReadFileBytes(png) == before);

    const std::string pic = CopyFixture(dir, "baseline.jpg");
    // A destination inside a folder that does not exist fails during the write, not during the
    // checks, and still gives a non-empty reason.
    const auto noFolder = HideSymmetric(pic, "text", "secret", dir.File("no/such/folder/out"));
    EXPECT_EQ(noFolder.outcome, Outcome::Failed);
    EXPECT_FALSE(noFolder.reason.empty());
}

// Every test gets three fresh key stores in one temporary folder; only alice and carol create key
// pairs, and bob only imports their public keys.
class TwoKeyFolders : public ::testing::Test {
protected:
    // bob imports alice's key first, so his record 0 is alice and record 1 is carol, which HideFor
    // positions and HideUsesTheChosenRecordNotTheArchive depend on.
    void SetUp() override
    {
        ASSERT_TRUE(alice.CreateKeyPair("Alice", "alice@example.org", "alice-pass", "12/12/2026", "10:00:00").ok());
        ASSERT_TRUE(carol.CreateKeyPair("Carol", "carol@example.org", "carol-pass", "12/12/2026", "10:00:00").ok());
        ASSERT_TRUE(alice.ExportPublicKey(dir.File("alice.pkey")).ok());
        ASSERT_TRUE(carol.ExportPublicKey(dir.File("carol.pkey")).ok());
        ASSERT_TRUE(bob.AddPublicKeyFile(dir.File("alice.pkey")).ok());
        ASSERT_TRUE(bob.AddPublicKeyFile(dir.File("carol.pkey")).ok());
    }

    // Hides for the record at a position of Bob's archive, as his key list shows it.
    HideResult HideFor(const std::string& picture, const std::string& text, size_t position)
    {
        return HideForRecord(picture, text, bob.Records().at(position));
    }

    // Takes the recipient as a record value, with no password set, so the hide depends on the
    // record given and not on what the archive holds at the time.
    HideResult HideForRecord(const std::string& picture, const std::string& text, const KeyRecord& recipient)
    {
        HideRequest r;
        r.picturePath = picture;
        r.message = text;
        r.mode = CipherMode::Asymmetric;
        r.recipient = recipient;
        return Hide(r);
    }

    // The password callback returns a std::optional; std::nullopt acts as a closed prompt, and
    // each call raises prompts so tests can tell whether SHOW asked at all.
    ShowResult ShowAs(const TKeyStore& who, const std::string& picture, std::optional<std::string> password)
    {
        ShowRequest r;
        r.picturePath = picture;
        r.mode = CipherMode::Asymmetric;
        r.keyFolder = who.Folder().string();
        r.askKeyPairPassword = [password, this] {
            ++prompts;
            return password;
        };
        return Show(r);
    }

    TempDir dir;
    TKeyStore alice{dir.Path() / "alice"};
    TKeyStore bob{dir.Path() / "bob"};
    TKeyStore carol{dir.Path() / "carol"};
    int prompts = 0;
};

// Each text is hidden for record 0 of bob's archive, which is alice, and read back with her key
// pair and password.
TEST_F(TwoKeyFolders, AliceReadsWhatBobHidForHer)
{
    const std::string pic = CopyFixture(dir, "exif.jpg");
    const auto pixels = test::Djpeg(pic);
    for (const auto& [what, text] : kTexts) {
        SCOPED_TRACE(what);
        const auto hidden = HideFor(pic, text, 0);
        ASSERT_TRUE(hidden.ok()) << hidden.reason;
        // In an asymmetric comment the first line break must come right before the "262A" that
        // starts the container, so the first line holds the exchanged value.
        EXPECT_EQ(hidden.comment.find("\r\n262A"), hidden.comment.find("\r\n"));
        const auto shown = ShowAs(alice, pic, "alice-pass");
        ASSERT_TRUE(shown.ok()) << shown.reason;
        EXPECT_EQ(shown.text, text);
    }
    EXPECT_TRUE(test::Djpeg(pic).out == pixels.out);

    // Two hides of the same text for the same recipient differ.
    const std::string first = HideFor(pic, "same", 0).comment;
    EXPECT_NE(HideFor(pic, "same", 0).comment, first);
}

// Each SHOW below is given the password "wrong-pass", so a prompt count of one means the private
// key was found and the comment was one it could try to open.
TEST_F(TwoKeyFolders, WrongKeysAndModeMismatches)
{
    const std::string forAlice = CopyFixture(dir, "baseline.jpg");
    ASSERT_TRUE(HideFor(forAlice, "for Alice", 0).ok());
    const std::string symmetric = CopyFixture(dir, "grayscale.jpg");
    ASSERT_TRUE(HideSymmetric(symmetric, "shared secret", "secret").ok());
    const std::string empty = CopyFixture(dir, "restart.jpg");
    const std::string plain = CopyFixture(dir, "two-comments.jpg");  // a comment of plain words

    // Asymmetric SHOW: the key pair's password is asked only when it could open something.
    const struct {
        const char* what;
        const TKeyStore* who;
        std::string picture;
        Msg expected;
        int prompts;
    } cases[] = {
        {"wrong password", &alice, forAlice, Msg::BadPassword, 1},
        {"another recipient's key pair", &carol, forAlice, Msg::BadPassword, 1},
        {"hidden with a password", &alice, symmetric, Msg::HiddenWithPassword, 0},
        {"hidden with a password, no key pair either", &bob, symmetric, Msg::HiddenWithPassword, 0},
        {"no key pair", &bob, forAlice, Msg::PrivateKeyMissing, 0},
        {"no comment", &alice, empty, Msg::NoMessage, 0},
        {"plain words", &alice, plain, Msg::NoMessage, 0},
    };
    // prompts is reset for each case so each count covers a single SHOW.
    for (const auto& c : cases) {
        prompts = 0;
        const auto r = ShowAs(*c.who, c.picture, "wrong-pass");
        EXPECT_EQ(r.outcome, Outcome::Refused) << c.what;
        EXPECT_EQ(r.message, c.expected) << c.what;
        EXPECT_EQ(prompts, c.prompts) << c.what;
    }

    // Symmetric SHOW names the key pair before it looks at the password, even a short one.
    for (const std::string password : {"alice-pass", "", "12345"}) {
        ShowRequest r;
        r.picturePath = forAlice;
        r.password = password;
        bool pastTheChecks = false;
        r.checksPassed = [&pastTheChecks] { pastTheChecks = true; };
        EXPECT_EQ(Show(r).message, Msg::HiddenForKeyPair) << password;
        EXPECT_FALSE(pastTheChecks) << password;
    }

    // A damaged private key file counts as none.
    test::WriteFileBytes(alice.SecretKeyPath().string(), "not a sealed file");
    prompts = 0;
    // The damaged file is refused as a missing key before any prompt, even with the correct
    // password.
    EXPECT_EQ(ShowAs(alice, forAlice, "alice-pass").message, Msg::PrivateKeyMissing);
    EXPECT_EQ(prompts, 0);
}

TEST_F(TwoKeyFolders, ClosingThePromptCancels)
{
    const std::string forAlice = CopyFixture(dir, "baseline.jpg");
    ASSERT_TRUE(HideFor(forAlice, "for Alice", 0).ok());
    // A prompt that returns no password cancels SHOW rather than refusing it.
    EXPECT_EQ(ShowAs(alice, forAlice, std::nullopt).outcome, Outcome::Cancelled);
}

TEST_F(TwoKeyFolders, HideUsesTheChosenRecordNotTheArchive)
{
    // Alice's record was chosen, then deleted from the archive: Carol is now first in the
    // archive, but the message is still for Alice alone.
    const KeyRecord chosen = bob.Records().at(0);
    ASSERT_EQ(chosen.name, "Alice");
    ASSERT_TRUE(bob.DeleteRecord(0).ok());
    const std::string pic = CopyFixture(dir, "baseline.jpg");
    ASSERT_TRUE(HideForRecord(pic, "for Alice", chosen).ok());
    const auto byAlice = ShowAs(alice, pic, "alice-pass");
    ASSERT_TRUE(byAlice.ok()) << byAlice.reason;
    EXPECT_EQ(byAlice.text, "for Alice");
    // carol's correct password still fails, because the message was sealed for alice's public key
    // only.
    EXPECT_EQ(ShowAs(carol, pic, "carol-pass").message, Msg::BadPassword);
}

TEST_F(TwoKeyFolders, UnusablePublicKeysAreRefused)
{
    // Not a number; the point at infinity; the point of order 2; a point of small order
    // whose session key would be one of a handful of values.
    const char* keys[] = {"NOT A KEY", "0000", "0001", "0002"};
    // Records 0 and 1 hold alice and carol, so each bad key appended to bob's archive lands at the
    // next position, starting at 2.
    size_t position = 2;
    for (const char* key : keys) {
        // A sealed public key file is written as three CRLF-separated lines, a name, an address
        // and the key text, so it imports like a real one.
        SealTextToFile(dir.File("bad.pkey"), std::string("Mallory\r\nm@x\r\n") + key);
        ASSERT_TRUE(bob.AddPublicKeyFile(dir.File("bad.pkey")).ok());
        const std::string pic = CopyFixture(dir, "baseline.jpg");
        const std::string before = ReadFileBytes(pic);
        // A bad key must be refused before anything is written, so the fresh copy of the picture
        // stays unchanged.
        const auto r = HideFor(pic, "text", position++);
        EXPECT_EQ(r.outcome, Outcome::Refused) << key;
        EXPECT_EQ(r.message, Msg::InvalidPublicKey) << key;
        EXPECT_TRUE(ReadFileBytes(pic) == before);
    }
}

TEST(Engine, InspectTellsTheModeAndTheRoomLeft)
{
    TempDir dir;
    const std::string pic = CopyFixture(dir, "baseline.jpg");
    // With no comment, Inspect reports the picture as a JPEG with no message and 65533 bytes of
    // room.
    EXPECT_FALSE(Inspect(pic).hasMessage);
    EXPECT_TRUE(Inspect(pic).isJpeg);
    EXPECT_FALSE(Inspect(test::FixturePath("not-a-jpeg.jpg")).isJpeg);
    EXPECT_EQ(Inspect(pic).roomBytes, 65533u);
    const auto plain = Inspect(test::FixturePath("two-comments.jpg"));
    EXPECT_FALSE(plain.hasMessage);
    // The words in this fixture's comment count toward its comment size, but they are not a
    // message.
    EXPECT_EQ(plain.commentBytes, 14u);
    ASSERT_TRUE(HideSymmetric(pic, "abc", "secret").ok());
    const auto info = Inspect(pic);
    EXPECT_TRUE(info.hasMessage);
    EXPECT_FALSE(info.asymmetric);
    // The hidden comment's size and the room left add up to the room of an empty picture, so HIDE
    // takes the picture's one comment rather than adding another.
    EXPECT_EQ(info.commentBytes + info.roomBytes, 65533u);
}

// HowHidden judges a comment by its text alone: hexadecimal of more than one byte, in either
// letter case, means a password; a first line of at most 64 hexadecimal characters, then CRLF,
// then hexadecimal means a key pair; anything else means nothing.
TEST(Engine, HowHiddenIsToldWithoutAKey)
{
    // Sixty-four characters is the longest first line still taken as an exchanged value; the case
    // with one more character is refused.
    const std::string value(64, 'A');
    const struct {
        const char* what;
        std::string comment;
        HiddenWith expected;
    } cases[] = {
        {"empty", "", HiddenWith::Nothing},
        {"plain words", "a holiday picture", HiddenWith::Nothing},
        {"hexadecimal text", "262A0011", HiddenWith::Password},
        {"lower-case hexadecimal text", "262a0011", HiddenWith::Password},
        {"one byte is no container", "26", HiddenWith::Nothing},
        {"exchanged value line", value + "\r\n262A0011", HiddenWith::KeyPair},
        {"short exchanged value", "1F\r\n262A0011", HiddenWith::KeyPair},
        {"exchanged value longer than a value", value + "B\r\n262A0011", HiddenWith::Nothing},
        {"exchanged value line and words", value + "\r\nnot hexadecimal", HiddenWith::Nothing},
        {"a line break alone", value + "\n262A0011", HiddenWith::Nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HowHidden(c.comment), c.expected) << c.what;
}

// A HIDE killed at any moment leaves the folder holding the old picture or the complete new
// one, and no other file.
TEST(Engine, HideKilledAtAnyMomentLeavesOldOrNewPictureAndNothingElse)
{
    // Kills a forked HIDE at several points in its run and checks the folder after each kill.
    TempDir dir;
    // A real picture followed by 48 MB of trailing data, which HIDE copies as it stands.
    const std::string before = ReadFileBytes(test::FixturePath("baseline.jpg")) + std::string(48 << 20, '\x5A');
    const std::string pic = dir.File("large.jpg");
    test::WriteFileBytes(pic, before);
    // The test relies on symmetric HIDE writing the same bytes each time for the same picture,
    // text and password, so the output of a complete child can be compared with this one.
    ASSERT_TRUE(HideSymmetric(pic, "kill me", "secret").ok());
    const std::string after = ReadFileBytes(pic);
    ASSERT_NE(after, before);

    // The second timed run measures how long one HIDE of the large file takes; the sleeps below
    // are fractions of that time.
    const auto start = std::chrono::steady_clock::now();
    test::WriteFileBytes(pic, before);
    ASSERT_TRUE(HideSymmetric(pic, "kill me", "secret").ok());
    const auto took = std::chrono::steady_clock::now() - start;

    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            found.push_back(e.path().filename().string());
        return found;
    };
    int sawOld = 0, sawNew = 0;
    // Also where the file system has no unnamed temporary files (a switch for tests): a
    // kill -9 then leaves a named one, which the next write into the folder removes.
    for (const bool named : {false, true}) {
        if (named)
            ::setenv("LANTERNWICK_TEST_NO_TMPFILE", "1", 1);
        for (const int signalNumber : {SIGKILL, SIGINT, SIGTERM}) {
            for (const double fraction : {0.0, 0.1, 0.3, 0.5, 0.8, 1.2}) {
                test::WriteFileBytes(pic, before);
                // The child runs HIDE and exits with _exit, so it never returns into the gtest
                // runner or runs its exit handlers.
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    HideSymmetric(pic, "kill me", "secret");
                    ::_exit(0);
                }
                // A fraction of 0 kills at once; 1.2 usually lets the child finish, so the new
                // picture is also seen.
                std::this_thread::sleep_for(took * fraction);
                ::kill(child, signalNumber);
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                const std::string where = std::string(named ? "named, " : "") + std::to_string(signalNumber) +
                                          " at " + std::to_string(fraction);
                // With named temporary files a SIGKILL may leave one behind, so the one-file check
                // is skipped for that case only; SIGINT and SIGTERM must leave nothing behind in
                // either mode.
                if (!named || signalNumber != SIGKILL)
                    EXPECT_EQ(names(), std::vector<std::string>{"large.jpg"}) << where;
                const std::string now = ReadFileBytes(pic);
                EXPECT_TRUE(now == before || now == after) << where;
                sawOld += now == before;
                sawNew += now == after;
                // A later write into the folder must succeed and remove any named temporary file a
                // kill left behind.
                EXPECT_TRUE(HideSymmetric(pic, "a later write", "secret").ok()) << where;
                EXPECT_EQ(names(), std::vector<std::string>{"large.jpg"}) << where << ", after a later write";
            }
        }
        ::unsetenv("LANTERNWICK_TEST_NO_TMPFILE");
    }
    // Informational: how the kills fell.
    std::cout << "old picture " << sawOld << " times, new picture " << sawNew << " times\n";
}

// The destination already ends in ".jpg", so its name is kept and HIDE writes straight to the
// FIFO.
TEST(Engine, HideIntoAFifoWritesThePictureThrough)
{
    TempDir dir;
    const std::string pic = CopyFixture(dir, "exif.jpg");
    const std::string fifo = dir.File("out.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO to write blocks until a reader opens it, so the reader runs on another thread
    // before HIDE starts.
    auto reader = std::async(std::launch::async, [&] { return ReadFileBytes(fifo); });
    const auto r = HideSymmetric(pic, "through a pipe", "secret", fifo);
    const std::string received = reader.get();
    ASSERT_TRUE(r.ok()) << r.reason;
    // The FIFO is still a FIFO afterwards, so HIDE wrote through it rather than replacing it with
    // a new file.
    EXPECT_TRUE(fs::is_fifo(fifo));
    const std::string copy = dir.File("copy.jpg");
    test::WriteFileBytes(copy, received);
    const auto shown = ShowSymmetric(copy, "secret");
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(shown.text, "through a pipe");
}


// A comment of a few hundred characters that declares a large expansion: SHOW treats it as a
// damaged container, whatever the password, without expanding it.
TEST(Engine, ShowRefusesAContainerThatExpandsBeyondAnyMessage)
{
    TempDir dir;
    // One case is 300 000 bytes of one letter and the other 64 MiB; both compress to a small
    // comment.
    for (const size_t plainSize : {size_t(300000), size_t(64) << 20}) {
        THKStreams bomb;
        bomb.SetCompressed(true);
        TMemoryStream memo(std::string(plainSize, 'a'));
        bomb.AddStream("MEMO1", &memo);
        TMemoryStream image;
        bomb.SaveToStream(image);
        // The container is turned into comment text and written straight into the picture, so no
        // HIDE check applies to it.
        const std::string comment = EncodeComment(image.Bytes());
        const std::string pic = CopyFixture(dir, "baseline.jpg", "bomb.jpg");
        TJPGComment jpeg;
        jpeg.SetFileName(pic);
        jpeg.SetComment(comment);
        jpeg.WriteComment();
        const auto r = ShowSymmetric(pic, "any password");
        // SHOW must refuse with BadPassword rather than expand the stream, and the output includes
        // the comment's size.
        EXPECT_EQ(r.message, Msg::BadPassword) << plainSize << " bytes in a comment of " << comment.size();
    }
    // The largest real message still opens: 30 000 characters of four UTF-8 bytes each,
    // behind the UTF-8 mark.
    const std::string pic = CopyFixture(dir, "baseline.jpg", "largest.jpg");
    // The largest real message is 120 000 bytes of text plus the mark, so SHOW's limit on
    // expansion must sit above that.
    const std::string text = Repeat("\xF0\x9F\x98\x80", 30000);
    ASSERT_TRUE(HideSymmetric(pic, text, "secret").ok());
    EXPECT_EQ(ShowSymmetric(pic, "secret").text, text);
}

// "ß£abcd" is stored as its Windows-1252 bytes, the key a container must have been sealed with for
// SHOW to open it.
TEST(Engine, PasswordsAreTheirWindows1252BytesEvenWhenTheyReadAsUtf8)
{
    TempDir dir;
    // A container keyed with the bytes DF A3 61 62 63 64, as "ß£abcd" has always been stored.
    THKStreams streams;
    streams.SetCompressed(true);
    streams.SetEncrypted(true);
    // The key is set as raw bytes, with no conversion, to match the stored format.
    streams.SetKey("\xDF\xA3" "abcd");
    // The memo holds the text followed by two digits; here 06 matches the six characters of the
    // password, and SHOW returns only "hello".
    TMemoryStream memo(std::string("hello06"));
    streams.AddStream("MEMO1", &memo);
    TMemoryStream image;
    streams.SaveToStream(image);
    const std::string pic = CopyFixture(dir, "baseline.jpg");
    TJPGComment jpeg;
    jpeg.SetFileName(pic);
    jpeg.SetComment(EncodeComment(image.Bytes()));
    jpeg.WriteComment();

    const auto r = ShowSymmetric(pic, "ß£abcd");
    // On failure the refusal message is printed as its number.
    ASSERT_TRUE(r.ok()) << static_cast<int>(r.message);
    EXPECT_EQ(r.text, "hello");
    // And HIDE keys with the same bytes.
    ASSERT_TRUE(HideSymmetric(CopyFixture(dir, "baseline.jpg", "again.jpg"), "x", "ß£abcd").ok());
    EXPECT_TRUE(ShowSymmetric(dir.File("again.jpg"), "ß£abcd").ok());
}

// A container written straight from its byte format, neither compressed nor encrypted, as
// any other implementation may write it: "MEMO1" holding the stored bytes.
std::string PlainContainer(const std::string& memo)
{
    // Writes v as n little-endian bytes; le(5, 2), for example, gives 05 00.
    auto le = [](uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
        return out;
    };
    // A fixed 10-byte header, then the 32-bit value 1, the 16-bit name length, "MEMO1", the 32-bit
    // memo size and the memo; the length 10 is passed explicitly.
    return std::string("  \x01\x02\x03\x04\x05\x06\x07\x08", 10) + le(1, 4) + le(5, 2) + "MEMO1" +
           le(static_cast<uint32_t>(memo.size()), 4) + memo;
}

// The UTF-8 byte order mark, which the stored bytes begin with when Windows-1252 cannot hold the
// text.
const std::string kMark = "\xEF\xBB\xBF";

// Texts and the bytes the container stores for them: Windows-1252 whenever it can hold every
// character, even when those bytes would read as UTF-8; otherwise the mark and UTF-8.
const std::pair<std::string, std::string> kStoredTexts[] = {
    {"Gruß…", "\x47\x72\x75\xDF\x85"},
    {"Ñ€", "\xD1\x80"},
    {"Ã© line\r\nbreak", "\xC3\xA9 line\r\nbreak"},
    {"Καλημέρα", kMark + "Καλημέρα"},
    {"你好，世界", kMark + "你好，世界"},
    {"🙂 ok", kMark + "🙂 ok"},
};

// SHOW is given containers that are neither compressed nor encrypted, and it must turn their
// stored bytes back into the text by the Windows-1252-or-mark rule.
TEST(Engine, ShowsStoredBytesByTheStoredTextRule)
{
    TempDir dir;
    const std::string pic = CopyFixture(dir, "baseline.jpg");
    for (const auto& [text, bytes] : kStoredTexts) {
        SCOPED_TRACE(text);
        TJPGComment jpeg;
        jpeg.SetFileName(pic);
        // The suffix 06 matches the six characters of "secret", the password SHOW is given.
        jpeg.SetComment(EncodeComment(PlainContainer(bytes + "06")));
        jpeg.WriteComment();
        const auto shown = ShowSymmetric(pic, "secret");
        ASSERT_TRUE(shown.ok()) << shown.reason;
        EXPECT_EQ(shown.text, text);
    }
}

// The reverse of the test above: HIDE must store each text as exactly the bytes listed in
// kStoredTexts.
TEST(Engine, HidesTextsAsTheirStoredBytes)
{
    TempDir dir;
    const std::string pic = CopyFixture(dir, "baseline.jpg");
    // A password that Windows-1252 cannot write keys with its UTF-8, unmarked, and its suffix
    // counts its 7 characters, not its 13 bytes.
    const std::string password = "κλειδί!";
    for (const auto& [text, bytes] : kStoredTexts) {
        SCOPED_TRACE(text);
        const auto hidden = HideSymmetric(pic, text, password);
        ASSERT_TRUE(hidden.ok()) << hidden.reason;
        const auto decoded = DecodeSymmetricComment(hidden.comment);
        ASSERT_TRUE(decoded);
        // OpenMessageContainer returns the raw memo, so the stored bytes and the 07 suffix are
        // compared before any conversion.
        EXPECT_EQ(OpenMessageContainer(decoded->container, password), bytes + "07");
        EXPECT_EQ(ShowSymmetric(pic, password).text, text);
    }
}

// Sixty-three four-byte emoji make a 252-byte key, which works like any other key.
TEST(Engine, KeysOf256BytesOrMoreAreRefusedNeverWrapped)
{
    TempDir dir;
    const std::string pic = CopyFixture(dir, "baseline.jpg");
    const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes in UTF-8, none in Windows-1252
    // 63 of them, 252 bytes, are a key like any other.
    ASSERT_TRUE(HideSymmetric(pic, "text", Repeat(emoji, 63)).ok());
    EXPECT_EQ(ShowSymmetric(pic, Repeat(emoji, 63)).text, "text");
    // A key that differs only in its first character fails, so every byte of a long key counts.
    EXPECT_EQ(ShowSymmetric(pic, "\xF0\x9F\x98\x81" + Repeat(emoji, 62)).message, Msg::BadPassword);

    const std::string before = ReadFileBytes(pic);
    // Sixty-four emoji are 256 bytes: HIDE refuses and writes nothing, not even the copy, and SHOW
    // refuses the same key before it tries to open anything.
    for (const size_t count : {64u, 70u}) {
        const auto hidden = HideSymmetric(pic, "text", Repeat(emoji, count), dir.File("copy.jpg"));
        EXPECT_EQ(hidden.outcome, Outcome::Refused) << count;
        EXPECT_EQ(hidden.message, Msg::KeyTooLong) << count;
        EXPECT_EQ(ShowSymmetric(pic, Repeat(emoji, count)).message, Msg::KeyTooLong) << count;
    }
    // After the refusals, the picture still holds the message hidden with the 63-emoji key.
    EXPECT_TRUE(ReadFileBytes(pic) == before);
    EXPECT_FALSE(fs::exists(dir.File("copy.jpg")));
}

}  // namespace
}  // namespace lw
