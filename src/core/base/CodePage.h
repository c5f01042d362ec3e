#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lw {

// The stored formats hold 8-bit text. A user's text (UTF-8) is written as Windows-1252 when
// every character has a byte there, otherwise as UTF-8, so no character is ever lost.
std::string ToCodePage(std::string_view utf8);

// Passwords, pass phrases and key-pair fields: the Windows-1252 bytes whenever every
// character has one, even when those bytes also read as UTF-8 ("ß£" is DF A3); only a text
// that Windows-1252 cannot write falls back to UTF-8. These bytes are keys, so they must be
// those that the same characters have always given.
std::string KeyTextToCodePage(std::string_view utf8);

// Bytes that are valid UTF-8 and hold a multi-byte sequence are UTF-8; anything else is
// Windows-1252. Returns UTF-8.
std::string FromCodePage(std::string_view bytes);

// Characters as the user typed them: Unicode code points of a UTF-8 text.
size_t CountCharacters(std::string_view utf8);

// True when the bytes are valid UTF-8 (any text, with or without multi-byte sequences).
bool IsValidUtf8(std::string_view bytes);

}  // namespace lw
