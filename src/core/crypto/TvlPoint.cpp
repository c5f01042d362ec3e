/*
 * Implements the multi-precision arithmetic of TvlPoint on base-65536 digits, least significant
 * first, with slot 0 as the length. Add, Subtract and the shifts keep numbers in normal form and
 * throw EVlOverflow past 19 digits. Remainder builds on Greater, ShiftLeft, ShiftRight and
 * Subtract, and MulMod builds on Add, ShiftLeft and Remainder. SetOrder loads the curve's fixed
 * order through SetDigits, and SetRandom writes random digits into the slots directly.
 */
#include "core/crypto/TvlPoint.h"

#include "core/base/SecureRandom.h"

namespace lw {

namespace {

constexpr uint32_t kBase = 65536;
constexpr uint32_t kDigitMask = 0xFFFF;

// The order n of the base point, digit 1 first.
constexpr uint16_t kCurveOrder[16] = { 0xCD31, 0x42BB, 0x2584, 0x5E0D, 0x2D8B, 0x4BF7, 0x840E, 0x0547, 0xBEC3, 0xED9B,
    0x691C, 0x2314, 0x81B8, 0xD850, 0x026D, 0x0001 };

} // namespace

void TvlPoint::Clear()
{
    slot_.fill(0);
}

void TvlPoint::Copy(const TvlPoint& v)
{
    const uint32_t length = v.slot_[0];
    // Only slots 0..L are copied; the slots above keep whatever this held.
    for (uint32_t i = 0; i <= length; ++i)
        slot_[i] = v.slot_[i];
}

void TvlPoint::SetSmall(uint32_t x)
{
    slot_[0] = 1;
    slot_[1] = x & kDigitMask;
}

void TvlPoint::SetDigits(const uint16_t* digits, int count)
{
    if (count < 0 || count > kMaxDigits)
        throw EVlOverflow();
    slot_[0] = uint32_t(count);
    for (int i = 0; i < count; ++i)
        slot_[i + 1] = digits[i];
}

void TvlPoint::Add(const TvlPoint& v)
{
    const uint32_t vLength = v.slot_[0];
    // A longer v first widens this with zero digits, so the digit loop below reads no stale slots.
    if (vLength > slot_[0]) {
        for (uint32_t i = slot_[0] + 1; i <= vLength; ++i)
            slot_[i] = 0;
        slot_[0] = vLength;
    }
    uint32_t carry = 0;
    for (uint32_t i = 1; i <= vLength; ++i) {
        const uint32_t s = slot_[i] + v.slot_[i] + carry;
        slot_[i] = s & kDigitMask;
        carry = s >> 16;
    }
    // The carry then ripples through the digits above v's length and adds a digit when it passes
    // the top: 0xFFFF + 1 gives digit 1 = 0, then digit 2 = 1 and L = 2.
    for (uint32_t i = vLength + 1; carry != 0; ++i) {
        if (i > slot_[0]) {
            if (i > uint32_t(kMaxDigits))
                throw EVlOverflow();
            slot_[i] = 0;
            slot_[0] = i;
        }
        const uint32_t s = slot_[i] + 1;
        slot_[i] = s & kDigitMask;
        carry = s >> 16;
    }
}

void TvlPoint::Subtract(const TvlPoint& v)
{
    const uint32_t vLength = v.slot_[0];
    uint32_t borrow = 0;
    for (uint32_t i = 1; i <= vLength; ++i) {
        const uint32_t s = slot_[i] + kBase - v.slot_[i] - borrow;
        if (s >= kBase) {
            slot_[i] = s - kBase;
            borrow = 0;
        } else {
            slot_[i] = s;
            borrow = 1;
        }
    }
    if (borrow != 0) {
        for (uint32_t i = vLength + 1;; ++i) {
            if (i > uint32_t(kMaxDigits))
                throw EVlOverflow(); // the subtrahend was the larger number
            if (slot_[i] != 0) {
                --slot_[i];
                break;
            }
            slot_[i] = kDigitMask;
        }
    }
    // A subtraction may clear the top digits, so L is lowered until the top digit is non-zero
    // again.
    while (slot_[0] > 0 && slot_[slot_[0]] == 0)
        --slot_[0];
}

bool TvlPoint::Greater(const TvlPoint& v) const
{
    if (slot_[0] != v.slot_[0])
        return slot_[0] > v.slot_[0];
    for (uint32_t i = slot_[0]; i >= 1; --i) {
        if (slot_[i] != v.slot_[i])
            return slot_[i] > v.slot_[i];
    }
    return false;
}

bool TvlPoint::Equal(const TvlPoint& v) const
{
    if (slot_[0] != v.slot_[0])
        return false;
    for (uint32_t i = 1; i <= slot_[0]; ++i) {
        if (slot_[i] != v.slot_[i])
            return false;
    }
    return true;
}

void TvlPoint::ShiftLeft(int n)
{
    uint32_t length = slot_[0];
    if (length == 0 || n <= 0)
        return;
    // The length grows only when the n bits shifted out of the top digit are not all zero.
    if ((slot_[length] >> (16 - n)) != 0) {
        if (length >= uint32_t(kMaxDigits))
            throw EVlOverflow(); // the top bits would be lost
        ++length;
        slot_[length] = 0;
        slot_[0] = length;
    }
    for (uint32_t i = length; i >= 2; --i)
        slot_[i] = ((slot_[i] << n) | (slot_[i - 1] >> (16 - n))) & kDigitMask;
    slot_[1] = (slot_[1] << n) & kDigitMask;
}

void TvlPoint::ShiftRight(int n)
{
    const uint32_t length = slot_[0];
    if (length == 0 || n <= 0)
        return;
    for (uint32_t i = 1; i < length; ++i)
        slot_[i] = ((slot_[i + 1] << (16 - n)) & kDigitMask) | (slot_[i] >> n);
    slot_[length] >>= n;
    while (slot_[0] > 0 && slot_[slot_[0]] == 0)
        --slot_[0];
}

void TvlPoint::MultiplySmall(const TvlPoint& v, uint32_t a)
{
    if (a == 0) {
        Clear();
        return;
    }
    if (a == 1) {
        Copy(v);
        return;
    }
    // Formed aside so that a product too long to hold leaves this unchanged.
    const uint32_t vLength = v.slot_[0];
    std::array<uint32_t, kMaxDigits + 1> product;
    uint32_t carry = 0;
    for (uint32_t i = 1; i <= vLength; ++i) {
        // With a and each digit at most 0xFFFF, s is at most 0xFFFF0000 and fits in 32 bits.
        const uint32_t s = v.slot_[i] * a + carry;
        product[i] = s & kDigitMask;
        carry = s >> 16;
    }
    if (carry != 0 && vLength >= uint32_t(kMaxDigits))
        throw EVlOverflow();
    for (uint32_t i = 1; i <= vLength; ++i)
        slot_[i] = product[i];
    if (carry != 0) {
        slot_[0] = vLength + 1;
        slot_[vLength + 1] = carry & kDigitMask;
    } else {
        slot_[0] = vLength;
    }
}

void TvlPoint::Remainder(const TvlPoint& m)
{
    if (m.slot_[0] == 0)
        throw std::domain_error("remainder by zero");
    TvlPoint t;
    t.Copy(m);
    int shift = 0;
    // t doubles until it is at least this; this = 10 with m = 3 gives t = 12 and shift = 2. The
    // loop below then subtracts 6 (this = 4) and 3 (this = 1), and stops with t = 3 above this.
    while (Greater(t)) {
        t.ShiftLeft(1);
        ++shift;
    }
    // Each round either halves t or leaves this below t; more rounds than that means the
    // digits were not in a form the rules can settle (only malformed inputs get here).
    for (int rounds = 4 * (shift + 2);; --rounds) {
        if (rounds == 0)
            throw EVlOverflow();
        if (t.Greater(*this)) {
            if (shift == 0)
                break;
            t.ShiftRight(1);
            --shift;
        } else {
            Subtract(t);
        }
    }
}

void TvlPoint::MulMod(const TvlPoint& v, const TvlPoint& w, const TvlPoint& m)
{
    Clear();
    TvlPoint t;
    t.Copy(w);
    const uint32_t vLength = v.slot_[0];
    // Bits of v are taken from the lowest up while t holds w times 2^k, and both this and t are
    // reduced mod m after each step so neither keeps growing.
    for (uint32_t i = 1; i <= vLength; ++i) {
        for (int j = 0; j < 16; ++j) {
            if ((v.slot_[i] >> j) & 1) {
                Add(t);
                Remainder(m);
            }
            t.ShiftLeft(1);
            t.Remainder(m);
        }
    }
}

int TvlPoint::NumBits() const
{
    const uint32_t length = slot_[0];
    if (length == 0)
        return 0;
    const uint32_t top = slot_[length];
    // The count starts at 16 bits a digit and drops one for each leading zero bit of the top
    // digit: L = 2 with a top digit of 1 gives 17.
    int bits = int(16 * length);
    for (uint32_t mask = 0x8000; mask != 0; mask >>= 1) {
        if (top & mask)
            return bits;
        --bits;
    }
    return 0;
}

int TvlPoint::TakeBit(int i) const
{
    if (i < 0 || i >= int(16 * slot_[0]))
        return 0;
    // Bit i lies in digit i / 16 + 1 at position i mod 16, so i = 17 reads bit 1 of slot 2.
    return int((slot_[(i >> 4) + 1] >> (i & 15)) & 1);
}

void TvlPoint::SetOrder(bool flag)
{
    Clear();
    if (flag)
        SetDigits(kCurveOrder, 16);
}

void TvlPoint::SetRandom()
{
    Clear();
    uint16_t digits[17];
    SecureRandomBytes(digits, sizeof digits);
    for (int i = 0; i < 17; ++i)
        slot_[i + 1] = digits[i];
    // Clear zeroed slots 18 and 19, so the scan from the top passes them and any zero random
    // digits to reach normal form.
    uint32_t length = kMaxDigits;
    while (length > 0 && slot_[length] == 0)
        --length;
    slot_[0] = length;
}

} // namespace lw
