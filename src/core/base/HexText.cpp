/*
 * Converts bytes to upper-case hexadecimal text and back, reading either letter case through a
 * 256-entry lookup table in which -1 marks a character that is not a digit.
 */
#include "core/base/HexText.h"

#include <array>

namespace lw {
namespace {

// Every byte value starts at -1, so any character outside 0-9, A-F and a-f fails the sign test in
// HexToBytes.
constexpr std::array<int8_t, 256> MakeDigitTable()
{
    std::array<int8_t, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] = static_cast<int8_t>(c - 'a' + 10);
    return t;
}

constexpr auto kDigitValue = MakeDigitTable();
constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

std::string BytesToHex(std::string_view bytes)
{
    std::string out(bytes.size() * 2, '\0');
    char* p = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 15];
    }
    return out;
}

std::optional<std::string> HexToBytes(std::string_view text)
{
    std::string out;
    // Odd lengths round up: "ABC" gives two bytes, AB and then 0C, so o never runs past the end.
    out.resize((text.size() + 1) / 2);
    size_t o = 0;
    size_t i = 0;
    for (; i + 1 < text.size(); i += 2) {
        const int hi = kDigitValue[static_cast<unsigned char>(text[i])];
        const int lo = kDigitValue[static_cast<unsigned char>(text[i + 1])];
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[o++] = static_cast<char>((hi << 4) | lo);
    }
    // A lone last digit becomes a byte of its own value, not a high nibble.
    if (i < text.size()) {
        const int v = kDigitValue[static_cast<unsigned char>(text[i])];
        if (v < 0)
            return std::nullopt;
        out[o++] = static_cast<char>(v);
    }
    return out;
}

}  // namespace lw
