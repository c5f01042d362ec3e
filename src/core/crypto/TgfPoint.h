#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace lw {

class TvlPoint;

// An element of GF(2^255), a polynomial of degree below 17 over GF(2^15) reduced modulo
// P(t) = t^17 + t^3 + 1. Slot 0 holds the number K of coefficients in use, slot i the
// coefficient of t^(i-1). Products reach K = 33 before reduction; P itself is held with K = 18.
class TgfPoint {
public:
    static constexpr int kDegree = 17;
    static constexpr int kSlots = 37;

    TgfPoint() = default;
    TgfPoint(std::initializer_list<uint16_t> coefficients); // t^0 first, for tests
    ~TgfPoint() { Clear(); }
    TgfPoint(const TgfPoint&) = default;
    TgfPoint& operator=(const TgfPoint&) = default;

    void Clear();
    void Copy(const TgfPoint& a) { slot_ = a.slot_; }
    bool Equal(const TgfPoint& a) const;
    void SetSmall(uint32_t c);
    // Slot i as stored: 0 gives K.
    uint32_t Slot(int i) const { return slot_[i]; }
    int Length() const { return slot_[0]; }
    bool IsZero() const { return slot_[0] == 0; }

    // this := a + b; this may be a or b.
    void Add(const TgfPoint& a, const TgfPoint& b);
    // this := a * b mod P.
    void Multiply(const TgfPoint& a, const TgfPoint& b);
    // this := a^2 mod P; this may be a.
    void Square(const TgfPoint& a);
    void Reduce();
    // this := 1 / a and 0; for a = 0 the result is 1 and this is unchanged.
    int Invert(const TgfPoint& a);
    // Divides every coefficient by the non-zero small-field element c.
    void DivideSmall(uint32_t c);
    // this := this + alpha * t^j * b, without reduction.
    void AddMultiple(uint32_t alpha, int j, const TgfPoint& b);
    // this := the square root in GF(2^255) of the small-field element c.
    void SqrtSmall(uint32_t c);
    // The absolute trace, which for this basis is bit 0 of the constant coefficient.
    int Trace() const { return slot_[0] == 0 ? 0 : slot_[1] & 1; }
    // When Trace(beta) is 1: 1, this unchanged. Otherwise this := the half-trace of beta, a
    // solution of r^2 + r = beta, and 0.
    int QuadSolve(const TgfPoint& beta);
    int YBit() const { return Trace(); }
    // this := this + 1, the other root of r^2 + r = beta.
    void FlipYBit();
    // true: x of the base point; false: its y.
    void SetBaseCoordinate(bool flag);
    // v := the coefficients as successive 15-bit groups, t^0 lowest; v must be zero on entry.
    void ToInteger(TvlPoint& v) const;
    // this := the element whose coefficients are the 15-bit groups of v, lowest first.
    void FromInteger(const TvlPoint& v);

private:
    void Normalize();

    std::array<uint16_t, kSlots> slot_ {};
};

} // namespace lw
