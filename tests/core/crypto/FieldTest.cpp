/*
 * Checks binary-field arithmetic at two sizes. gf15 works on 15-bit elements through log and
 * antilog tables. TgfPoint holds large-field elements as slots of small-field values. Fixed values
 * pin table entries, one inverse, one square and the zero cases. Sixty random elements check the
 * algebraic laws, the trace rule for quadratic solutions and the round trip through integer form.
 */
#include "CryptoTestSupport.h"
#include "core/crypto/SmallField.h"
#include "core/crypto/TgfPoint.h"

#include <gtest/gtest.h>
#include <random>

namespace lw {
namespace {

// Draws an integer of up to 255 bits and maps it into the field. That is the same width ToInteger
// is checked to produce.
TgfPoint RandomElement(std::mt19937& engine)
{
    TgfPoint a;
    TvlPoint v = test::RandomVl(engine, 255);
    a.FromInteger(v);
    return a;
}

TEST(SmallField, TableEntries)
{
    EXPECT_EQ(gf15::GetExpt(0), 1u);
    EXPECT_EQ(gf15::GetExpt(14), 0x4000u);
    // Exponent 15 gives 3, not 0x8000, so the walk reduces once it passes bit 14.
    EXPECT_EQ(gf15::GetExpt(15), 3u);
    EXPECT_EQ(gf15::GetExpt(0x7FFF), 1u);
    // The log of 0 is reported as 0x7FFF, outside the 0 to 0x7FFE range the cycle uses. Antilog
    // 0x7FFF wraps back to 1.
    EXPECT_EQ(gf15::GetLogt(0), 0x7FFFu);
    EXPECT_EQ(gf15::GetLogt(1), 0u);
    EXPECT_EQ(gf15::GetLogt(2), 1u);
    // Every non-zero element appears once: the antilog walk is a full cycle.
    for (uint32_t a = 1; a <= 0x7FFF; ++a)
        ASSERT_EQ(gf15::GetExpt(gf15::GetLogt(a)), a);
    EXPECT_EQ(gf15::Multiply(gf15::Divide(0x1234, 0x0567), 0x0567), 0x1234u);
}

TEST(LargeField, InverseOfTAndSquareOfT16)
{
    const TgfPoint t { 0, 1 };
    TgfPoint inverse;
    // Invert returns 0 on success. The inverse of t has exactly slots 3 and 17 set among 1 to 17.
    EXPECT_EQ(inverse.Invert(t), 0);
    EXPECT_EQ(inverse.Length(), 17);
    for (int i = 1; i <= 17; ++i)
        EXPECT_EQ(inverse.Slot(i), (i == 3 || i == 17) ? 1u : 0u) << "slot " << i;

    TgfPoint t16;
    // Yields an element of length 17 holding the single term t^16.
    t16.AddMultiple(1, 16, TgfPoint { 1 });
    ASSERT_EQ(t16.Length(), 17);
    TgfPoint square;
    square.Square(t16);
    EXPECT_TRUE(square.Equal(TgfPoint { 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 })); // t^15 + t^4 + t

    TgfPoint unchanged { 5 };
    // Inverting zero returns 1 and leaves the target as it was.
    EXPECT_EQ(unchanged.Invert(TgfPoint()), 1);
    EXPECT_TRUE(unchanged.Equal(TgfPoint { 5 }));
}

TEST(LargeField, SmallFieldConstantsTraceAndZero)
{
    TgfPoint root;
    // SqrtSmall gives a one-slot element whose square is 161 again.
    root.SqrtSmall(161);
    EXPECT_EQ(root.Length(), 1);
    TgfPoint back;
    back.Square(root);
    EXPECT_TRUE(back.Equal(TgfPoint { 161 }));

    const TgfPoint one { 1 };
    EXPECT_EQ(one.Trace(), 1);
    TgfPoint r { 9 };
    // The trace of 1 is 1, so QuadSolve fails with 1 and leaves r unchanged.
    EXPECT_EQ(r.QuadSolve(one), 1);
    EXPECT_TRUE(r.Equal(TgfPoint { 9 }));

    TgfPoint a { 1, 2, 3 };
    // An element plus itself is zero in characteristic two. Add also trims the result to length 0,
    // even when the output aliases both inputs.
    a.Add(a, a);
    EXPECT_EQ(a.Length(), 0);

    TvlPoint v;
    TgfPoint().ToInteger(v);
    EXPECT_EQ(v.Length(), 0);
    TgfPoint fromZero { 7 };
    fromZero.FromInteger(TvlPoint());
    EXPECT_EQ(fromZero.Length(), 0);
    EXPECT_EQ(fromZero.Trace(), 0);
}

TEST(LargeField, AlgebraOverRandomElements)
{
    std::mt19937 engine(11);
    for (int round = 0; round < 60; ++round) {
        const TgfPoint a = RandomElement(engine);
        const TgfPoint b = RandomElement(engine);
        const TgfPoint c = RandomElement(engine);

        // a (b + c) = ab + ac, and the product commutes.
        TgfPoint sum, left, ab, ac, right, ba;
        sum.Add(b, c);
        left.Multiply(a, sum);
        ab.Multiply(a, b);
        ba.Multiply(b, a);
        ac.Multiply(a, c);
        right.Add(ab, ac);
        EXPECT_TRUE(left.Equal(right));
        EXPECT_TRUE(ab.Equal(ba));

        TgfPoint square, product;
        square.Square(a);
        product.Multiply(a, a);
        EXPECT_TRUE(square.Equal(product));

        TgfPoint inverse, unit;
        ASSERT_EQ(inverse.Invert(a), 0);
        unit.Multiply(a, inverse);
        EXPECT_TRUE(unit.Equal(TgfPoint { 1 }));

        // A solution of r^2 + r = beta exists exactly for trace 0.
        TgfPoint r;
        if (a.Trace() == 0) {
            ASSERT_EQ(r.QuadSolve(a), 0);
            TgfPoint check;
            check.Square(r);
            check.Add(check, r);
            EXPECT_TRUE(check.Equal(a));
            TgfPoint other = r;
            // FlipYBit must change the bit that YBit reports.
            other.FlipYBit();
            EXPECT_NE(other.YBit(), r.YBit());
        } else {
            EXPECT_EQ(r.QuadSolve(a), 1);
        }

        // The integer form round-trips and fits 255 bits.
        TvlPoint v;
        a.ToInteger(v);
        EXPECT_LE(v.NumBits(), 255);
        TgfPoint back;
        back.FromInteger(v);
        EXPECT_TRUE(back.Equal(a));
    }
}

} // namespace
} // namespace lw
