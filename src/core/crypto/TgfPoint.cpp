/*
 * Holds elements of the 255-bit field as polynomials in t over the 15-bit field, modulo t^17 + t^3
 * + 1. Slot 0 counts the coefficients in use and slot i holds the coefficient of t^(i-1). Elements
 * are kept in normal form, with a non-zero top coefficient, so Equal can compare lengths first.
 * Products go through SmallField's log tables and are folded by Reduce. Inversion uses extended
 * Euclid, and square roots and quadratic solutions use repeated squaring.
 */
#include "core/crypto/TgfPoint.h"

#include "core/crypto/SmallField.h"
#include "core/crypto/TvlPoint.h"

#include <algorithm>
#include <stdexcept>

namespace lw {

namespace {

constexpr uint16_t kBaseX[17] = { 0x38CC, 0x052F, 0x2510, 0x45AA, 0x1B89, 0x4468, 0x4882, 0x0D67, 0x4FEB, 0x55CE,
    0x0025, 0x4CB7, 0x0CC2, 0x59DC, 0x289E, 0x65E3, 0x56FD };
constexpr uint16_t kBaseY[17] = { 0x31A7, 0x65F2, 0x18C4, 0x3412, 0x7388, 0x54C1, 0x539B, 0x4A02, 0x4D07, 0x12D6,
    0x7911, 0x3B5E, 0x4F0E, 0x216F, 0x2BF2, 0x1974, 0x20DA };

} // namespace

TgfPoint::TgfPoint(std::initializer_list<uint16_t> coefficients)
{
    int i = 0;
    // The list gives the lowest coefficient first, and each value is cut to 15 bits.
    for (uint16_t c : coefficients)
        slot_[++i] = c & gf15::kFieldMask;
    slot_[0] = uint16_t(i);
    Normalize();
}

void TgfPoint::Clear()
{
    slot_.fill(0);
}

void TgfPoint::Normalize()
{
    while (slot_[0] > 0 && slot_[slot_[0]] == 0)
        --slot_[0];
}

bool TgfPoint::Equal(const TgfPoint& a) const
{
    if (slot_[0] != a.slot_[0])
        return false;
    return std::equal(slot_.begin() + 1, slot_.begin() + 1 + slot_[0], a.slot_.begin() + 1);
}

void TgfPoint::SetSmall(uint32_t c)
{
    // Sets the length to 1 even for c = 0, so the element is out of normal form until Normalize
    // runs.
    slot_[0] = 1;
    slot_[1] = uint16_t(c & gf15::kFieldMask);
}

void TgfPoint::Add(const TgfPoint& a, const TgfPoint& b)
{
    const int ka = a.slot_[0];
    const int kb = b.slot_[0];
    if (ka != kb) {
        const TgfPoint& longer = ka > kb ? a : b;
        const TgfPoint& shorter = ka > kb ? b : a;
        const int common = shorter.slot_[0];
        const int k = longer.slot_[0];
        for (int i = 1; i <= common; ++i)
            slot_[i] = uint16_t(a.slot_[i] ^ b.slot_[i]);
        for (int i = common + 1; i <= k; ++i)
            slot_[i] = longer.slot_[i];
        slot_[0] = uint16_t(k);
    } else {
        // Equal top coefficients cancel: a = {1, 2, 3} plus b = {5, 2, 3} skips slots 3 and 2 and
        // leaves {4}, length 1. Each slot is read before it is written, so this may be a or b.
        int k = ka;
        while (k > 0 && a.slot_[k] == b.slot_[k])
            --k;
        for (int i = 1; i <= k; ++i)
            slot_[i] = uint16_t(a.slot_[i] ^ b.slot_[i]);
        slot_[0] = uint16_t(k);
    }
}

void TgfPoint::Multiply(const TgfPoint& a, const TgfPoint& b)
{
    const int ka = a.slot_[0];
    const int kb = b.slot_[0];
    if (ka == 0 || kb == 0) {
        Clear();
        return;
    }
    const gf15::Tables& tables = gf15::GetTables();
    // Logs of b once; the zero mark stands for a skipped coefficient.
    uint32_t logB[kDegree + 1];
    for (int j = 1; j <= kb; ++j)
        logB[j] = tables.log[b.slot_[j]];
    // Coefficient a_i times b_j belongs to t^(i+j-2), slot i + j - 1. The separate array lets this
    // alias a or b.
    uint16_t product[kSlots] = {};
    for (int i = 1; i <= ka; ++i) {
        if (a.slot_[i] == 0)
            continue;
        const uint32_t logA = tables.log[a.slot_[i]];
        for (int j = 1; j <= kb; ++j) {
            if (logB[j] != gf15::kOrder)
                product[i + j - 1] ^= tables.exp[logA + logB[j]];
        }
    }
    std::copy(product + 1, product + kSlots, slot_.begin() + 1);
    // The top coefficients of a and b are non-zero and the small field has no zero divisors, so
    // this length is exact before reduction.
    slot_[0] = uint16_t(ka + kb - 1);
    Reduce();
}

void TgfPoint::Square(const TgfPoint& a)
{
    const int ka = a.slot_[0];
    if (ka == 0) {
        Clear();
        return;
    }
    // From the top down, so that this may be a.
    for (int i = ka; i >= 1; --i) {
        const uint32_t c = gf15::Square(a.slot_[i]);
        // Squaring is linear in characteristic 2: coefficient c of t^(i-1) becomes c^2 at
        // t^(2i-2), with zeros between.
        slot_[2 * i] = 0;
        slot_[2 * i - 1] = uint16_t(c);
    }
    slot_[0] = uint16_t(2 * ka - 1);
    Reduce();
}

void TgfPoint::Reduce()
{
    int k = slot_[0];
    // t^(i-1) = t^(i-18) * (t^3 + 1)
    for (int i = k; i > kDegree; --i) {
        const uint16_t c = slot_[i];
        // Folding t^(i-1) adds into t^(i-18) and t^(i-15). Going top down, a fold into slot i - 14
        // above kDegree is folded again later; for example, slot 33 feeds slot 19.
        slot_[i - 17] ^= c;
        slot_[i - 14] ^= c;
        slot_[i] = 0;
    }
    if (k > kDegree) {
        k = kDegree;
        while (k > 0 && slot_[k] == 0)
            --k;
        slot_[0] = uint16_t(k);
    }
}

void TgfPoint::DivideSmall(uint32_t c)
{
    const gf15::Tables& tables = gf15::GetTables();
    const uint32_t logC = tables.log[c & gf15::kFieldMask];
    // Dividing by a non-zero c keeps every non-zero coefficient non-zero, so the length stays
    // valid.
    for (int i = 1; i <= slot_[0]; ++i) {
        if (slot_[i] != 0)
            slot_[i] = tables.exp[tables.log[slot_[i]] + gf15::kOrder - logC];
    }
}

void TgfPoint::AddMultiple(uint32_t alpha, int j, const TgfPoint& b)
{
    const int kb = b.slot_[0];
    // Pads with zero slots up to the top of alpha * t^j * b, which may lie above this element's
    // current length.
    while (slot_[0] < j + kb) {
        ++slot_[0];
        slot_[slot_[0]] = 0;
    }
    if (alpha != 0) {
        const gf15::Tables& tables = gf15::GetTables();
        const uint32_t logAlpha = tables.log[alpha];
        for (int i = kb; i >= 1; --i) {
            if (b.slot_[i] != 0)
                slot_[i + j] ^= tables.exp[logAlpha + tables.log[b.slot_[i]]];
        }
    }
    Normalize();
}

int TgfPoint::Invert(const TgfPoint& a)
{
    // A zero input returns 1 and leaves this unchanged; 0 means success.
    if (a.slot_[0] == 0)
        return 1;
    // Extended Euclid over GF(2^15)[t], keeping b * a = f and c * a = g modulo P.
    TgfPoint& b = *this;
    TgfPoint aCopy = a; // this may be a
    b.Clear();
    b.SetSmall(1);
    TgfPoint c, f = aCopy, g;
    // g is the modulus t^17 + t^3 + 1: slot 18 holds t^17, slot 4 holds t^3 and slot 1 holds 1.
    g.slot_[0] = 18;
    g.slot_[1] = g.slot_[4] = g.slot_[18] = 1;
    bool fActive = true;
    // Each round lowers the degree of f or g; a guard against elements not in normal form.
    for (int rounds = 0;; ++rounds) {
        if (rounds > 4 * kSlots * kSlots)
            throw std::logic_error("field inversion did not settle");
        // fActive marks which remainder was just reduced. Once that remainder is a constant, its
        // cofactor times a equals the constant, so dividing the cofactor by it gives the inverse.
        if (fActive && f.slot_[0] == 1) {
            b.DivideSmall(f.slot_[1]);
            return 0;
        }
        if (!fActive && g.slot_[0] == 1) {
            c.DivideSmall(g.slot_[1]);
            b.Copy(c);
            return 0;
        }
        const int kf = f.slot_[0];
        const int kg = g.slot_[0];
        if (kf < kg) {
            fActive = false;
            // alpha cancels the top coefficient of g against f shifted by kg - kf, and c takes the
            // same step to keep c * a = g.
            const uint32_t alpha = gf15::Divide(g.slot_[kg], f.slot_[kf]);
            g.AddMultiple(alpha, kg - kf, f);
            c.AddMultiple(alpha, kg - kf, b);
        } else {
            fActive = true;
            const uint32_t alpha = gf15::Divide(f.slot_[kf], g.slot_[kg]);
            f.AddMultiple(alpha, kf - kg, g);
            b.AddMultiple(alpha, kf - kg, c);
        }
    }
}

void TgfPoint::SqrtSmall(uint32_t c)
{
    Clear();
    SetSmall(c);
    Normalize();
    // Squaring 254 times computes c^(2^254), the square root in a field of 2^255 elements.
    for (int round = 0; round < 127; ++round) {
        Square(*this);
        Square(*this);
    }
}

int TgfPoint::QuadSolve(const TgfPoint& beta)
{
    if (beta.Trace() == 1)
        return 1;
    const TgfPoint b = beta;
    Copy(b);
    // After 127 rounds this is beta + beta^4 + ... + beta^(4^127), the half-trace, which solves
    // z^2 + z = beta when the trace is 0.
    for (int round = 0; round < 127; ++round) {
        Square(*this);
        Square(*this);
        Add(*this, b);
    }
    return 0;
}

void TgfPoint::FlipYBit()
{
    if (slot_[0] == 0)
        slot_[0] = 1;
    slot_[1] ^= 1;
    Normalize();
}

void TgfPoint::SetBaseCoordinate(bool flag)
{
    const uint16_t* source = flag ? kBaseX : kBaseY;
    slot_[0] = kDegree;
    std::copy(source, source + kDegree, slot_.begin() + 1);
}

void TgfPoint::ToInteger(TvlPoint& v) const
{
    TvlPoint coefficient;
    // Horner's rule from the top: slots {3, 5} give 5 * 2^15 + 3 = 163843.
    for (int i = slot_[0]; i >= 1; --i) {
        v.ShiftLeft(15);
        coefficient.SetSmall(slot_[i]);
        v.Add(coefficient);
    }
}

void TgfPoint::FromInteger(const TvlPoint& v)
{
    TvlPoint t;
    t.Copy(v);
    Clear();
    int i = 0;
    while (t.Length() != 0) {
        if (i + 1 >= kSlots)
            break; // more than 36 groups cannot come from 19 digits
        slot_[i + 1] = uint16_t(t.Digit(1) & gf15::kFieldMask);
        t.ShiftRight(15);
        ++i;
    }
    slot_[0] = uint16_t(i);
}

} // namespace lw
