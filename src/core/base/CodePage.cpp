#include "core/base/CodePage.h"

#include <array>
#include <cstdint>
#include <optional>

namespace lw {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the C1 control of the
// same value, so every byte has a character and back.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t ByteToChar(uint8_t b)
{
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char32_t(b);
}

int CharToByte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at i; returns its length, or 0 when it is not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& c)
{
    const auto b0 = static_cast<uint8_t>(s[i]);
    size_t n;
    char32_t min;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        n = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

// Windows-1252 bytes, or nothing when a character has no byte there or the text is not UTF-8.
std::optional<std::string> Windows1252Bytes(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        const size_t n = DecodeUtf8(utf8, i, c);
        const int b = n == 0 ? -1 : CharToByte(c);
        if (b < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(b));
        i += n;
    }
    return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        char32_t c;
        const size_t n = DecodeUtf8(bytes, i, c);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string KeyTextToCodePage(std::string_view utf8)
{
    // Only the Windows-1252 rule; no mark, so a key is the bytes it has always been.
    auto bytes = Windows1252Bytes(utf8);
    return bytes ? std::move(*bytes) : std::string(utf8);
}

std::string ToCodePage(std::string_view utf8)
{
    if (auto bytes = Windows1252Bytes(utf8)) {
        const std::string_view b = *bytes;
        if (!b.starts_with(kUtf8Mark) || !IsValidUtf8(b.substr(kUtf8Mark.size())))
            return std::move(*bytes);
    } else if (!IsValidUtf8(utf8)) {
        return std::string(utf8);
    }
    std::string out;
    out.reserve(kUtf8Mark.size() + utf8.size());
    out += kUtf8Mark;
    out += utf8;
    return out;
}

std::string FromCodePage(std::string_view bytes)
{
    if (bytes.starts_with(kUtf8Mark) && IsValidUtf8(bytes.substr(kUtf8Mark.size())))
        return std::string(bytes.substr(kUtf8Mark.size()));
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char b : bytes)
        AppendUtf8(out, ByteToChar(static_cast<uint8_t>(b)));
    return out;
}

size_t CountCharacters(std::string_view utf8)
{
    size_t count = 0;
    for (const char b : utf8)
        count += (static_cast<uint8_t>(b) & 0xC0) != 0x80;
    return count;
}

}  // namespace lw
