#include <gtest/gtest.h>

#include "core/base/CodePage.h"

namespace lw {
namespace {

struct Case {
    const char* what;
    std::string text;   // UTF-8
    std::string bytes;  // as stored
};

TEST(CodePage, WritesWindows1252WhenItCanAndUtf8Otherwise)
{
    const Case cases[] = {
        {"ASCII", "Hello\r\n", "Hello\r\n"},
        {"accents", "é à ç ü", "\xE9 \xE0 \xE7 \xFC"},
        {"euro, quotes and oe from 0x80..0x9F", "€ “œ” …", "\x80 \x93\x9C\x94 \x85"},
        {"the mask character", "¤", "\xA4"},
        {"Greek is not in Windows-1252", "καλημέρα", "καλημέρα"},
        {"Chinese and emoji", "你好 🙂", "你好 🙂"},
        {"mixed: one character beyond keeps all as UTF-8", "é你", "é你"},
        {"Windows-1252 bytes that would read as UTF-8", "Ã©", "Ã©"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ToCodePage(c.text), c.bytes);
        EXPECT_EQ(FromCodePage(c.bytes), c.text);
    }
}

TEST(CodePage, KeyTextsKeepTheirWindows1252BytesWhateverTheyLookLike)
{
    const Case cases[] = {
        {"bytes that also read as UTF-8", "ß£abcd", "\xDF\xA3" "abcd"},
        {"the same for the text rule", "Ã©", "\xC3\xA9"},
        {"accents", "é à", "\xE9 \xE0"},
        {"not writable in Windows-1252", "mot 🙂", "mot 🙂"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyTextToCodePage(c.text), c.bytes);
    }
    // The message text keeps its own rule.
    EXPECT_EQ(ToCodePage("ß£abcd"), "ß£abcd");
}

TEST(CodePage, EveryByteReadsBackAsItself)
{
    std::string all;
    for (int i = 1; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const std::string text = FromCodePage(all);
    EXPECT_TRUE(IsValidUtf8(text));
    EXPECT_EQ(ToCodePage(text), all);
}

TEST(CodePage, CountsCharactersAsTyped)
{
    EXPECT_EQ(CountCharacters("abcdef"), 6u);
    EXPECT_EQ(CountCharacters("éééééé"), 6u);
    EXPECT_EQ(CountCharacters("🙂🙂🙂🙂🙂🙂"), 6u);
    EXPECT_EQ(CountCharacters(""), 0u);
}

TEST(CodePage, InvalidUtf8IsNotUtf8)
{
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xE9t\xE9"));         // Windows-1252 text
    EXPECT_EQ(FromCodePage("\xE9t\xE9"), "été");
}

}  // namespace
}  // namespace lw
