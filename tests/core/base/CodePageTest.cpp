#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/base/CodePage.h"

namespace lw {
namespace {

struct Case {
    const char* what;
    std::string text;   // UTF-8
    std::string bytes;  // as stored
};

const std::string kMark = "\xEF\xBB\xBF";

TEST(CodePage, StoresWindows1252WhenItCanAndMarkedUtf8Otherwise)
{
    const Case cases[] = {
        {"ASCII", "Hello\r\n", "Hello\r\n"},
        {"accents", "é à ç ü", "\xE9 \xE0 \xE7 \xFC"},
        {"euro, quotes and oe from 0x80..0x9F", "€ “œ” …", "\x80 \x93\x9C\x94 \x85"},
        {"the mask character", "¤", "\xA4"},
        // Windows-1252 bytes that happen to read as UTF-8 are still Windows-1252.
        {"sharp s and ellipsis", "Gruß…", "\x47\x72\x75\xDF\x85"},
        {"N tilde and euro", "Ñ€", "\xD1\x80"},
        {"what UTF-8 of e acute looks like", "Ã©", "\xC3\xA9"},
        {"Greek", "καλημέρα", kMark + "καλημέρα"},
        {"CJK", "你好，世界", kMark + "你好，世界"},
        {"emoji beyond the first plane", "🙂 ok", kMark + "🙂 ok"},
        {"one character beyond keeps the whole text UTF-8", "é你", kMark + "é你"},
        {"a typed byte-order mark is a character like any other", "\uFEFFx", kMark + kMark + "x"},
        // "ï»¿" are the mark's own Windows-1252 bytes: followed by UTF-8 they would read as
        // the mark, so such a text is stored marked; followed by other bytes they read back.
        {"the mark's characters, then UTF-8", "ï»¿abc", kMark + "ï»¿abc"},
        {"the mark's characters alone", "ï»¿", kMark + "ï»¿"},
        {"the mark's characters, then a byte that is not UTF-8", "ï»¿é", "\xEF\xBB\xBF\xE9"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ToCodePage(c.text), c.bytes);
        EXPECT_EQ(FromCodePage(c.bytes), c.text);
    }
}

TEST(CodePage, ReadsOnlyMarkedValidUtf8AsUtf8)
{
    const Case cases[] = {
        {"UTF-8 without the mark is Windows-1252", "Ã©Î±", "\xC3\xA9\xCE\xB1"},
        {"the mark alone is the empty text", "", kMark},
        {"a broken sequence behind the mark", "ï»¿Ã", kMark + "\xC3"},
        {"the mark not at the start", "xï»¿", "x" + kMark},
        {"a shortened mark", "ï»", "\xEF\xBB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FromCodePage(c.bytes), c.text);
    }
}

TEST(CodePage, KeyTextsKeepTheirWindows1252BytesAndTakeNoMark)
{
    const Case cases[] = {
        {"bytes that also read as UTF-8", "ß£abcd", "\xDF\xA3" "abcd"},
        {"accents", "é à", "\xE9 \xE0"},
        {"not writable in Windows-1252: plain UTF-8", "mot 🙂", "mot 🙂"},
        {"Greek", "κωδικός", "κωδικός"},
        {"the mark's characters", "ï»¿abcd", "\xEF\xBB\xBF" "abcd"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeyTextToCodePage(c.text), c.bytes);
    }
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

// Any text comes back as it was typed, whatever mixes of the mark's characters, Windows-1252
// and other characters it holds.
TEST(CodePage, EveryTextReadsBackAsTyped)
{
    const std::vector<std::string> pieces = {"a", "\r\n", "é", "ï", "»", "¿", "€", "\u0081", "Ã", "©",
                                             "α", "你", "🙂", "\uFEFF"};
    std::mt19937 rng(1252);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (size_t n = rng() % 6; n > 0; --n)
            text += pieces[rng() % pieces.size()];
        const std::string stored = ToCodePage(text);
        ASSERT_EQ(FromCodePage(stored), text);
        // Lead bytes of α, 你, 🙂 and U+FEFF: characters that Windows-1252 cannot write.
        const bool beyond = text.find_first_of("\xCE\xE4\xF0\xEF") != std::string::npos;
        if (beyond)
            EXPECT_TRUE(stored.starts_with(kMark)) << text;
        else if (!text.starts_with("ï»¿"))
            EXPECT_EQ(stored.size(), CountCharacters(text)) << text;  // one Windows-1252 byte each
    }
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
