/*
 * Does the point arithmetic of the binary curve on pairs of TgfPoint coordinates: chord and
 * tangent formulas for Add and Double, negation as (x, x + y), and signed-digit scalar
 * multiplication. A point is packed as x plus one y-bit, and Unpack recovers y by solving a
 * quadratic over the field. O is the all-zero pair, so Add, Double, YBit and CalcY each handle it,
 * or x = 0, before dividing.
 */
#include "core/crypto/TecPoint.h"

#include "core/crypto/TvlPoint.h"

namespace lw {

void TecPoint::SetBase(bool flag)
{
    if (flag) {
        x.SetBaseCoordinate(true);
        y.SetBaseCoordinate(false);
    } else {
        x.Clear();
        y.Clear();
    }
}

bool TecPoint::OnCurve() const
{
    if (IsInfinity())
        return true;
    TgfPoint left, xy, right, b;
    left.Square(y);
    xy.Multiply(x, y);
    left.Add(left, xy);
    TgfPoint x2;
    x2.Square(x);
    right.Multiply(x2, x);
    b.SetSmall(CurveB);
    right.Add(right, b);
    return left.Equal(right);
}

void TecPoint::Add(const TecPoint& q)
{
    if (q.IsInfinity())
        return;
    if (IsInfinity()) {
        *this = q;
        return;
    }
    // Equal x means q is this point or its negative (x, x + y), so the sum is 2P or O; the chord
    // formula would divide by zero here.
    if (x.Equal(q.x)) {
        if (y.Equal(q.y))
            Double();
        else
            SetBase(false);
        return;
    }
    TgfPoint sumX, sumY, inverse, lambda, t;
    sumX.Add(x, q.x);
    sumY.Add(y, q.y);
    inverse.Invert(sumX);
    lambda.Multiply(sumY, inverse);

    // The curve has no x^2 term, so x3 = lambda^2 + lambda + x1 + x2 and y3 = lambda (x1 + x3) +
    // x3 + y1.
    TgfPoint x3;
    x3.Square(lambda);
    x3.Add(x3, lambda);
    x3.Add(x3, sumX);

    t.Add(x, x3);
    TgfPoint y3;
    y3.Multiply(lambda, t);
    y3.Add(y3, x3);
    y3.Add(y3, y);
    x = x3;
    y = y3;
}

void TecPoint::Subtract(const TecPoint& q)
{
    TecPoint negative;
    negative.x = q.x;
    negative.y.Add(q.x, q.y);
    Add(negative);
}

void TecPoint::Double()
{
    // x = 0 covers both O and (0, sqrt b), and each of them doubles to O.
    if (x.IsZero()) {
        SetBase(false);
        return;
    }
    TgfPoint inverse, lambda, x3, y3, t;
    inverse.Invert(x);
    lambda.Multiply(y, inverse);
    lambda.Add(lambda, x);

    x3.Square(lambda);
    x3.Add(x3, lambda);

    y3.Square(x);
    t.Multiply(lambda, x3);
    y3.Add(y3, t);
    y3.Add(y3, x3);
    x = x3;
    y = y3;
}

void TecPoint::Multiply(const TvlPoint& k)
{
    // Signed digits from h = 3k: where h and k differ in bit i, add or subtract 2^(i-1) * P.
    TecPoint r = *this;
    SetBase(false);
    TvlPoint h;
    h.MultiplySmall(k, 3);
    const int z = h.NumBits() - 1;
    // In round i, r is 2^(i-1) * P. For k = 3, h = 9 (1001b): round 1 subtracts P, round 2 does
    // nothing, and round 3 adds 4P and stops, giving 3P.
    for (int i = 1;; ++i) {
        const int hi = h.TakeBit(i);
        const int ki = k.TakeBit(i);
        if (hi == 1 && ki == 0)
            Add(r);
        if (hi == 0 && ki == 1)
            Subtract(r);
        // The test comes after the adds so that the top bit of h is used, and before Double so
        // that r is not doubled past it.
        if (i >= z)
            break;
        r.Double();
    }
}

int TecPoint::YBit() const
{
    if (x.IsZero())
        return 0;
    TgfPoint inverse, ratio;
    inverse.Invert(x);
    ratio.Multiply(y, inverse);
    return ratio.YBit();
}

bool TecPoint::CalcY(int ybit)
{
    if (x.IsZero()) {
        y.SqrtSmall(CurveB);
        return true;
    }
    TgfPoint x2, alpha, b;
    x2.Square(x);
    alpha.Multiply(x2, x);
    b.SetSmall(CurveB);
    alpha.Add(alpha, b);
    if (alpha.IsZero()) {
        y.Clear();
        return true;
    }
    // y = x * tau with tau^2 + tau = x + b / x^2.
    TgfPoint t, beta, tau;
    t = x2;
    t.DivideSmall(CurveB);
    // t = x^2 / b, so its inverse plus x is beta = x + b / x^2.
    beta.Invert(t);
    beta.Add(beta, x);
    if (beta.Trace() == 1)
        return false;
    tau.QuadSolve(beta);
    // The two roots are tau and tau + 1, which differ only in the y-bit, so one flip picks the
    // wanted root.
    if (tau.YBit() != ybit)
        tau.FlipYBit();
    y.Multiply(x, tau);
    return true;
}

void TecPoint::Pack(TvlPoint& v) const
{
    if (!x.IsZero()) {
        x.ToInteger(v);
        v.ShiftLeft(1);
        if (YBit() != 0) {
            TvlPoint one;
            one.SetSmall(1);
            v.Add(one);
        }
    } else if (!y.IsZero()) {
        v.SetSmall(1);
    }
}

bool TecPoint::Unpack(const TvlPoint& v)
{
    const int ybit = v.TakeBit(0);
    TvlPoint t;
    t.Copy(v);
    t.ShiftRight(1);
    if (t.NumBits() > 15 * TgfPoint::kDegree) {
        SetBase(false);
        return false;
    }
    x.FromInteger(t);
    if (!x.IsZero() || ybit == 1)
        return CalcY(ybit);
    y.Clear();
    return true;
}

void TecPoint::XToInteger(TvlPoint& v) const
{
    x.ToInteger(v);
}

} // namespace lw
