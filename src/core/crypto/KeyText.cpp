/*
 * Converts TvlPoint numbers to and from text. Hex text is built and parsed four characters per
 * 16-bit digit, and the Base64 forms pass through hex, each byte being a pair of hex characters
 * for TBase64. Base64ToVl trims the hex to whole digits before parsing.
 */
#include "core/crypto/KeyText.h"

#include "core/crypto/TBase64.h"
#include "core/crypto/TvlPoint.h"

namespace lw {

namespace {

// Four characters per digit, so a full TvlPoint takes 4 * kMaxDigits characters, the 76 the header
// names.
constexpr size_t kMaxHexLength = 4 * TvlPoint::kMaxDigits;

// The value of an upper-case hexadecimal digit, or -1.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string VlToHex(const TvlPoint& v)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(4 * size_t(v.Length()));
    // Digits are numbered from 1 at the low end, so counting down writes the top digit first, each
    // as exactly four characters: 0xA3 gives "00A3".
    for (int i = v.Length(); i >= 1; --i) {
        const uint32_t d = v.Digit(i);
        for (int shift = 12; shift >= 0; shift -= 4)
            text += kDigits[(d >> shift) & 15];
    }
    return text;
}

bool HexToVl(std::string_view text, TvlPoint& v)
{
    v.Clear();
    if (text.size() > kMaxHexLength)
        return false;
    for (char c : text) {
        if (HexValue(c) < 0)
            return false;
    }
    // Trailing characters short of a whole digit are dropped. Digit i is read counting from the
    // end of the text: "00010002" gives digit 1 = 2 and digit 2 = 1.
    const int length = int(text.size() / 4);
    uint16_t digits[TvlPoint::kMaxDigits] = {};
    for (int i = 1; i <= length; ++i) {
        const size_t start = 4 * size_t(length - i);
        uint32_t d = 0;
        for (size_t k = 0; k < 4; ++k)
            d = (d << 4) | uint32_t(HexValue(text[start + k]));
        digits[i - 1] = uint16_t(d);
    }
    v.SetDigits(digits, length);
    return true;
}

std::string HexToBase64(std::string_view text)
{
    // Only our own hex texts come here; anything else reads as digit 0.
    auto nibble = [](char c) { return uint8_t(HexValue(c) < 0 ? 0 : HexValue(c)); };
    TBase64 coder;
    coder.Reset();
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        coder.EncodeByte(uint8_t(nibble(text[i]) << 4 | nibble(text[i + 1])));
    return coder.EncodedText();
}

std::string Base64ToHex(std::string_view text)
{
    TBase64 coder;
    coder.Reset();
    for (char c : text)
        coder.DecodeChar(c);
    return coder.DecodedText();
}

bool Base64ToVl(std::string_view text, TvlPoint& v)
{
    std::string hex = Base64ToHex(text);
    hex.resize(hex.size() / 4 * 4);
    return HexToVl(hex, v);
}

} // namespace lw
