/*
 * Checks TSHA. A caller runs Init, feeds data through any mix of HashBuffer, HashByte, HashString,
 * HashFile and HashStream, then calls Finish. The digest is read as upper-case hex or as bytes.
 * Known answers cover the original SHA and SHA-1, including padding boundaries. Other tests show
 * that every feeding path gives the same digest, that a new message needs Init or Burn after
 * Finish, and how file and stream failures are reported.
 */
#include "core/crypto/SHA.h"

#include "core/base/Errors.h"
#include "core/base/Stream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace lw {
namespace {

// Selects the hash type before Init, then runs one full feed and Finish cycle on a fresh object.
std::string Digest(std::string_view message, THashType type = THashType::htSHA1)
{
    TSHA sha;
    sha.SetHashType(type);
    sha.Init();
    sha.HashString(message);
    sha.Finish();
    return sha.GetHashString();
}

struct Vector {
    std::string message;
    THashType type;
    const char* digest;
};

TEST(SHA, KnownAnswers)
{
    const Vector vectors[] = {
        // FIPS 180-1 appendix A and B, FIPS 180 (first SHA) for "abc".
        { "abc", THashType::htSHA1, "A9993E364706816ABA3E25717850C26C9CD0D89D" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", THashType::htSHA1,
            "84983E441C3BD26EBAAE4AA1F95129E5E54670F1" },
        { "abc", THashType::htSHA, "0164B8A914CD2A5E74C4F7FF082C4D97F1EDF880" },
        { "", THashType::htSHA1, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709" },
        // Padding boundaries: 55 bytes fit one block, 56 and 64 need two.
        { std::string(55, 'a'), THashType::htSHA1, "C1C8BBDC22796E28C0E15163D20899B65621D65A" },
        { std::string(56, 'a'), THashType::htSHA1, "C2DB330F6083854C99D4B5BFB6E8F29F201BE699" },
        { std::string(64, 'a'), THashType::htSHA1, "0098BA824B5C16427BD7A1122A5A442A25EC644D" },
    };
    for (const Vector& v : vectors)
        EXPECT_EQ(Digest(v.message, v.type), v.digest) << v.message.size() << " bytes";
}

TEST(SHA, MillionLettersFedInUnevenPiecesAndBytes)
{
    TSHA sha;
    sha.Init();
    const std::string piece(999, 'a');
    size_t fed = 0;
    // 1001 pieces of 999 bytes make 999999 bytes, so piece ends never line up with the 64-byte
    // block. The last byte goes in alone.
    while (fed + piece.size() <= 1000000) {
        sha.HashBuffer(piece.data(), piece.size());
        fed += piece.size();
    }
    while (fed < 1000000) {
        sha.HashByte('a');
        ++fed;
    }
    sha.Finish();
    EXPECT_EQ(sha.GetHashString(), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");

    TSHA::TDigest digest {};
    // The byte form matches the hex form: first byte 0x34, last byte 0x6F.
    sha.GetHashDigest(digest);
    EXPECT_EQ(digest[0], 0x34);
    EXPECT_EQ(digest[19], 0x6F);
}

TEST(SHA, FinishWipesSoBurnOrInitIsNeededAgainAndDigestStays)
{
    TSHA sha;
    sha.Init();
    sha.HashString("abc");
    sha.Finish();
    const std::string abc = sha.GetHashString();

    // Feeding again without Init hashes from an all-zero state: no standard digest.
    sha.HashString("abc");
    sha.Finish();
    EXPECT_NE(sha.GetHashString(), abc);

    sha.Burn();
    EXPECT_NE(sha.GetHashString(), abc); // the last digest stays readable
    // After Burn, hashing without Init gives the standard digest again, so Burn leaves the
    // starting state.
    sha.HashString("abc");
    sha.Finish();
    EXPECT_EQ(sha.GetHashString(), abc);
}

TEST(SHA, StringFileAndStreamOfTheSameBytesAgree)
{
    std::string bytes;
    for (int i = 0; i < 4096; ++i) // a multiple of the 2048-byte piece
        bytes += char(i * 7 + i / 256);

    TSHA sha;
    sha.Init();
    sha.HashBuffer(bytes.data(), bytes.size());
    sha.Finish();
    const std::string expected = sha.GetHashString();

    sha.Init();
    sha.HashString(bytes);
    sha.Finish();
    EXPECT_EQ(sha.GetHashString(), expected);

    test::TempDir dir;
    const std::string path = dir.File("data.bin");
    test::WriteFileBytes(path, bytes);
    sha.Init();
    sha.HashFile(path);
    sha.Finish();
    EXPECT_EQ(sha.GetHashString(), expected);

    // The stream is hashed from its current position.
    TMemoryStream stream("xyz" + bytes);
    stream.SetPosition(3);
    sha.Init();
    sha.HashStream(&stream);
    sha.Finish();
    EXPECT_EQ(sha.GetHashString(), expected);
}

TEST(SHA, FailuresOfFileAndStream)
{
    TSHA sha;
    sha.Init();
    test::TempDir dir;
    // A missing file raises EFileError. A null stream raises a runtime_error, caught by hand to
    // check its exact text.
    EXPECT_THROW(sha.HashFile(dir.File("missing")), EFileError);
    try {
        sha.HashStream(nullptr);
        FAIL() << "a null stream was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid Stream Object");
    }
    EXPECT_EQ(TSHA::GetVersion(), "1.15");
}

} // namespace
} // namespace lw
