/*
 * Checks TvlPoint, an unsigned big integer of 16-bit digits. Values are built with Vl from hex or
 * VlDigits from digits, and read back with VlToHex. The cases cover carries and borrows across
 * digit boundaries, whole-digit and part-digit shifts, comparison by length before value, in-place
 * small multiplication, Remainder and MulMod against 128-bit arithmetic, the group order, and
 * random values. A value holds at most 19 digits, and growing past that throws EVlOverflow.
 */
#include "CryptoTestSupport.h"
#include "core/crypto/KeyText.h"
#include "core/crypto/TvlPoint.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

using test::Vl;
using test::VlDigits;

TEST(VlPoint, AddSubtractAcrossDigitBoundaries)
{
    TvlPoint u = Vl("000100000000");
    // 0x100000000 minus 1 borrows through two zero digits, and the result shrinks from three
    // digits to two.
    u.Subtract(Vl("0001"));
    EXPECT_EQ(VlToHex(u), "FFFFFFFF");
    EXPECT_EQ(u.Length(), 2);

    u.Add(Vl("0001"));
    EXPECT_EQ(VlToHex(u), "000100000000");

    TvlPoint same = Vl("12345678");
    same.Subtract(Vl("12345678"));
    EXPECT_EQ(same.Length(), 0);

    TvlPoint doubled = Vl("FFFF8000");
    // 0xFFFF8000 doubled is 0x1FFFF0000, which carries into a third digit even though the operand
    // aliases the target.
    doubled.Add(doubled);
    EXPECT_EQ(VlToHex(doubled), "0001FFFF0000");
}

TEST(VlPoint, Shifts)
{
    TvlPoint u = Vl("12345678");
    // A 16-bit shift adds one whole zero digit below.
    u.ShiftLeft(16);
    EXPECT_EQ(u.Length(), 3);
    EXPECT_EQ(VlToHex(u), "123456780000");

    TvlPoint a = Vl("8000");
    // 0x8000 >> 15 is 1, while 0x7FFF >> 15 is 0 and leaves no digits at all.
    a.ShiftRight(15);
    EXPECT_EQ(VlToHex(a), "0001");
    TvlPoint b = Vl("7FFF");
    b.ShiftRight(15);
    EXPECT_EQ(b.Length(), 0);

    TvlPoint c = Vl("0001FFFF");
    c.ShiftLeft(1);
    EXPECT_EQ(VlToHex(c), "0003FFFE");
    // 0x3FFFE >> 2 is 0xFFFF, dropping back to one digit.
    c.ShiftRight(2);
    EXPECT_EQ(VlToHex(c), "FFFF");

    TvlPoint zero;
    zero.ShiftLeft(16);
    EXPECT_EQ(zero.Length(), 0);
}

TEST(VlPoint, GreaterComparesLengthsFirst)
{
    // A zero top digit still counts toward length. {5, 0} has two digits, so it is greater than,
    // and not equal to, 5.
    const TvlPoint padded = VlDigits({ 5, 0 });
    const TvlPoint five = Vl("0005");
    EXPECT_TRUE(padded.Greater(five));
    EXPECT_FALSE(five.Greater(padded));
    EXPECT_FALSE(padded.Equal(five));

    EXPECT_TRUE(Vl("00010000").Greater(Vl("FFFF")));
    EXPECT_TRUE(Vl("00020001").Greater(Vl("00010002")));
    EXPECT_FALSE(Vl("0007").Greater(Vl("0007")));
    EXPECT_TRUE(Vl("0007").Equal(Vl("0007")));
}

TEST(VlPoint, MultiplySmallAndItsOverflow)
{
    const TvlPoint max255 = Vl("7FFF" + std::string(60, 'F')); // 2^255 - 1
    ASSERT_EQ(max255.NumBits(), 255);
    TvlPoint triple;
    triple.MultiplySmall(max255, 3);
    EXPECT_EQ(triple.Length(), 17);
    // 3 * (2^255 - 1) is 2^256 + 2^255 - 3. That is a leading 0001 digit followed by sixteen
    // digits ending in FFFD.
    EXPECT_EQ(VlToHex(triple), "0001" + std::string("7FFF") + std::string(56, 'F') + "FFFD");

    TvlPoint self = Vl("FFFF");
    // 0xFFFF * 0xFFFF is 0xFFFE0001, computed correctly even though output and input are the same
    // object.
    self.MultiplySmall(self, 0xFFFF);
    EXPECT_EQ(VlToHex(self), "FFFE0001");
    self.MultiplySmall(self, 1);
    EXPECT_EQ(VlToHex(self), "FFFE0001");
    self.MultiplySmall(self, 0);
    EXPECT_EQ(self.Length(), 0);

    TvlPoint full = Vl(std::string(76, 'F'));
    // With all 19 digits full, any operation that grows the value throws instead of wrapping.
    EXPECT_THROW(full.MultiplySmall(full, 2), EVlOverflow);
    EXPECT_THROW(full.ShiftLeft(1), EVlOverflow);
    EXPECT_THROW(full.Add(Vl("0001")), EVlOverflow);
}

TEST(VlPoint, RemainderAndMulModAgainstWideArithmetic)
{
    std::mt19937 engine(7);
    for (int round = 0; round < 200; ++round) {
        // 64-bit operands so that the expected value comes from unsigned __int128.
        const uint64_t a = engine() | uint64_t(engine()) << 32;
        const uint64_t b = engine() | uint64_t(engine()) << 32;
        // Shifting the high word down by round % 32 yields moduli of many widths, and | 1 keeps m
        // odd and non-zero.
        const uint64_t m = (engine() | uint64_t(engine() >> (round % 32)) << 32) | 1;
        // Splits a 128-bit value into 16-bit digits, lowest first. Zero becomes a value with no
        // digits.
        auto vl = [](unsigned __int128 x) {
            std::vector<uint16_t> digits;
            for (; x != 0; x >>= 16)
                digits.push_back(uint16_t(x));
            return VlDigits(digits);
        };
        TvlPoint r = vl(a);
        r.Remainder(vl(m));
        EXPECT_TRUE(r.Equal(vl(a % m))) << a << " mod " << m;

        TvlPoint p;
        p.MulMod(vl(a), vl(b), vl(m));
        EXPECT_TRUE(p.Equal(vl((unsigned __int128)a * b % m))) << a << " * " << b << " mod " << m;
    }

    TvlPoint u;
    u.MulMod(TvlPoint(), Vl("1234"), Vl("0007"));
    EXPECT_EQ(u.Length(), 0);
    u.MulMod(Vl("1234"), TvlPoint(), Vl("0007"));
    EXPECT_EQ(u.Length(), 0);
    TvlPoint order;
    order.SetOrder(true);
    // 1 * n mod n is 0 and comes back with no digits.
    u.MulMod(Vl("0001"), order, order);
    EXPECT_EQ(u.Length(), 0);
}

TEST(VlPoint, BitsAndTheOrder)
{
    TvlPoint n;
    n.SetOrder(true);
    // The order has 16 digits and 241 bits, so bit 240 is its top bit. Bits past the length, and
    // negative indices, read as 0.
    EXPECT_EQ(VlToHex(n), "00010" + std::string("26DD85081B82314691CED9BBEC30547840E4BF72D8B5E0D258442BBCD31"));
    EXPECT_EQ(n.Length(), 16);
    EXPECT_EQ(n.NumBits(), 241);
    EXPECT_EQ(n.TakeBit(240), 1);
    EXPECT_EQ(n.TakeBit(0), 1);
    EXPECT_EQ(n.TakeBit(16 * 16), 0);
    EXPECT_EQ(n.TakeBit(-1), 0);
    // SetOrder(false) leaves the value empty.
    n.SetOrder(false);
    EXPECT_EQ(n.Length(), 0);
    EXPECT_EQ(n.NumBits(), 0);

    EXPECT_EQ(VlDigits({ 5, 0 }).NumBits(), 0); // a zero top digit counts as no bits
    EXPECT_EQ(Vl("0001").NumBits(), 1);
    EXPECT_EQ(Vl("8000").NumBits(), 16);
}

TEST(VlPoint, SetRandomFillsSeventeenDigitsThatDiffer)
{
    TvlPoint a, b;
    a.SetRandom();
    b.SetRandom();
    EXPECT_LE(a.Length(), 17);
    EXPECT_GE(a.Length(), 15); // a 1 in 2^32 chance of failing
    EXPECT_FALSE(a.Equal(b));
}

} // namespace
} // namespace lw
