/*
 * Checks the text forms of big integers: upper-case hex at four characters per 16-bit digit, and a
 * Base64 variant whose alphabet begins '+', '-', '0'. The hex reader takes at most 76 characters.
 * It refuses anything else by returning false with the value emptied. Base64 is checked byte by
 * byte, through the decoder's handling of a short tail, and by round trips for every digit count
 * from 1 to 19.
 */
#include "core/crypto/KeyText.h"

#include "CryptoTestSupport.h"
#include "core/crypto/TBase64.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

using test::Vl;

// A fixed 64-character packed point, used only to pin its exact Base64 form.
const std::string kPackedG = "ADFB978D44F59DC198532DC012D5CE9FD6359E4414468371316A9288052F7199";

std::string EncodeBytes(std::initializer_list<uint8_t> bytes)
{
    TBase64 coder;
    coder.Reset();
    for (uint8_t b : bytes)
        coder.EncodeByte(b);
    return coder.EncodedText();
}

TEST(KeyText, HexForm)
{
    EXPECT_EQ(VlToHex(TvlPoint()), "");
    EXPECT_EQ(VlToHex(Vl("000100000")), "00010000"); // the lone ninth character is ignored
    TvlPoint v;
    ASSERT_TRUE(HexToVl("", v));
    EXPECT_EQ(v.Length(), 0);

    // An odd length: only the full first group becomes a digit, and the trailing 'E' is ignored.
    ASSERT_TRUE(HexToVl("ABCDE", v));
    EXPECT_EQ(v.Length(), 1);
    EXPECT_EQ(v.Digit(1), 0xABCDu);

    ASSERT_TRUE(HexToVl("00001234", v)); // not normalised
    EXPECT_EQ(v.Length(), 2);
    EXPECT_EQ(v.Digit(2), 0u);
    EXPECT_EQ(VlToHex(v), "00001234");

    // 76 characters make 19 digits, the largest accepted.
    ASSERT_TRUE(HexToVl(std::string(76, 'F'), v));
    EXPECT_EQ(v.Length(), 19);
}

TEST(KeyText, MalformedHexIsRefused)
{
    // Lower case, a non-hex letter, a space, a trailing '-', 77 characters and an embedded NUL are
    // each refused.
    const std::string refused[] = { "abcd", "12G4", "12 4", "ABCD-", std::string(77, '0'),
        std::string("00\0"
                    "0",
            4) };
    for (const std::string& text : refused) {
        TvlPoint v = Vl("1234");
        EXPECT_FALSE(HexToVl(text, v)) << text;
        // Refusal empties the output rather than leaving the earlier value in place.
        EXPECT_EQ(v.Length(), 0);
    }
}

TEST(KeyText, Base64Coder)
{
    // One byte gives two characters and two bytes give four, with no padding characters.
    EXPECT_EQ(EncodeBytes({ 0xAB }), "ek");
    EXPECT_EQ(EncodeBytes({ 0xAB, 0xAB }), "eug+");
    EXPECT_EQ(EncodeBytes({ 0xAB, 0xAB, 0xAB }), "euif");
    EXPECT_EQ(EncodeBytes({}), "");
    EXPECT_EQ(HexToBase64("0001"), "++2+");

    EXPECT_EQ(Base64Value('+'), 0);
    EXPECT_EQ(Base64Value('-'), 1);
    EXPECT_EQ(Base64Value('0'), 2);
    EXPECT_EQ(Base64Value('Z'), 37);
    EXPECT_EQ(Base64Value('z'), 63);
    // Characters outside the alphabet decode as 0, the same as '+', instead of failing.
    EXPECT_EQ(Base64Value('/'), 0);
    EXPECT_EQ(Base64Value('\xE9'), 0);

    // A lone last character leaves bits pending; the flush decodes as if '0' followed.
    EXPECT_EQ(Base64ToHex("ek"), "AB");
    EXPECT_EQ(Base64ToHex("e"), "A8");
}

TEST(KeyText, PackedBasePointInBothForms)
{
    const std::string base64 = HexToBase64(kPackedG);
    EXPECT_EQ(base64, "fTiLXIHpbQ4MImr+2hLCbxMpbYEIFcBlAKeGW+IjQNY+");
    // Decoding yields an extra "00" group of only two characters. HexToVl ignores an incomplete
    // group, so both routes give back kPackedG.
    EXPECT_EQ(Base64ToHex(base64), kPackedG + "00");
    TvlPoint v;
    ASSERT_TRUE(HexToVl(Base64ToHex(base64), v));
    EXPECT_EQ(VlToHex(v), kPackedG);
    ASSERT_TRUE(Base64ToVl(base64, v));
    EXPECT_EQ(VlToHex(v), kPackedG);
}

TEST(KeyText, Base64LengthsAndRoundTripForEveryDigitCount)
{
    std::mt19937 engine(3);
    for (int digits = 1; digits <= 19; ++digits) {
        TvlPoint v = test::RandomVl(engine, 16 * digits);
        // A random draw may have a zero top digit and come out shorter. Digits of 0x8001 then
        // force the wanted length.
        if (v.Length() != digits)
            v = test::VlDigits(std::vector<uint16_t>(size_t(digits), 0x8001));
        const std::string base64 = HexToBase64(VlToHex(v));
        const int bytes = 2 * digits;
        // Two bytes per digit. For 1 digit, 2 bytes give 4 characters. For 2 digits, 4 bytes give
        // 4 + 2 = 6. For 3 digits, 6 bytes give 8 * 3 / 3 = 8.
        const size_t expected
            = bytes % 3 == 0 ? size_t(8 * digits / 3) : size_t(4 * (bytes / 3) + (bytes % 3 == 1 ? 2 : 4));
        EXPECT_EQ(base64.size(), expected) << digits << " digits";
        TvlPoint back;
        ASSERT_TRUE(Base64ToVl(base64, back));
        EXPECT_TRUE(back.Equal(v)) << digits << " digits";
    }
}

} // namespace
} // namespace lw
