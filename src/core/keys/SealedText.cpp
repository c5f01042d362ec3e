/*
 * Seals a text as the hex form of a compressed, encrypted container holding the single entry
 * "MEMO1", and reads such content back. Unseal is the shared reader: it hex-decodes, loads the
 * container with the seal password under a bound on expanded size, and turns any exception into
 * nothing. UnsealText cuts at the first NUL and gives empty text on failure, while
 * UnsealTextExactly refuses any text holding a NUL. SplitLines and JoinLines convert between CRLF
 * text and line lists.
 */
#include "core/keys/SealedText.h"

#include <strings.h>

#include <algorithm>

#include "core/base/AtomicFile.h"
#include "core/base/Errors.h"
#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "core/container/THKStreams.h"

namespace lw {

namespace {

// The plain image around a text stored alone under "MEMO1": marker, count, name, size.
constexpr int64_t kSealedImageOverhead = 8 + 4 + 2 + 5 + 4;

// The entry "MEMO1" of a sealed content, whatever bytes it holds; nothing when it does not
// unseal.
std::optional<std::string> Unseal(std::string_view content)
{
    try {
        auto bytes = HexToBytes(content);
        if (!bytes || bytes->empty())
            return std::nullopt;
        THKStreams streams;
        streams.SetKey(kSealPassword);
        streams.SetMaxExpandedSize(kMaxSealedTextBytes);
        TMemoryStream image(std::move(*bytes));
        streams.LoadFromStream(image);
        const auto names = streams.Names();
        const auto isMemo
            = [](const std::string& n) { return n.size() == 5 && ::strncasecmp(n.data(), "MEMO1", 5) == 0; };
        if (std::none_of(names.begin(), names.end(), isMemo))
            return std::nullopt;
        TMemoryStream memo;
        streams.GetStream("MEMO1", memo);
        return memo.TakeBytes();
    } catch (...) {
        // Whatever does not read is no text.
        return std::nullopt;
    }
}

}  // namespace

std::string SealText(std::string_view text)
{
    // The plain image is the text plus this overhead, and it must stay within kMaxSealedTextBytes,
    // the bound Unseal sets for expansion, so any sealed text can also be unsealed.
    if (static_cast<int64_t>(text.size()) > kMaxSealedTextBytes - kSealedImageOverhead)
        throw ETooLargeToSeal();
    THKStreams streams;
    streams.SetCompressed(true);
    streams.SetEncrypted(true);
    streams.SetKey(kSealPassword);
    TMemoryStream source{std::string(text)};
    streams.AddStream("MEMO1", &source);
    TMemoryStream image;
    streams.SaveToStream(image);
    // Hex doubles the size, so the written content is 2 × image bytes and must fit the bound
    // UnsealFile reads with.
    if (2 * image.Size() > kMaxSealedFileBytes)
        throw ETooLargeToSeal();
    return BytesToHex(image.Bytes());
}

std::string UnsealText(std::string_view content)
{
    std::string text = Unseal(content).value_or(std::string());
    // "ab\0cd" gives "ab".
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

std::optional<std::string> UnsealTextExactly(std::string_view content)
{
    auto text = Unseal(content);
    if (text && text->find('\0') != std::string::npos)
        return std::nullopt;
    return text;
}

void SealTextToFile(const std::string& path, std::string_view text, std::optional<mode_t> mode)
{
    ReplaceFileContents(path, SealText(text), mode);
}

std::optional<std::string> UnsealFile(const std::string& path)
{
    std::string content;
    try {
        // An unreadable or oversized file gives nothing, but a readable file that does not unseal
        // gives an empty text.
        content = ReadWholeFile(path, kMaxSealedFileBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return UnsealText(content);
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Only CRLF separates lines; a trailing CRLF adds no empty line, so "a\r\nb\r\n" gives {"a",
    // "b"}, which JoinLines rebuilds exactly.
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string LineAt(const std::vector<std::string>& lines, size_t index)
{
    // Past the end gives an empty line.
    return index < lines.size() ? lines[index] : std::string();
}

}  // namespace lw
