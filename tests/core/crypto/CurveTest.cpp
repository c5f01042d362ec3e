/*
 * Tests the elliptic curve point type: the base point's coordinates and packed forms, its order,
 * the special points, the group law, scalar multiplication and shared-secret agreement. Points are
 * built from the base point through Double, Add and Multiply, and compared with Equal or through
 * their packed hex. Scalars come from hex text or from a seeded engine, so a failure can be
 * repeated.
 */
#include "CryptoTestSupport.h"
#include "core/crypto/KeyText.h"
#include "core/crypto/TecPoint.h"

#include <gtest/gtest.h>
#include <random>

namespace lw {
namespace {

using test::Vl;

// These are the packed forms of G and 2G that Pack must produce below.
const char* const kPackedG = "ADFB978D44F59DC198532DC012D5CE9FD6359E4414468371316A9288052F7199";
const char* const kPacked2G = "9C0DFA3A36A5BA91AF421C31ABACD7412900B13339D65A3814E4E8B5B8F1BA49";

TecPoint Base()
{
    TecPoint g;
    g.SetBase(true);
    return g;
}

std::string PackHex(const TecPoint& p)
{
    TvlPoint v;
    p.Pack(v);
    return VlToHex(v);
}

TecPoint Times(const TecPoint& p, const TvlPoint& k)
{
    TecPoint q = p;
    q.Multiply(k);
    return q;
}

TEST(Curve, BasePointOrderAndPackedForms)
{
    const TecPoint g = Base();
    EXPECT_TRUE(g.OnCurve());
    TvlPoint x;
    g.XToInteger(x);
    EXPECT_EQ(VlToHex(x), "56FDCBC6A27ACEE0CC2996E0096AE74FEB1ACF220A2341B898B549440297B8CC");
    TvlPoint y;
    g.y.ToInteger(y);
    EXPECT_EQ(VlToHex(y), "20DA32E8AFC90B7CF0E76BDE44496B4D0794054E6EA60F388682463132F931A7");

    // YBit of G is 1, and Pack records it alongside x.
    EXPECT_EQ(g.YBit(), 1);
    EXPECT_EQ(PackHex(g), kPackedG);
    TecPoint twice = g;
    twice.Double();
    EXPECT_EQ(PackHex(twice), kPacked2G);

    TvlPoint n;
    n.SetOrder(true);
    // n times G is infinity and n + 1 times G is G again, which shows n is the order of G.
    EXPECT_TRUE(Times(g, n).IsInfinity());
    TvlPoint n1 = n;
    n1.Add(Vl("0001"));
    EXPECT_TRUE(Times(g, n1).Equal(g));
}

TEST(Curve, SpecialPointsPackAndUnpack)
{
    TecPoint p;
    ASSERT_TRUE(p.Unpack(Vl(kPackedG)));
    EXPECT_TRUE(p.Equal(Base()));

    // A default point is infinity and packs to empty text.
    TecPoint o;
    EXPECT_EQ(PackHex(o), "");
    p = Base();
    // Unpacking an empty number also yields infinity, whatever the point held before.
    EXPECT_TRUE(p.Unpack(TvlPoint()));
    EXPECT_TRUE(p.IsInfinity());

    // (0, sqrt(b)) packs to 1, lies on the curve and has order 2.
    ASSERT_TRUE(p.Unpack(Vl("0001")));
    EXPECT_TRUE(p.x.IsZero());
    TgfPoint root;
    root.SqrtSmall(TecPoint::CurveB);
    EXPECT_TRUE(p.y.Equal(root));
    EXPECT_TRUE(p.OnCurve());
    EXPECT_EQ(PackHex(p), "0001");
    TecPoint twice = p;
    twice.Double();
    EXPECT_TRUE(twice.IsInfinity());

    // x = 2 has no point on the curve. Unpack keeps the previous y and says so.
    p = Base();
    EXPECT_FALSE(p.Unpack(Vl("0004")));
    EXPECT_TRUE(p.y.Equal(Base().y));
    // A value whose x needs more than 255 bits is no field element.
    EXPECT_FALSE(p.Unpack(Vl("0002" + std::string(64, '0'))));
}

TEST(Curve, GroupLaw)
{
    const TecPoint g = Base();
    TecPoint p = g;
    p.Double();
    p.Add(g); // 3G, an ordinary point

    // The negative keeps x and takes x + y in the field as its y, so adding it to p gives
    // infinity.
    TecPoint negative;
    negative.x = p.x;
    negative.y.Add(p.x, p.y);
    TecPoint sum = p;
    sum.Add(negative);
    EXPECT_TRUE(sum.IsInfinity());
    TecPoint difference = p;
    difference.Subtract(p);
    EXPECT_TRUE(difference.IsInfinity());

    TecPoint doubled = p;
    doubled.Double();
    EXPECT_TRUE(Times(p, Vl("0002")).Equal(doubled));
    TecPoint self = p;
    self.Add(p);
    EXPECT_TRUE(self.Equal(doubled));
    // A zero scalar gives infinity and a scalar of one gives p itself.
    EXPECT_TRUE(Times(p, TvlPoint()).IsInfinity());
    EXPECT_TRUE(Times(p, Vl("0001")).Equal(p));

    // Multiply agrees with repeated addition.
    TecPoint repeated;
    for (uint16_t k = 1; k <= 40; ++k) {
        // Starting from infinity, the k-th addition holds k times p, which Multiply must match.
        repeated.Add(p);
        ASSERT_TRUE(repeated.OnCurve());
        TvlPoint scalar;
        scalar.SetSmall(k);
        EXPECT_TRUE(Times(p, scalar).Equal(repeated)) << "k = " << k;
    }
}

TEST(Curve, RandomPointsRoundTripAndAgreeOnSharedSecrets)
{
    std::mt19937 engine(5);
    const TecPoint g = Base();
    for (int round = 0; round < 12; ++round) {
        // The scalars have up to 240 and 272 bits, so Multiply is exercised on scalars of
        // different lengths.
        const TvlPoint s = test::RandomVl(engine, 240);
        const TvlPoint k = test::RandomVl(engine, 272);
        const TecPoint sG = Times(g, s);
        const TecPoint kG = Times(g, k);
        ASSERT_TRUE(sG.OnCurve());

        TvlPoint packed;
        sG.Pack(packed);
        // A packed point fits in 256 bits.
        EXPECT_LE(packed.NumBits(), 256);
        TecPoint back;
        ASSERT_TRUE(back.Unpack(packed));
        EXPECT_TRUE(back.Equal(sG));

        TvlPoint x1, x2;
        // Both parties reach k·s·G, so their x coordinates agree.
        Times(sG, k).XToInteger(x1);
        Times(kG, s).XToInteger(x2);
        EXPECT_TRUE(x1.Equal(x2));
        // A zero x would make the agreement trivially true, so x must be non-empty.
        EXPECT_GT(x1.Length(), 0);
    }
}

} // namespace
} // namespace lw
