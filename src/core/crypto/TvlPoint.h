#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

namespace lw {

// A number grew past the 19 digits a TvlPoint holds. No value of the curve's key operations
// comes near; only malformed inputs reach it, and the component turns it into its failure.
class EVlOverflow : public std::overflow_error {
public:
    EVlOverflow()
        : std::overflow_error("multi-precision integer overflow")
    {
    }
};

// A non-negative integer of up to 19 digits of 16 bits (304 bits). Slot 0 holds the number of
// digits in use (L), slots 1..19 the digits, least significant first. Slots above L are stale.
// Normal form is L = 0 or digit L non-zero; numbers read from text may carry leading zero
// digits, and the operations then behave exactly as the digit rules below say (Greater
// compares lengths first, NumBits of a zero top digit is 0).
class TvlPoint {
public:
    static constexpr int kMaxDigits = 19;

    TvlPoint() = default;
    ~TvlPoint() { Clear(); }
    TvlPoint(const TvlPoint&) = default;
    TvlPoint& operator=(const TvlPoint&) = default;

    void Clear();
    void Copy(const TvlPoint& v);
    void SetSmall(uint32_t x);
    // Slot i as stored: 0 gives the length L.
    uint32_t Digit(int i) const { return slot_[i]; }
    int Length() const { return int(slot_[0]); }

    void Add(const TvlPoint& v);
    // Requires this >= v.
    void Subtract(const TvlPoint& v);
    bool Greater(const TvlPoint& v) const;
    bool Equal(const TvlPoint& v) const;
    // 1 <= n <= 16.
    void ShiftLeft(int n);
    void ShiftRight(int n);
    // this := v * a, 0 <= a <= 0xFFFF; v may be this object.
    void MultiplySmall(const TvlPoint& v, uint32_t a);
    // this := this mod m, m > 0.
    void Remainder(const TvlPoint& m);
    // this := (v * w) mod m; this must be distinct from v, w and m.
    void MulMod(const TvlPoint& v, const TvlPoint& w, const TvlPoint& m);
    int NumBits() const;
    int TakeBit(int i) const;
    // true: the order n of the base point; false: zero.
    void SetOrder(bool flag);
    // Seventeen digits from the operating system's secure generator.
    void SetRandom();

    // Sets the length and the digits (least significant first) exactly as given, leading zero
    // digits included; for readers of number texts and for tests.
    void SetDigits(const uint16_t* digits, int count);

private:
    std::array<uint32_t, kMaxDigits + 1> slot_ {};
};

} // namespace lw
