#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace lw {

// Key files are sealed text files: the text in a container under a fixed password, written
// as hexadecimal text.
inline constexpr char kSealPassword[] = "&qVeM #pZ@K?";

// The most a sealed text may take: an archive record is at most about 1 KB (a name and an
// e-mail address of 100 characters, a public key), so this holds thousands of records;
// more is a damaged or forged file.
inline constexpr int64_t kMaxSealedTextBytes = 16 << 20;
// The most a sealed file may take on disk: the sealed text, compressed, as hexadecimal text.
inline constexpr int64_t kMaxSealedFileBytes = 2 * (kMaxSealedTextBytes + kMaxSealedTextBytes / 8 + 4096);

// A text too large for a sealed file that the reader takes back.
class ETooLargeToSeal : public std::length_error {
public:
    ETooLargeToSeal() : std::length_error("too large for a key file") {}
};

// The file content that seals text. A text that the reader's bounds (kMaxSealedTextBytes
// once unsealed, kMaxSealedFileBytes on disk) would refuse raises ETooLargeToSeal instead:
// nothing is sealed that could not be read back.
std::string SealText(std::string_view text);
// The text of a sealed file content; the empty text when it does not unseal (never throws).
// The text ends before its first zero byte.
std::string UnsealText(std::string_view content);
// The whole text of a sealed file content; nothing when the content does not unseal (not
// hexadecimal, a container that fails its checks or lacks "MEMO1", a text beyond the bound)
// or when the text holds a zero byte, where reading would cut it short. A file that is to be
// changed is read this way: what cannot be read whole must not be written over.
std::optional<std::string> UnsealTextExactly(std::string_view content);

// Seals text into a file, replacing it in one step; ETooLargeToSeal leaves the file as it was.
void SealTextToFile(const std::string& path, std::string_view text, std::optional<mode_t> mode = std::nullopt);
// The unsealed text of a file; nothing when the file cannot be read.
std::optional<std::string> UnsealFile(const std::string& path);

// Lines end at CR LF; a break at the very end does not begin another line.
std::vector<std::string> SplitLines(std::string_view text);
// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);
// The line at index, or the empty line past the last one.
std::string LineAt(const std::vector<std::string>& lines, size_t index);

}  // namespace lw
