#include "core/keys/SealedText.h"

#include "core/base/AtomicFile.h"
#include "core/base/Errors.h"
#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "core/container/THKStreams.h"

namespace lw {

std::string SealText(std::string_view text)
{
    THKStreams streams;
    streams.SetCompressed(true);
    streams.SetEncrypted(true);
    streams.SetKey(kSealPassword);
    TMemoryStream source{std::string(text)};
    streams.AddStream("MEMO1", &source);
    TMemoryStream image;
    streams.SaveToStream(image);
    return BytesToHex(image.Bytes());
}

std::string UnsealText(std::string_view content)
{
    try {
        auto bytes = HexToBytes(content);
        if (!bytes || bytes->empty())
            return {};
        THKStreams streams;
        streams.SetKey(kSealPassword);
        streams.SetMaxExpandedSize(kMaxSealedTextBytes);
        TMemoryStream image(std::move(*bytes));
        streams.LoadFromStream(image);
        TMemoryStream memo;
        streams.GetStream("MEMO1", memo);
        std::string text = memo.TakeBytes();
        const size_t zero = text.find('\0');
        if (zero != std::string::npos)
            text.resize(zero);
        return text;
    } catch (...) {
        // Unsealing never fails: whatever does not read is no text.
        return {};
    }
}

void SealTextToFile(const std::string& path, std::string_view text, std::optional<mode_t> mode)
{
    ReplaceFileContents(path, SealText(text), mode);
}

std::optional<std::string> UnsealFile(const std::string& path)
{
    std::string content;
    try {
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
    return index < lines.size() ? lines[index] : std::string();
}

}  // namespace lw
