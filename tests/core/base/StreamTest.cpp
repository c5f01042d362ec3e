/*
 * Tests the byte streams and the hex helpers. TMemoryStream writes over existing bytes and grows
 * past its end, pulls the position back when cut shorter, and reads little-endian integers. Its
 * Read returns a short count at the end, while ReadBuffer throws instead. TFileStream names the
 * path and the system's reason when an open fails. BytesToHex and HexToBytes convert both ways,
 * and the reader returns an empty optional on any character that is not a hex digit.
 */
#include <gtest/gtest.h>

#include "core/base/Errors.h"
#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "support/TestSupport.h"

namespace lw {
namespace {

TEST(MemoryStream, WritesOverAndPastTheEndAndCutsToSize)
{
    TMemoryStream m;
    m.Write("abcdef");
    m.SetPosition(4);
    // At position 4 of "abcdef", "XY" overwrites "ef" and "Z" extends the stream to seven bytes.
    m.Write("XYZ");
    EXPECT_EQ(m.Bytes(), "abcdXYZ");
    // Cutting to 3 also moves the position from 7 back to 3, the new end.
    m.SetSize(3);
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(m.Bytes(), "abc");
    m.SetPosition(0);
    char buf[8];
    // Read reports the 3 bytes it got out of the 8 asked for, whereas ReadBuffer throws
    // EStreamError when it cannot fill the whole request.
    EXPECT_EQ(m.Read(buf, sizeof buf), 3u);
    EXPECT_THROW(m.ReadBuffer(buf, 1), EStreamError);
}

TEST(MemoryStream, LittleEndianIntegersAndCopyFromWholeSource)
{
    TMemoryStream m;
    m.WriteUInt16LE(0xBEEF);
    m.WriteInt32LE(-2);
    // 0xBEEF is stored as EF BE, and -2 as 32-bit two's complement is FE FF FF FF.
    EXPECT_EQ(m.Bytes(), std::string("\xEF\xBE\xFE\xFF\xFF\xFF", 6));
    m.SetPosition(0);
    EXPECT_EQ(m.ReadUInt16LE(), 0xBEEF);
    EXPECT_EQ(m.ReadInt32LE(), -2);

    TMemoryStream copy;
    copy.Write("x");
    EXPECT_EQ(copy.CopyFrom(m, 0), 6);  // 0 copies all of the source from its first byte
    EXPECT_EQ(copy.Bytes().substr(1), m.Bytes());
}

TEST(FileStream, ReportsPathAndReasonWhenItCannotOpen)
{
    test::TempDir dir;
    try {
        TFileStream f(dir.File("missing.jpg"), TFileStream::Mode::Read);
        FAIL() << "opened a missing file";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.jpg"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos);
    }
}

struct HexCase {
    std::string text;
    std::optional<std::string> bytes;
};

TEST(HexText, EncodesEveryByteAsTwoUpperCaseDigits)
{
    EXPECT_EQ(BytesToHex(std::string("\x00\xFF\x26\x2A\x9f", 5)), "00FF262A9F");
    EXPECT_EQ(BytesToHex(""), "");
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const std::string hex = BytesToHex(all);
    ASSERT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(HexToBytes(hex), all);
}

TEST(HexText, ReadsPairsEitherCaseLoneLastDigitAndRefusesNonHex)
{
    // A lone last digit becomes a whole byte, so "ABC" gives AB 0C. A space, CR LF or any non-hex
    // letter yields nullopt rather than a partial result.
    const HexCase cases[] = {
        {"262A009F0B", std::string("\x26\x2A\x00\x9F\x0B", 5)},
        {"ff0a", std::string("\xFF\x0A", 2)},
        {"ABC", std::string("\xAB\x0C", 2)},
        {"", std::string()},
        {"Hello world", std::nullopt},
        {"00G0", std::nullopt},
        {"0011\r\n22", std::nullopt},
        {"AB Z", std::nullopt},
        {"ABZ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexToBytes(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace lw
