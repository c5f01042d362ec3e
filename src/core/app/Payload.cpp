/*
 * Turns a message container's bytes into comment text and back, then opens the container with a
 * key. EncodeComment writes the bytes as hexadecimal text, with an exchanged value and CR LF in
 * front when one is given. The two Decode functions undo that for symmetric and asymmetric
 * comments. OpenMessageContainer then reads the entry "MEMO1" from the decoded bytes, with the
 * expansion capped.
 */
#include "core/app/Payload.h"

#include "core/base/Errors.h"
#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "core/container/ECorruptFile.h"
#include "core/container/THKStreams.h"

namespace lw {
namespace {

// Length of an exchanged value of full length; also the furthest a CR LF may sit and still end the
// value.
constexpr size_t kFullValueLength = 64;

}  // namespace

std::string EncodeComment(std::string_view containerBytes, std::string_view exchangedValue)
{
    std::string hex = BytesToHex(containerBytes);
    if (exchangedValue.empty())
        return hex;
    std::string out;
    out.reserve(exchangedValue.size() + 2 + hex.size());
    out.append(exchangedValue);
    out.append("\r\n");
    out.append(hex);
    return out;
}

std::optional<DecodedComment> DecodeSymmetricComment(std::string_view comment)
{
    if (comment.empty())
        return std::nullopt;
    auto bytes = HexToBytes(comment);
    if (!bytes)
        return std::nullopt;
    return DecodedComment{{}, std::move(*bytes)};
}

std::optional<DecodedComment> DecodeAsymmetricComment(std::string_view comment)
{
    if (comment.empty())
        return std::nullopt;
    std::string_view value;
    std::string_view rest;
    const size_t lineEnd = comment.find("\r\n");
    // A CR LF found beyond 64 characters does not end the value. Example: "abc\r\nFF" gives value
    // "abc" and rest "FF".
    if (lineEnd != std::string_view::npos && lineEnd <= kFullValueLength) {
        value = comment.substr(0, lineEnd);
        rest = comment.substr(lineEnd + 2);
    } else {
        value = comment.substr(0, kFullValueLength);
        // A comment of 66 characters or fewer leaves no hexadecimal text after the value.
        rest = comment.size() > kFullValueLength + 2 ? comment.substr(kFullValueLength + 2) : std::string_view();
    }
    auto bytes = HexToBytes(rest);
    if (!bytes)
        return std::nullopt;
    return DecodedComment{std::string(value), std::move(*bytes)};
}

std::optional<std::string> OpenMessageContainer(const std::string& containerBytes, const std::string& key)
{
    THKStreams streams;
    streams.SetKey(key);
    streams.SetMaxExpandedSize(kMaxMessageExpansion);
    TMemoryStream image(containerBytes);
    try {
        streams.LoadFromStream(image);
    } catch (const ECorruptFile&) {
        return std::nullopt;
    } catch (const EStreamError&) {
        // Too short for its two flag bytes: only the strong form's seal can carry one here.
        return std::nullopt;
    }
    TMemoryStream memo;
    streams.GetStream("MEMO1", memo);
    return memo.TakeBytes();
}

}  // namespace lw
