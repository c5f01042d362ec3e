/*
 * Exercises the elliptic-curve key layer through the text-facing TEllipticCurve object and through
 * the generator and arithmetic beneath it. A curve is given an I/O mode and a pass phrase.
 * MakeKey, Encrypt, Decrypt, Sign and Verify then read and write hex or Base64 strings held on the
 * object. A failing operation must empty every key field and the validity flag, but keep the pass
 * phrase and mode. Several tests rebuild a high-level result directly with TPRNG, TECCrypt and
 * TvlPoint, so a change to seeding or key derivation shows up in both layers.
 */
#include "CryptoTestSupport.h"
#include "core/crypto/KeyText.h"
#include "core/crypto/SHA.h"
#include "core/crypto/TECCrypt.h"
#include "core/crypto/TEllipticCurve.h"
#include "core/crypto/TPRNG.h"

#include <array>
#include <gtest/gtest.h>

namespace lw {
namespace {

using Digest = std::array<uint8_t, 20>;

// Sets Hex explicitly because a default-constructed curve uses Base64, as ClearAndVersion checks,
// and the tests compare keys with VlToHex output.
TEllipticCurve HexCurve(const std::string& passPhrase)
{
    TEllipticCurve curve;
    curve.SetIOMode(TMode::Hex);
    curve.SetPassPhrase(passPhrase);
    return curve;
}

// The state a failing operation must leave: invalid, with all five text fields empty. Callers
// check the pass phrase and mode separately, because those survive.
void ExpectCleared(const TEllipticCurve& curve)
{
    EXPECT_FALSE(curve.Valid());
    EXPECT_EQ(curve.KeyPublic(), "");
    EXPECT_EQ(curve.KeySecret(), "");
    EXPECT_EQ(curve.KeySession(), "");
    EXPECT_EQ(curve.ExchangedValue(), "");
    EXPECT_EQ(curve.Signature(), "");
}

// Puts a non-empty value in every field. An empty field afterwards then proves the operation wiped
// it, not that it was never set.
void Fill(TEllipticCurve& curve)
{
    curve.SetValid(true);
    curve.SetKeyPublic("0001");
    curve.SetKeySecret("0001");
    curve.SetKeySession("0001");
    curve.SetExchangedValue("0001");
    curve.SetSignature("0001:0001");
}

TEST(PassPhraseGenerator, SeedsFromTheDigestAndCountsOutputs)
{
    TPRNG generator;
    EXPECT_EQ(generator.Count(), 0);
    generator.SetSeed("abc");
    // Seeding sets six words. Word 0 is zero and words 1 to 5 are the five digest words of the
    // seed text.
    EXPECT_EQ(generator.Count(), 6);
    EXPECT_EQ(generator.SeedWord(0), 0u);
    EXPECT_EQ(generator.SeedWord(1), 0xA9993E36u); // SHA-1 of "abc", read big-endian
    EXPECT_EQ(generator.SeedWord(5), 0x9CD0D89Du);

    // The first output is SHA-1 over words 0..5, each least significant byte first.
    TSHA sha;
    sha.Init();
    // The first word is 1 rather than the 0 seen after seeding. This agrees with the later check
    // that NextWord advances word 0 before hashing. The other five words are the digest words,
    // byte-reversed.
    const uint8_t words[24] = { 1, 0, 0, 0, 0x36, 0x3E, 0x99, 0xA9, 0x6A, 0x81, 0x06, 0x47, 0x71, 0x25, 0x3E, 0xBA,
        0x6C, 0xC2, 0x50, 0x78, 0x9D, 0xD8, 0xD0, 0x9C };
    sha.HashBuffer(words, sizeof words);
    sha.Finish();
    const auto& d = sha.Digest();
    // The output word is the first four digest bytes read big-endian.
    EXPECT_EQ(generator.NextWord(), uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3]);
    EXPECT_EQ(generator.SeedWord(0), 1u);
}

TEST(EllipticCurve, MakeKeyIsAFunctionOfThePassPhrase)
{
    TEllipticCurve a = HexCurve("correct horse");
    TEllipticCurve b = HexCurve("correct horse");
    TEllipticCurve c = HexCurve("correct horsf");
    TEllipticCurve empty = HexCurve("");
    for (TEllipticCurve* curve : { &a, &b, &c, &empty }) {
        curve->MakeKey();
        EXPECT_TRUE(curve->Valid());
        // Sixty hex characters are fifteen 16-bit digits at four characters each. The public key
        // may take up to sixteen digits, which is 64 characters.
        EXPECT_LE(curve->KeySecret().size(), 60u);
        EXPECT_LE(curve->KeyPublic().size(), 64u);
        // For these pass phrases the packed key's top digit is non-zero. A zero top digit is
        // covered separately by the sixty-character test.
        EXPECT_NE(curve->KeyPublic().substr(0, 4), "0000");
    }
    EXPECT_EQ(a.KeySecret(), b.KeySecret());
    EXPECT_EQ(a.KeyPublic(), b.KeyPublic());
    EXPECT_NE(a.KeySecret(), c.KeySecret());
    EXPECT_NE(a.KeyPublic(), c.KeyPublic());
    // Even an empty pass phrase seeds the generator and yields a usable key.
    EXPECT_FALSE(empty.KeyPublic().empty());

    // The secret is the fifteen generator outputs, the first one the lowest digit.
    TPRNG generator;
    // Rebuilds the secret by hand from a generator seeded with the same phrase, tying MakeKey to
    // MakeSecret followed by DerivePublic.
    generator.SetSeed("correct horse");
    TECCrypt s;
    generator.MakeSecret(s);
    EXPECT_EQ(VlToHex(s), a.KeySecret());
    TvlPoint q;
    s.DerivePublic(q);
    EXPECT_EQ(VlToHex(q), a.KeyPublic());
}

TEST(EllipticCurve, DecryptRecoversTheSessionKeyInBothModes)
{
    for (TMode mode : { TMode::Hex, TMode::Base64 }) {
        // Covers a plain phrase, one with bytes above 0x7F, and the empty phrase, each in both
        // text modes.
        for (const char* passPhrase : { "alpha", "Le mot de passe \xE9t\xE9", "" }) {
            TEllipticCurve owner;
            owner.SetIOMode(mode);
            owner.SetPassPhrase(passPhrase);
            owner.MakeKey();

            TEllipticCurve sender;
            sender.SetIOMode(mode);
            // The sender needs only the owner's public key. Encrypt produces both the session key
            // and the value to hand over.
            sender.SetKeyPublic(owner.KeyPublic());
            sender.Encrypt();
            ASSERT_FALSE(sender.KeySession().empty());
            ASSERT_FALSE(sender.ExchangedValue().empty());

            // Only the exchanged value crosses over. Decrypt combines it with the owner's secret
            // and must reach the sender's session key.
            owner.SetExchangedValue(sender.ExchangedValue());
            owner.Decrypt();
            EXPECT_EQ(owner.KeySession(), sender.KeySession()) << passPhrase;
            EXPECT_TRUE(owner.Valid());
        }
    }
}

TEST(EllipticCurve, EachEncryptDrawsAFreshNumber)
{
    TEllipticCurve owner = HexCurve("pair");
    owner.MakeKey();
    TEllipticCurve first = HexCurve("");
    TEllipticCurve second = HexCurve("");
    first.SetKeyPublic(owner.KeyPublic());
    second.SetKeyPublic(owner.KeyPublic());
    first.Encrypt();
    second.Encrypt();
    // Both senders use the same key and an empty pass phrase, yet the results differ. So the
    // number Encrypt draws does not come from the pass phrase.
    EXPECT_NE(first.ExchangedValue(), second.ExchangedValue());
    EXPECT_NE(first.KeySession(), second.KeySession());
}

TEST(EllipticCurve, AKeyWithAZeroTopDigitIsWrittenWithSixtyCharacters)
{
    // s * G packs below 2^240 for this private key (found by a search over s).
    TECCrypt s;
    s.Copy(test::Vl("00010A41"));
    const std::string publicKey = "841A72E36413BB000B5BA03C26BAAAAE272EBA6ABBF1BDFA17D2FBE309D1";
    TvlPoint q;
    s.DerivePublic(q);
    // Fifteen digits instead of sixteen. The packed point's top digit is zero, so VlToHex writes
    // 60 characters.
    EXPECT_EQ(q.Length(), 15);
    EXPECT_EQ(VlToHex(q), publicKey);

    TEllipticCurve sender = HexCurve("");
    // Encrypt must accept the shorter 60-character key, and Decrypt with the matching secret must
    // reach the same session key.
    sender.SetKeyPublic(publicKey);
    sender.Encrypt();
    TEllipticCurve owner = HexCurve("");
    owner.SetKeySecret(VlToHex(s));
    owner.SetExchangedValue(sender.ExchangedValue());
    owner.Decrypt();
    EXPECT_FALSE(owner.KeySession().empty());
    EXPECT_EQ(owner.KeySession(), sender.KeySession());
}

TEST(EllipticCurve, MissingOrUnusableInputsClearEverything)
{
    TEllipticCurve owner = HexCurve("owner");
    owner.MakeKey();
    const std::string key = owner.KeyPublic();

    struct Case {
        const char* what;
        std::string keyPublic, keySecret, exchanged;
        bool encrypt;
    };
    // "0004" packs x = 2, which has no point on the curve.
    const Case cases[] = {
        { "empty public key", "", "", "", true },
        { "lower-case public key",
            [&] {
                // Lower-case hex is refused, because HexToVl accepts only upper case.
                std::string lower = key;
                for (char& c : lower)
                    c = char(std::tolower(c));
                return lower;
            }(),
            "", "", true },
        { "public key of 80 characters", key + std::string(16, '0'), "", "", true },
        { "public key with no point", "0004", "", "", true },
        { "empty secret", "", "", "ABCD", false },
        { "empty exchanged value", "", owner.KeySecret(), "", false },
        { "exchanged value with a space", "", owner.KeySecret(), "ABCD EF0", false },
        { "exchanged value with no point", "", owner.KeySecret(), "0004", false },
    };
    // Each case ends in ExpectCleared. Lower-case hex, 80 characters (past the 76-character
    // limit), a point-less x, a missing secret and a malformed or point-less exchanged value must
    // all fail the same way.
    for (const Case& c : cases) {
        // A fresh filled curve for each case, so state from one case cannot mask another.
        TEllipticCurve curve = HexCurve("kept");
        Fill(curve);
        curve.SetKeyPublic(c.keyPublic);
        curve.SetKeySecret(c.keySecret);
        curve.SetExchangedValue(c.exchanged);
        if (c.encrypt)
            curve.Encrypt();
        else
            curve.Decrypt();
        SCOPED_TRACE(c.what);
        ExpectCleared(curve);
        EXPECT_EQ(curve.PassPhrase(), "kept");
        EXPECT_EQ(curve.IOMode(), TMode::Hex);
    }
}

TEST(EllipticCurve, SignAndVerify)
{
    TEllipticCurve signer = HexCurve("signer");
    signer.MakeKey();
    // A fixed, non-trivial digest: byte i is i*37+11 truncated to 8 bits. For example, byte 1 is
    // 48 and byte 7 is 14 (270 - 256).
    Digest digest {};
    for (size_t i = 0; i < digest.size(); ++i)
        digest[i] = uint8_t(i * 37 + 11);

    // Signing repeatedly on one object must keep producing signatures that verify.
    for (int round = 0; round < 3; ++round) {
        signer.Sign(digest);
        const std::string signature = signer.Signature();
        // A signature is two numbers joined by ':'. The unlabelled case below drops the first
        // part.
        ASSERT_NE(signature.find(':'), std::string::npos);

        TEllipticCurve checker = HexCurve("");
        checker.SetKeyPublic(signer.KeyPublic());
        checker.SetSignature(signature);
        checker.Verify(digest);
        EXPECT_TRUE(checker.Valid());

        Digest changed = digest;
        changed[0] ^= 1;
        checker.Verify(changed);
        EXPECT_FALSE(checker.Valid());
        EXPECT_EQ(checker.KeyPublic(), signer.KeyPublic()); // a wrong signature is no failure

        // A genuine signature checked against a different public key must also fail.
        TEllipticCurve other = HexCurve("someone else");
        other.MakeKey();
        checker.SetKeyPublic(other.KeyPublic());
        checker.Verify(digest);
        EXPECT_FALSE(checker.Valid());
    }

    // Without ":" the text is s' alone and r is zero, which never verifies.
    TEllipticCurve checker = HexCurve("");
    checker.SetKeyPublic(signer.KeyPublic());
    checker.SetSignature(signer.Signature().substr(signer.Signature().find(':') + 1));
    checker.Verify(digest);
    EXPECT_FALSE(checker.Valid());
    EXPECT_FALSE(checker.KeyPublic().empty());

    // Sign without a secret is a failure and clears everything, unlike a Verify that merely
    // rejects.
    TEllipticCurve noKey = HexCurve("");
    Fill(noKey);
    noKey.SetKeySecret("");
    noKey.Sign(digest);
    ExpectCleared(noKey);
}

TEST(EllipticCurve, SignValueFollowsTheFormulaForAChosenK)
{
    // With k and s small the signature can be checked by hand: r = (x(kG) + m) mod n and
    // s' = k - s r (mod n, taken non-negative by adding n once).
    TECCrypt s;
    s.SetSmall(5);
    TvlPoint k, m;
    k.SetSmall(1000);
    m.SetSmall(77);
    TvlPoint r, sPrime;
    s.SignValue(k, m, r, sPrime);

    TvlPoint n;
    n.SetOrder(true);
    // r is reduced modulo n, so it never exceeds the order.
    EXPECT_FALSE(r.Greater(n));
    TvlPoint check;
    // Rearranged from the formula above: s*r + s' must be k modulo n. Since k = 1000 is far below
    // n, plain equality holds.
    check.MulMod(s, r, n);
    check.Add(sPrime);
    check.Remainder(n);
    EXPECT_TRUE(check.Equal(k));

    TvlPoint q;
    s.DerivePublic(q);
    TECCrypt key;
    // VerifyValue runs on a TECCrypt holding the public point, so q is copied into one.
    key.Copy(q);
    EXPECT_TRUE(key.VerifyValue(m, r, sPrime));
}

TEST(EllipticCurve, MessageValue)
{
    Digest zero {};
    TvlPoint m;
    TECCrypt::MessageValue(zero, m);
    EXPECT_EQ(VlToHex(m), "0014"); // 1, then m := m * 1 + 1 nineteen times

    Digest full;
    full.fill(0xFF);
    TECCrypt::MessageValue(full, m);
    // All-0xFF bytes are the largest input, and the value must still stay under 200 bits.
    EXPECT_LT(m.NumBits(), 200);
}

TEST(EllipticCurve, ClearAndVersion)
{
    TEllipticCurve curve = HexCurve("kept");
    Fill(curve);
    // Clear wipes the keys and validity but keeps the pass phrase, the same split a failed
    // operation makes.
    curve.Clear();
    ExpectCleared(curve);
    EXPECT_EQ(curve.PassPhrase(), "kept");
    EXPECT_EQ(TEllipticCurve::GetVersion(), "1.03a");
    EXPECT_EQ(TEllipticCurve().IOMode(), TMode::Base64);
}

} // namespace
} // namespace lw
