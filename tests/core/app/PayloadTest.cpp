#include <gtest/gtest.h>

#include "core/app/Payload.h"

namespace lw {
namespace {

const std::string kContainer("\x26\x2A\x00\x9F\x0B\xFF", 6);
const std::string kValue = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

TEST(Payload, SymmetricCommentIsTheUpperCaseHexText)
{
    EXPECT_EQ(EncodeComment(kContainer), "262A009F0BFF");
    EXPECT_EQ(DecodeSymmetricComment("262A009F0BFF")->container, kContainer);
    EXPECT_EQ(DecodeSymmetricComment("262a009f0bff")->container, kContainer);
}

TEST(Payload, AsymmetricCommentCarriesTheValueLine)
{
    const std::string comment = EncodeComment(kContainer, kValue);
    EXPECT_EQ(comment, kValue + "\r\n262A009F0BFF");
    const auto decoded = DecodeAsymmetricComment(comment);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->exchangedValue, kValue);
    EXPECT_EQ(decoded->container, kContainer);
}

TEST(Payload, ShortExchangedValueReadsUpToItsLineBreak)
{
    // A value whose top 16-bit group is zero is written with fewer than 64 digits.
    const std::string shortValue = kValue.substr(4);
    const auto decoded = DecodeAsymmetricComment(EncodeComment(kContainer, shortValue));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->exchangedValue, shortValue);
    EXPECT_EQ(decoded->container, kContainer);
}

TEST(Payload, CommentsThatCarryNoMessage)
{
    EXPECT_FALSE(DecodeSymmetricComment(""));
    EXPECT_FALSE(DecodeAsymmetricComment(""));
    EXPECT_FALSE(DecodeSymmetricComment("Hello from a camera"));
    EXPECT_FALSE(DecodeAsymmetricComment(kValue + "\r\nHello from a camera"));
    // Hidden with a recipient, read with a password: the line break is not a hex pair.
    EXPECT_FALSE(DecodeSymmetricComment(EncodeComment(kContainer, kValue)));
}

TEST(Payload, SymmetricPictureReadAsymmetricallyLosesItsFirst66Characters)
{
    const std::string hex = EncodeComment(std::string(40, '\x5A'));
    const auto decoded = DecodeAsymmetricComment(hex);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->exchangedValue, hex.substr(0, 64));
    EXPECT_EQ(decoded->container, std::string(7, '\x5A'));
    // Too short to hold anything past the cut: an empty container, which will not load.
    EXPECT_EQ(DecodeAsymmetricComment("262A")->container, "");
}

}  // namespace
}  // namespace lw
