#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lw {

// The most a message's container can hold once expanded: 30 000 characters of at most four
// UTF-8 bytes behind the 3-byte UTF-8 mark, two digits and the container's own 25 bytes make
// 120 030 bytes; twice that
// leaves room for any real message and still answers a forged size in a moment.
inline constexpr int64_t kMaxMessageExpansion = 256 * 1024;

// The comment text that carries a message: the container's bytes as upper-case hexadecimal
// text, with the exchanged value and CR LF in front in asymmetric mode.
std::string EncodeComment(std::string_view containerBytes, std::string_view exchangedValue = {});

// A comment taken apart for SHOW.
struct DecodedComment {
    std::string exchangedValue;  // asymmetric mode only
    std::string container;       // the container's bytes
};

// Symmetric reading: the whole comment is hexadecimal text. Nothing when the comment is
// empty or holds a pair that is not hexadecimal: the picture has no message.
std::optional<DecodedComment> DecodeSymmetricComment(std::string_view comment);

// Asymmetric reading: the exchanged value is the text up to the first CR LF (at most 64
// characters); without such a line the first 64 characters are taken and 66 removed, as
// pictures written with a value of full length have always been read.
std::optional<DecodedComment> DecodeAsymmetricComment(std::string_view comment);

// The entry "MEMO1" of a message container, or nothing when the key does not open it or the
// container is damaged (a declared expansion beyond kMaxMessageExpansion included).
std::optional<std::string> OpenMessageContainer(const std::string& containerBytes, const std::string& key);

}  // namespace lw
