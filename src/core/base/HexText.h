#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lw {

// Every byte as two upper-case hexadecimal digits, high digit first, no separators.
std::string BytesToHex(std::string_view bytes);

// Reads hexadecimal text back in pairs from the start, digits of either letter case; an odd
// last digit is read alone. Returns nothing when a pair is not hexadecimal.
std::optional<std::string> HexToBytes(std::string_view text);

}  // namespace lw
