#pragma once

#include "core/crypto/TgfPoint.h"

namespace lw {

class TvlPoint;

// A point on y^2 + x*y = x^3 + b over GF(2^255), b = 161. The point at infinity O is
// x = 0, y = 0; the one point with x = 0 on the curve, (0, sqrt(b)), has order 2.
class TecPoint {
public:
    static constexpr uint32_t CurveB = 161;

    TgfPoint x;
    TgfPoint y;

    // true: the base point G; false: O.
    void SetBase(bool flag);
    bool Equal(const TecPoint& q) const { return x.Equal(q.x) && y.Equal(q.y); }
    bool IsInfinity() const { return x.IsZero() && y.IsZero(); }
    // Whether the coordinates satisfy the curve equation (O counts as on the curve).
    bool OnCurve() const;

    void Add(const TecPoint& q);
    void Subtract(const TecPoint& q);
    void Double();
    // this := k * this, for any k >= 0.
    void Multiply(const TvlPoint& k);

    // 0 when x = 0, else the y-bit of y / x.
    int YBit() const;
    // Sets y from x and the wanted y-bit; false (y unchanged) when no point has this x.
    bool CalcY(int ybit);
    // v := 2 * x + YBit for x not zero, 1 for (0, sqrt(b)), 0 for O; v must be zero on entry.
    void Pack(TvlPoint& v) const;
    // this := the point whose packed form is v. A value whose x has no point on the curve
    // leaves x set and y as it was, and gives false; so does a value too large to hold a
    // field element (then this is O). Values made by Pack always give true.
    bool Unpack(const TvlPoint& v);
    // v := x as an integer; v must be zero on entry.
    void XToInteger(TvlPoint& v) const;
};

} // namespace lw
