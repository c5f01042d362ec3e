#pragma once

#include <string>
#include <string_view>

namespace lw {

class TvlPoint;

// Hex form: each 16-bit digit as four upper-case hexadecimal characters, most significant
// digit first; zero is the empty text. Every digit in use is written, leading zero digits
// included.
std::string VlToHex(const TvlPoint& v);

// v := the number in a hex text: floor(length / 4) digits, the first four characters the
// top digit; characters after the last whole digit are ignored and the result is not
// normalised. A text that is not well formed (a character other than '0'-'9' and 'A'-'F',
// or more than 76 characters, the capacity of a TvlPoint) gives false and leaves v zero.
bool HexToVl(std::string_view text, TvlPoint& v);

// Base64 form of a hex text of even length, read in pairs of characters.
std::string HexToBase64(std::string_view text);
// Hex text of a Base64 form. A number whose last group held two bytes comes back with "00"
// appended, which HexToVl ignores.
std::string Base64ToHex(std::string_view text);
// v := the number in a Base64 text: Base64ToHex, then HexToVl without the characters it
// ignores, so that a 19-digit number reads back although its hex text has 78 characters.
bool Base64ToVl(std::string_view text, TvlPoint& v);

} // namespace lw
