// The strong password form: its exact bytes, read and written by an independent PyNaCl
// implementation, and every way a damaged or forged picture is refused without a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "core/app/Engine.h"
#include "core/app/Payload.h"
#include "core/app/StrongSeal.h"
#include "core/base/CodePage.h"
#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "core/container/THKStreams.h"
#include "support/TestSupport.h"

namespace lw {
namespace {

using test::CopyFixture;
using test::TempDir;

// The least libsodium takes: tests stay fast, and the limits travel in the header anyway.
constexpr StrongLimits kFast{1, 8};

using test::PictureComment;
using test::SetPictureComment;

// Builds a strong-form hide request with the fast limits. When slowSteps is given, runSlow counts
// each step handed to it and still runs that step, so a test can check how often the engine goes
// through it.
HideResult HideStrong(const std::string& picture, const std::string& message, const std::string& password,
                      int* slowSteps = nullptr)
{
    HideRequest r;
    r.picturePath = picture;
    r.message = message;
    r.password = password;
    r.strong = true;
    r.strongLimits = kFast;
    if (slowSteps)
        r.runSlow = [slowSteps](const std::function<void()>& step) {
            ++*slowSteps;
            step();
        };
    return Hide(r);
}

// Symmetric is the default mode. Only the forged-seal test asks for asymmetric, to check which
// message a password picture gets there.
ShowResult ShowWith(const std::string& picture, const std::string& password, CipherMode mode = CipherMode::Symmetric)
{
    ShowRequest r;
    r.picturePath = picture;
    r.password = password;
    r.mode = mode;
    return Show(r);
}

// The container the password format builds for a message, saved compressed and not encrypted.
std::string PlainContainer(const std::string& stream)
{
    // A single stream named MEMO1, with the compressed flag set and no encryption key. Tests seal
    // this container themselves or compare it with what the peer opens.
    THKStreams streams;
    streams.SetCompressed(true);
    TMemoryStream memo(stream);
    streams.AddStream("MEMO1", &memo);
    TMemoryStream image;
    streams.SaveToStream(image);
    return image.TakeBytes();
}

// A strong comment with its sealed bytes changed by edit (the hexadecimal text re-made).
std::string Edited(const std::string& comment, const std::function<void(std::string&)>& edit)
{
    // The comment must be the marker followed by valid hexadecimal, since the optional is
    // dereferenced unchecked. The edited bytes are written back as hexadecimal behind the same
    // marker.
    std::string sealed = *HexToBytes(comment.substr(kStrongMarker.size()));
    edit(sealed);
    return std::string(kStrongMarker) + BytesToHex(sealed);
}

// Writes v low byte first over bytes at to at+3. For example, v = 4096 (0x1000) becomes 00 10 00
// 00. At offset 1 this overwrites the opslimit, and at offset 5 the memlimit.
void PutLe32(std::string& bytes, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(StrongSeal, ExactLayout)
{
    const std::string container = PlainContainer("Hi06");
    const std::string comment = SealStrong(container, "secret password", {2, 4096});
    ASSERT_TRUE(IsStrongComment(comment));
    EXPECT_EQ(comment.size(), StrongCommentSize(container.size()));
    // Takes the text after the first five characters, treated here as the marker. All of it must
    // be upper-case hexadecimal.
    const std::string hex = comment.substr(5);
    EXPECT_TRUE(std::all_of(hex.begin(), hex.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }));
    // version 1, opslimit 2 and memlimit 4096 KiB little-endian
    EXPECT_EQ(hex.substr(0, 18), "01" "02000000" "00100000");
    EXPECT_EQ(ReadStrongLimits(comment), (StrongLimits{2, 4096}));
    // Fresh salt and nonce every time.
    const std::string again = SealStrong(container, "secret password", {2, 4096});
    // Character 23 is 5 marker characters plus 18 header characters, so this compares sealed bytes
    // 9 to 48. That is the span the damage cases below edit as salt (byte 9) and nonce (byte 48).
    // Two seals of the same input must differ there.
    EXPECT_NE(comment.substr(23, 80), again.substr(23, 80));
}

TEST(StrongSeal, PeerReadsWhatHideWrites)
{
    TempDir dir;
    const std::string picture = CopyFixture(dir, "worked-example.jpg");
    // Decomposed "é" typed here, composed by the peer: the key is the NFC form on both sides.
    const std::string decomposed = "Cre\xCC\x80me brule\xCC\x81" "e";
    const std::string composed = "Crème brulée";
    ASSERT_TRUE(HideStrong(picture, "Élève\r\nκαλημέρα", decomposed).ok());
    const std::string comment = PictureComment(picture);

    // The peer is a separate process. Exit code 0 means it opened the seal and printed the
    // container.
    const auto peer = test::StrongPeerOpen(composed, comment);
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    // "compressed, not encrypted", then the password format's own container reader.
    ASSERT_GE(peer.out.size(), 2u);
    EXPECT_EQ(peer.out.substr(0, 2), "& ");
    const auto stream = OpenMessageContainer(peer.out, {});
    ASSERT_TRUE(stream);
    // The stream is the message in the code page plus two trailing characters. Every
    // PlainContainer argument here ends the same way, and the shown text leaves them out.
    EXPECT_EQ(*stream, ToCodePage("Élève\r\nκαλημέρα") + "12");

    // A password with one extra character must not open what the peer opened above.
    EXPECT_EQ(test::StrongPeerOpen("Crème brulée!", comment).exitCode, 4);
}

TEST(StrongSeal, EngineReadsWhatPeerSealed)
{
    TempDir dir;
    const std::string picture = CopyFixture(dir, "worked-example.jpg");
    // Limits 1 and 8 are the same as kFast, so the engine derives the key at the cost the header
    // names.
    const auto sealed = test::StrongPeerSeal("a long pass phrase", 1, 8, PlainContainer("Meet at noon18"));
    ASSERT_EQ(sealed.exitCode, 0) << sealed.err;
    SetPictureComment(picture, sealed.out);

    // Recognised by itself: read in symmetric mode, named a password message in asymmetric mode.
    const ShowResult shown = ShowWith(picture, "a long pass phrase");
    ASSERT_TRUE(shown.ok()) << shown.reason;
    EXPECT_EQ(shown.text, "Meet at noon");
    // The engine tells a strong comment apart by its marker alone. In asymmetric mode it names the
    // picture a password message instead of failing to decode it.
    EXPECT_EQ(ShowWith(picture, "", CipherMode::Asymmetric).message, Msg::HiddenWithPassword);
    EXPECT_EQ(HowHidden(sealed.out), HiddenWith::Password);
    const PictureInfo info = Inspect(picture);
    EXPECT_TRUE(info.strong);
    EXPECT_TRUE(info.hasMessage);
    EXPECT_FALSE(info.asymmetric);
}

TEST(StrongSeal, RoundTripWithoutTheKeyLengthLimit)
{
    TempDir dir;
    const std::string picture = CopyFixture(dir, "worked-example.jpg");
    // 80 characters of four UTF-8 bytes: beyond what the password format's key can hold.
    std::string password;
    // 80 four-byte characters make 320 bytes of UTF-8.
    for (int i = 0; i < 80; ++i)
        password += "🙂";
    int slowSteps = 0;
    const HideResult hidden = HideStrong(picture, "x", password, &slowSteps);
    ASSERT_TRUE(hidden.ok()) << hidden.reason;
    // The engine hands one step to runSlow when hiding and one more when showing, hence 1 and then
    // 2.
    EXPECT_EQ(slowSteps, 1);

    ShowRequest r;
    r.picturePath = picture;
    r.password = password;
    r.runSlow = [&slowSteps](const std::function<void()>& step) {
        ++slowSteps;
        step();
    };
    const ShowResult shown = Show(r);
    ASSERT_TRUE(shown.ok()) << shown.reason;
    EXPECT_EQ(shown.text, "x");
    EXPECT_EQ(slowSteps, 2);
}

TEST(StrongSeal, ReadersOfThePasswordFormFindNoText)
{
    const std::string comment = SealStrong(PlainContainer("text06"), "password", kFast);
    EXPECT_FALSE(DecodeSymmetricComment(comment));
    const auto asymmetric = DecodeAsymmetricComment(comment);
    // The asymmetric reader may cut some value out of the strong text. Whatever container is left
    // must still not open with a plain key.
    if (asymmetric)
        EXPECT_FALSE(OpenMessageContainer(asymmetric->container, "0123456789ABCDEF"));
}

TEST(StrongSeal, DamagedOrForgedPicturesShowNoText)
{
    TempDir dir;
    const std::string picture = CopyFixture(dir, "worked-example.jpg");
    ASSERT_TRUE(HideStrong(picture, "the real text", "right password").ok());
    const std::string good = PictureComment(picture);

    struct Case {
        const char* what;
        std::string comment;
        Msg expected;
    };
    // Two outcomes are kept apart. An opslimit changed within bounds (1 to 2) derives another key,
    // so the tag fails just as a wrong password would. Limits out of bounds are refused as damage
    // before any key is derived: opslimit 0 or 11, memlimit 1 GiB plus 1 KiB or under libsodium's
    // least of 8 KiB. So are an unknown version, bad hexadecimal, and too few bytes after the
    // header for a tag.
    const Case cases[] = {
        {"changed limit within bounds", Edited(good, [](std::string& b) { PutLe32(b, 1, 2); }), Msg::BadPasswordOrChanged},
        {"changed salt", Edited(good, [](std::string& b) { b[9] ^= 1; }), Msg::BadPasswordOrChanged},
        {"changed nonce", Edited(good, [](std::string& b) { b[48] ^= 0x80; }), Msg::BadPasswordOrChanged},
        {"changed ciphertext", Edited(good, [](std::string& b) { b[49] ^= 1; }), Msg::BadPasswordOrChanged},
        {"changed tag", Edited(good, [](std::string& b) { b.back() ^= 1; }), Msg::BadPasswordOrChanged},
        {"cut short by a byte", Edited(good, [](std::string& b) { b.pop_back(); }), Msg::BadPasswordOrChanged},
        {"opslimit 11", Edited(good, [](std::string& b) { PutLe32(b, 1, 11); }), Msg::StrongDamaged},
        {"opslimit 2^32-1", Edited(good, [](std::string& b) { PutLe32(b, 1, 0xFFFFFFFF); }), Msg::StrongDamaged},
        {"opslimit 0", Edited(good, [](std::string& b) { PutLe32(b, 1, 0); }), Msg::StrongDamaged},
        {"memlimit 1 GiB + 1 KiB", Edited(good, [](std::string& b) { PutLe32(b, 5, 1024 * 1024 + 1); }),
         Msg::StrongDamaged},
        {"memlimit 4 TiB", Edited(good, [](std::string& b) { PutLe32(b, 5, 0xFFFFFFFF); }), Msg::StrongDamaged},
        {"memlimit below libsodium's least", Edited(good, [](std::string& b) { PutLe32(b, 5, 7); }),
         Msg::StrongDamaged},
        {"version 2", Edited(good, [](std::string& b) { b[0] = 2; }), Msg::StrongDamaged},
        {"no room for a tag", Edited(good, [](std::string& b) { b.resize(kStrongHeaderBytes + 15); }),
         Msg::StrongDamaged},
        {"odd hexadecimal text", good.substr(0, good.size() - 1), Msg::StrongDamaged},
        {"a pair that is not hexadecimal", good.substr(0, 40) + "G0" + good.substr(42), Msg::StrongDamaged},
        {"the marker alone", std::string(kStrongMarker), Msg::StrongDamaged},
    };
    // Every case overwrites the one picture's comment. Each must end Refused with an empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPictureComment(picture, c.comment);
        const ShowResult shown = ShowWith(picture, "right password");
        EXPECT_EQ(shown.outcome, Outcome::Refused) << shown.reason;
        EXPECT_EQ(shown.message, c.expected);
        EXPECT_TRUE(shown.text.empty());
    }

    // Restoring the good comment shows that only the password decides the outcome now.
    SetPictureComment(picture, good);
    const ShowResult wrong = ShowWith(picture, "wrong password");
    EXPECT_EQ(wrong.message, Msg::BadPasswordOrChanged);
    EXPECT_TRUE(wrong.text.empty());
    // A wrong password of another length fails the tag too: nothing tells its length.
    EXPECT_EQ(ShowWith(picture, "right passwor").message, Msg::BadPasswordOrChanged);
    // A password this short is refused as too short, not as wrong.
    EXPECT_EQ(ShowWith(picture, "short").message, Msg::PasswordTooShort);
    // The picture still opens after all the forged comments, so refusing them changed nothing on
    // disk.
    EXPECT_EQ(ShowWith(picture, "right password").text, "the real text");
}

// A seal whose tag holds (its writer knew the password) around a container that is not what
// the strong form puts there: refused as damaged, never a crash, a text or a big allocation.
TEST(StrongSeal, SoundSealAroundABadContainerShowsNoText)
{
    TempDir dir;
    const std::string picture = CopyFixture(dir, "worked-example.jpg");
    const std::string password = "right password";
    std::string encryptedFlag = PlainContainer("text14");
    // Byte 1 of the flags is set to the encrypted value while the body stays plain.
    encryptedFlag[1] = static_cast<char>(THKStreams::EncryptedByte[1]);
    std::string truncated = PlainContainer("text14");
    truncated.resize(truncated.size() / 2);

    struct Case {
        const char* what;
        std::string container;
        Msg expected;
    };
    // Every container here is sealed with the right password, so the tag holds and only the
    // container reader can refuse it. Four times kMaxMessageExpansion repeated 'a's compress small
    // but unpack beyond the bound, and the reader must stop without making that allocation.
    const Case cases[] = {
        {"nothing but the tag", "", Msg::StrongDamaged},
        {"one flag byte", "&", Msg::StrongDamaged},
        {"flags and no body", "& ", Msg::StrongDamaged},
        {"flags saying encrypted over a plain body", encryptedFlag, Msg::StrongDamaged},
        {"cut in the middle", truncated, Msg::StrongDamaged},
        {"an expansion beyond the bound", PlainContainer(std::string(4 * kMaxMessageExpansion, 'a') + "14"),
         Msg::StrongDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPictureComment(picture, SealStrong(c.container, password, kFast));
        ShowResult shown;
        // Any exception escaping Show fails the case here, instead of ending the test early.
        ASSERT_NO_THROW(shown = ShowWith(picture, password));
        EXPECT_EQ(shown.outcome, Outcome::Refused) << shown.reason;
        EXPECT_EQ(shown.message, c.expected);
        EXPECT_TRUE(shown.text.empty());
    }
}

}  // namespace
}  // namespace lw
