#pragma once

#include "core/crypto/KeyText.h"
#include "core/crypto/TvlPoint.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lw::test {

// A number from its hex text (upper case, four characters per digit, no normalisation).
inline TvlPoint Vl(const std::string& hex)
{
    TvlPoint v;
    if (!HexToVl(hex, v))
        throw std::invalid_argument("bad hex in test: " + hex);
    return v;
}

// A number from digits, least significant first, kept exactly (leading zeros included).
inline TvlPoint VlDigits(std::vector<uint16_t> digits)
{
    TvlPoint v;
    v.SetDigits(digits.data(), int(digits.size()));
    return v;
}

// A random normal-form number of up to the given number of bits, from a seeded engine so
// that a failure can be repeated.
inline TvlPoint RandomVl(std::mt19937& engine, int bits)
{
    std::vector<uint16_t> digits;
    for (int left = bits; left > 0; left -= 16) {
        uint16_t d = uint16_t(engine());
        if (left < 16)
            d &= uint16_t((1u << left) - 1);
        digits.push_back(d);
    }
    while (!digits.empty() && digits.back() == 0)
        digits.pop_back();
    return VlDigits(digits);
}

} // namespace lw::test
