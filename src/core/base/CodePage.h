#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lw {

// The mark in front of a stored text that Windows-1252 cannot write.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The stored formats hold 8-bit text. A user's text (UTF-8) whose characters all have a
// Windows-1252 byte is stored as those bytes, the bytes every reader of the format expects;
// any other text as kUtf8Mark and its UTF-8, so no character is lost. The
// one text that would read back otherwise, Windows-1252 bytes that themselves begin with the
// mark and go on as UTF-8 ("ï»¿" typed first), is stored marked too. Bytes that are not
// UTF-8 are kept as they are.
std::string ToCodePage(std::string_view utf8);

// Passwords: the Windows-1252 bytes whenever every character has one, even when those bytes
// also read as UTF-8 ("ß£" is DF A3); only a password that Windows-1252 cannot write falls
// back to its UTF-8, without a mark. These bytes are keys, so they must be those that the
// same characters have always given.
std::string KeyTextToCodePage(std::string_view utf8);

// Stored bytes that begin with kUtf8Mark and go on as valid UTF-8 are that UTF-8; all others
// (a broken sequence behind the mark included) are Windows-1252. Returns UTF-8.
std::string FromCodePage(std::string_view bytes);

// Characters as the user typed them: Unicode code points of a UTF-8 text.
size_t CountCharacters(std::string_view utf8);

// True when the bytes are valid UTF-8 (any text, with or without multi-byte sequences).
bool IsValidUtf8(std::string_view bytes);

}  // namespace lw
