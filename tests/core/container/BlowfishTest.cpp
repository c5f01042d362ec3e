/*
 * Tests the Blowfish cipher and the stream encryption built on it. Blowfish_Init fills a
 * TBlowfishContext, its round count and key-derived table in boxes, from a key, an optional
 * initial table and an asked round count. It returns false for weak keys. ECB and CBC calls then
 * work in place on that context, and CBC carries its two chaining halves in caller variables from
 * one call to the next. EncryptStream and DecryptStream set up their own context from a key and
 * pad to whole blocks ending in a count byte. They throw invalid_argument for keys whose length is
 * 0 modulo 256.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/base/Errors.h"
#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "core/container/Blowfish.h"

namespace lw {
namespace {

// Keys found by trying: each leaves two equal entries in an S-box.
const char* const kWeakKeys[] = {"weak50582", "weak51473"};

// The inputs are fixed valid hex, so the optional is used without a check.
std::string Hex(const std::string& hex)
{
    return *HexToBytes(hex);
}

// Published vectors give the halves big-endian; our blocks keep them little-endian.
std::string SwapHalves(std::string block)
{
    // Reverses the bytes inside each 4-byte half, so big-endian 01 23 45 67 becomes 67 45 23 01,
    // the little-endian layout the context expects.
    std::swap(block[0], block[3]);
    std::swap(block[1], block[2]);
    std::swap(block[4], block[7]);
    std::swap(block[5], block[6]);
    return block;
}

std::string EncryptBlock(const std::string& key, std::string block)
{
    TBlowfishContext c;
    // The key length travels as uint8_t, so keys here stay under 256 bytes. nullptr selects the
    // built-in initial table, as OwnInitialTableAndDone shows.
    EXPECT_TRUE(Blowfish_Init(c, reinterpret_cast<const uint8_t*>(key.data()), static_cast<uint8_t>(key.size()),
                              nullptr, 16));
    Blowfish_ECBEncrypt(c, block.data(), block.size());
    return block;
}

TEST(Blowfish, PublishedVectorsWithLittleEndianHalves)
{
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        // Keys of 1, 2, 3 and 24 bytes: the key bytes are cycled over the P-array.
        {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
        {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
        {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.key);
        const std::string key = Hex(v.key);
        // The plain block is swapped into our layout before encrypting, and the cipher is swapped
        // back before the comparison, so both sides of the check use the published form.
        const std::string cipher = EncryptBlock(key, SwapHalves(Hex(v.plain)));
        EXPECT_EQ(BytesToHex(SwapHalves(cipher)), v.cipher);

        TBlowfishContext c;
        // A fresh context from the same key decrypts, which checks both that the schedule is
        // reproducible and that decryption inverts it.
        Blowfish_Init(c, reinterpret_cast<const uint8_t*>(key.data()), static_cast<uint8_t>(key.size()), nullptr, 16);
        std::string back = cipher;
        Blowfish_ECBDecrypt(c, back.data(), back.size());
        EXPECT_EQ(BytesToHex(SwapHalves(back)), v.plain);
    }
}

TEST(Blowfish, ECBLeavesTrailingBytesAlone)
{
    const std::string plain = "0123456789abcdefXYZ";
    std::string data = plain;
    TBlowfishContext c;
    // 19 bytes are two 8-byte blocks and a 3-byte tail. ECB touches only whole blocks, so the tail
    // stays plain and a 7-byte buffer is left entirely unchanged.
    Blowfish_Init(c, reinterpret_cast<const uint8_t*>("key"), 3, nullptr, 16);
    Blowfish_ECBEncrypt(c, data.data(), data.size());
    EXPECT_EQ(data.substr(16), "XYZ");
    EXPECT_NE(data.substr(0, 16), plain.substr(0, 16));
    std::string shortData = "1234567";
    Blowfish_ECBEncrypt(c, shortData.data(), shortData.size());
    EXPECT_EQ(shortData, "1234567");
    Blowfish_ECBDecrypt(c, data.data(), data.size());
    EXPECT_EQ(data, plain);
}

TEST(Blowfish, RoundCountRule)
{
    const struct {
        int asked;
        int used;
    } cases[] = {{0, 16}, {1, 16}, {33, 16}, {255, 16}, {3, 4}, {2, 2}, {17, 18}, {32, 32}};
    const uint8_t key[] = {'k', 'e', 'y'};
    for (const auto& rc : cases) {
        SCOPED_TRACE(rc.asked);
        TBlowfishContext c;
        Blowfish_Init(c, key, 3, nullptr, static_cast<uint8_t>(rc.asked));
        EXPECT_EQ(c.rounds, rc.used);
        std::string block = "8 bytes!";
        Blowfish_ECBEncrypt(c, block.data(), 8);
        Blowfish_ECBDecrypt(c, block.data(), 8);
        EXPECT_EQ(block, "8 bytes!");
    }
    TBlowfishContext sixteen, zero;
    Blowfish_Init(sixteen, key, 3, nullptr, 16);
    Blowfish_Init(zero, key, 3, nullptr, 0);
    // Asking for 0 rounds gives the very table that asking for 16 gives, not just the same rounds
    // field.
    EXPECT_EQ(sixteen.boxes, zero.boxes);
}

TEST(Blowfish, OwnInitialTableAndDone)
{
    // A table of other values gives another schedule; Done brings back the built-in one.
    std::array<uint32_t, kBlowfishTableWords> table = kBlowfishInitialTable;
    // Flipping the low bit of the first word of the initial table must be enough to change the
    // derived boxes.
    table[0] ^= 1;
    const uint8_t key[] = {1, 2, 3, 4};
    TBlowfishContext own, builtIn;
    Blowfish_Init(own, key, 4, table.data(), 16);
    Blowfish_Init(builtIn, key, 4, nullptr, 16);
    EXPECT_NE(own.boxes, builtIn.boxes);
    // The pointer is the address of the context's own table, not of a copy.
    EXPECT_EQ(Blowfish_GetBoxPointer(own), own.boxes.data());
    // Done restores the built-in table and 16 rounds, whatever the context was set up with.
    Blowfish_Done(own);
    EXPECT_EQ(own.boxes, kBlowfishInitialTable);
    EXPECT_EQ(own.rounds, 16);
}

TEST(Blowfish, CBCChainsAcrossCalls)
{
    TBlowfishContext c;
    Blowfish_Init(c, reinterpret_cast<const uint8_t*>("chain"), 5, nullptr, 16);
    const std::string plain = "block 1!block 2!block 3!";
    std::string whole = plain;
    // l and r are the starting chaining halves. CBCEncrypt updates them in place, so a later call
    // continues the same chain.
    uint32_t l = 0x01234567, r = 0x89ABCDEF;
    Blowfish_CBCEncrypt(c, whole.data(), whole.size(), l, r);

    std::string parts = plain;
    uint32_t l2 = 0x01234567, r2 = 0x89ABCDEF;
    Blowfish_CBCEncrypt(c, parts.data(), 8, l2, r2);
    // Encrypting 8 and then 16 bytes with the halves carried between the calls must give the same
    // bytes and the same end halves as one 24-byte call.
    Blowfish_CBCEncrypt(c, parts.data() + 8, 16, l2, r2);
    EXPECT_EQ(parts, whole);
    EXPECT_EQ(l, l2);
    EXPECT_EQ(r, r2);

    // The first block is the ECB block of plain XOR the initial halves.
    std::string first = plain.substr(0, 8);
    const uint32_t iv[2] = {0x01234567, 0x89ABCDEF};
    for (int i = 0; i < 8; ++i)
        first[i] = static_cast<char>(first[i] ^ uint8_t(iv[i / 4] >> (8 * (i % 4))));
    Blowfish_ECBEncrypt(c, first.data(), 8);
    EXPECT_EQ(first, whole.substr(0, 8));

    uint32_t l3 = 0x01234567, r3 = 0x89ABCDEF;
    // Decryption from the same starting halves must end on the same halves as encryption, since
    // both end on the last cipher block.
    Blowfish_CBCDecrypt(c, whole.data(), whole.size(), l3, r3);
    EXPECT_EQ(whole, plain);
    EXPECT_EQ(l3, l);
    EXPECT_EQ(r3, r);
}

TEST(Blowfish, WeakKeysAreReported)
{
    // Each listed key must make Init return false, while "weak50583", one character away, must
    // pass.
    for (const char* key : kWeakKeys) {
        TBlowfishContext c;
        const auto length = static_cast<uint8_t>(strlen(key));
        EXPECT_FALSE(Blowfish_Init(c, reinterpret_cast<const uint8_t*>(key), length, nullptr, 16));
    }
    TBlowfishContext c;
    EXPECT_TRUE(Blowfish_Init(c, reinterpret_cast<const uint8_t*>("weak50583"), 9, nullptr, 16));
}

TEST(Blowfish, KeyOfLengthZeroModulo256CannotBeSetUp)
{
    TBlowfishContext c;
    // An empty key is refused with invalid_argument before any schedule is built.
    EXPECT_THROW(Blowfish_Init(c, nullptr, 0, nullptr, 16), std::invalid_argument);
    TMemoryStream data(std::string("x"));
    EXPECT_THROW(EncryptStream(data, ""), std::invalid_argument);
    // 256 bytes is 0 modulo 256, so this key is refused like the empty one. The stream keeps its
    // single byte because the throw comes before any change.
    EXPECT_THROW(EncryptStream(data, std::string(256, 'k')), std::invalid_argument);
    EXPECT_THROW(DecryptStream(data, ""), std::invalid_argument);
    EXPECT_EQ(data.Bytes(), "x");
}

// --- Stream routines

std::string EncryptBytes(const std::string& plain, const std::string& key)
{
    // EncryptStream must return true, meaning the key was accepted and the bytes were encrypted.
    TMemoryStream m(plain);
    EXPECT_TRUE(EncryptStream(m, key));
    return m.TakeBytes();
}

std::string DecryptBytes(const std::string& cipher, const std::string& key)
{
    TMemoryStream m(cipher);
    EXPECT_TRUE(DecryptStream(m, key));
    return m.TakeBytes();
}

TEST(BlowfishStream, PadsToAMultipleOfEightWithItsLengthLast)
{
    const struct {
        size_t size;
        size_t padded;
    } cases[] = {{1, 8}, {6, 8}, {7, 16}, {8, 16}, {15, 24}, {16, 24}, {30, 32}, {31, 40}};
    const std::string key = "lantern";
    TBlowfishContext c;
    Blowfish_Init(c, reinterpret_cast<const uint8_t*>(key.data()), 7, nullptr, 16);
    for (const auto& pc : cases) {
        SCOPED_TRACE(pc.size);
        const std::string plain(pc.size, 'a');
        const std::string cipher = EncryptBytes(plain, key);
        ASSERT_EQ(cipher.size(), pc.padded);
        std::string raw = cipher;
        // Decrypting with a context set up by hand from the same key exposes the padding bytes
        // directly, since the stream output is plain ECB over the padded data.
        Blowfish_ECBDecrypt(c, raw.data(), raw.size());
        const size_t p = pc.padded - pc.size - 1;
        EXPECT_EQ(raw, plain + std::string(p, '\x01') + static_cast<char>(p));
        EXPECT_EQ(DecryptBytes(cipher, key), plain);
    }
}

TEST(BlowfishStream, EmptyStreamStaysEmpty)
{
    TMemoryStream m;
    // An empty stream returns true even for the empty key, which would otherwise throw, because no
    // key setup takes place.
    EXPECT_TRUE(EncryptStream(m, ""));  // no key set-up at all
    EXPECT_TRUE(DecryptStream(m, "key"));
    EXPECT_EQ(m.Size(), 0);
}

TEST(BlowfishStream, KeyBytesBeyondTheScheduleAndLengthModulo256)
{
    std::string key300(300, '\0');
    for (size_t i = 0; i < key300.size(); ++i)
        key300[i] = static_cast<char>(i * 7 + 1);
    const std::string plain = "The quick brown fox";
    // Only the first 72 key bytes enter the schedule: 73 and 255 bytes give the same cipher as 72,
    // while 71 bytes do not.
    const std::string first72 = EncryptBytes(plain, key300.substr(0, 72));
    EXPECT_EQ(EncryptBytes(plain, key300.substr(0, 73)), first72);
    EXPECT_EQ(EncryptBytes(plain, key300.substr(0, 255)), first72);
    EXPECT_NE(EncryptBytes(plain, key300.substr(0, 71)), first72);
    // A key of 256 bytes or more is refused, never cut to its length modulo 256.
    EXPECT_THROW(EncryptBytes(plain, key300), std::invalid_argument);
    TMemoryStream m(std::string("12345678"));
    EXPECT_THROW(DecryptStream(m, key300.substr(0, 256)), std::invalid_argument);
}

TEST(BlowfishStream, WeakKeyLeavesTheStreamInPlainBothWays)
{
    for (const char* key : kWeakKeys) {
        TMemoryStream m(std::string("secret text"));
        // With a weak key both directions return false and leave the bytes as they were.
        EXPECT_FALSE(EncryptStream(m, key));
        EXPECT_EQ(m.Bytes(), "secret text");
        EXPECT_FALSE(DecryptStream(m, key));
        EXPECT_EQ(m.Bytes(), "secret text");
    }
}

TEST(BlowfishStream, DecryptWholeBlocksThenThePadCount)
{
    const std::string key = "k3y";
    TBlowfishContext c;
    Blowfish_Init(c, reinterpret_cast<const uint8_t*>(key.data()), 3, nullptr, 16);

    // 16 bytes of blocks and a 3-byte tail: the tail is not decrypted, and its last byte (2)
    // cuts 3 bytes.
    std::string blocks = "ABCDEFGHIJKLMNOP";
    Blowfish_ECBEncrypt(c, blocks.data(), blocks.size());
    // The 16 decrypted bytes survive, because the tail is removed as padding.
    EXPECT_EQ(DecryptBytes(blocks + "xy\x02", key), "ABCDEFGHIJKLMNOP");

    // Filler bytes are not checked.
    std::string odd = std::string("data") + "\x07\x07\x03";
    // Eight bytes whose count is 3 cut four bytes and leave "data", although the fillers 07 07 03
    // are not 0x01.
    odd.push_back('\x03');
    Blowfish_ECBEncrypt(c, odd.data(), odd.size());
    EXPECT_EQ(DecryptBytes(odd, key), "data");

    // A pad count beyond the data cannot be removed.
    std::string tooLong = "1234567\x08";
    // A count of 8 asks to cut 9 bytes from an 8-byte stream, so DecryptStream throws
    // EStreamError.
    Blowfish_ECBEncrypt(c, tooLong.data(), tooLong.size());
    TMemoryStream m(tooLong);
    EXPECT_THROW(DecryptStream(m, key), EStreamError);
}

}  // namespace
}  // namespace lw
