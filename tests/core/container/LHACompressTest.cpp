/*
 * Tests the compressor LHACompress and its reader LHAExpand. Packed data is a 4-byte little-endian
 * size of the plain bytes, then blocks of Huffman-coded literals 0..255, match lengths 256..509
 * and match positions. A separate decoder here (BitIn, Code, ReadSmallCode, Tokens and Replay)
 * parses the stream straight from the format. With it the tests check which literals and matches
 * the compressor chose, not only that the bytes round-trip. BitOut builds streams by hand to feed
 * damaged and boundary cases to LHAExpand. The packed streams are also wrapped as .lzh archive
 * members and extracted by an external program.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "core/container/ECorruptFile.h"
#include "core/container/LHACompress.h"
#include "support/TestSupport.h"

namespace lw {
namespace {

// Returns the packed bytes, including their 4-byte size field.
std::string Compress(const std::string& plain)
{
    TMemoryStream in(plain);
    TMemoryStream out;
    LHACompress(in, out);
    return out.TakeBytes();
}

std::string Expand(const std::string& packed)
{
    TMemoryStream in(packed);
    TMemoryStream out;
    // kLHAMaxExpandedSize caps the declared size; one more is rejected as corrupt in the
    // damaged-stream cases.
    LHAExpand(in, out, kLHAMaxExpandedSize);
    return out.TakeBytes();
}

std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

std::string LE32(uint32_t v)
{
    // Little-endian, lowest byte first: 15 becomes 0F 00 00 00.
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

// --- Inputs

std::string Prose(size_t n, unsigned seed)
{
    static const char* const words[] = {"the ", "lantern ", "wick ", "burns ", "low ", "over ", "a ", "quiet ",
        "harbour ", "and ", "ships ", "drift ", "slowly, ", "while ", "gulls ", "cry.\r\n", "Night ", "falls; "};
    std::mt19937 rng(seed);
    std::string s;
    // Whole words are appended until n is reached, then cut to exactly n bytes.
    while (s.size() < n)
        s += words[rng() % std::size(words)];
    s.resize(n);
    return s;
}

std::string Random(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Runs of one byte, short repeats and noise, so matches of every length and distance occur.
std::string Mixed(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) {
        switch (rng() % 4) {
        // Case 0 appends a run of up to 699 copies of one byte, and case 2 copies up to 399 bytes
        // from 1 to 9000 bytes back.
        case 0: s.append(rng() % 700, static_cast<char>(rng())); break;
        case 1: s += Random(rng() % 300, rng()); break;
        case 2:
            if (s.size() > 10) {
                // The distance is s.size() - from, which is 1 plus a value under min(size - 1,
                // 9000). Copying byte by byte from the growing string makes a distance shorter
                // than len repeat its pattern.
                const size_t from = s.size() - 1 - rng() % std::min<size_t>(s.size() - 1, 9000);
                const size_t len = rng() % 400;
                for (size_t i = 0; i < len; ++i)
                    s.push_back(s[from + i]);  // may overlap its own output
            }
            break;
        default: s += Prose(rng() % 500, rng()); break;
        }
    }
    s.resize(n);
    return s;
}

// --- An independent reader of the bit stream, written straight from the format: canonical
// codes decoded bit by bit. It turns a stream into its literals and matches.

struct Token {
    int symbol;  // 0..255 literal, 256..509 match of length symbol - 253
    unsigned p;  // distance - 1
    bool operator==(const Token&) const = default;
};

class BitIn {
public:
    // Bits are read most significant first from byteOffset; 4 skips the size field.
    BitIn(const std::string& s, size_t byteOffset) : s_(s), bit_(byteOffset * 8) {}
    unsigned Get(int n)
    {
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++bit_) {
            const size_t byte = bit_ / 8;
            // A bit past the end of s reads as 0 instead of failing, so a short stream yields
            // zeros.
            const unsigned b = byte < s_.size() ? (uint8_t(s_[byte]) >> (7 - bit_ % 8)) & 1 : 0;
            v = (v << 1) | b;
        }
        return v;
    }

private:
    const std::string& s_;
    size_t bit_;
};

struct Code {
    int single = -1;  // the symbol of a one-symbol code, which costs no bits
    std::map<std::pair<int, unsigned>, int> byLengthAndCode;

    // Canonical codes: start[l] is the first code of length l, found as (start[l-1] + count[l-1])
    // << 1, and codes go out in symbol order within each length. For lengths {1, 2, 0, 2},
    // start[2] = (0 + 1) << 1 = 2, so symbol 0 gets "0", symbol 1 gets "10" and symbol 3 gets
    // "11".
    void Build(const std::vector<int>& lengths)
    {
        single = -1;
        byLengthAndCode.clear();
        unsigned start[18] = {};
        int count[17] = {};
        for (int l : lengths)
            ++count[l];
        for (int l = 1; l <= 16; ++l)
            start[l + 1] = (start[l] + count[l]) << 1;
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] > 0)
                byLengthAndCode[{lengths[s], start[lengths[s]]++}] = static_cast<int>(s);
    }
    // One bit is read at a time and each (length, code) pair is looked up; 16 bits without a hit
    // throws. A one-symbol code reads no bits at all.
    int Decode(BitIn& in) const
    {
        if (single >= 0)
            return single;
        unsigned code = 0;
        for (int len = 1; len <= 16; ++len) {
            code = (code << 1) | in.Get(1);
            auto it = byLengthAndCode.find({len, code});
            if (it != byLengthAndCode.end())
                return it->second;
        }
        throw std::runtime_error("no such code");
    }
};

// A width-bit count n comes first; n == 0 means a one-symbol code whose symbol follows in another
// width bits. Each length is 3 bits, and a value of 7 grows by one for each following 1 bit until
// a 0, so 7 then 1 1 0 gives 9. After zeroSkipAfter lengths a 2-bit count of zero lengths follows;
// -1 never matches, so there is no skip.
Code ReadSmallCode(BitIn& in, int alphabet, int width, int zeroSkipAfter)
{
    Code code;
    const int n = static_cast<int>(in.Get(width));
    if (n == 0) {
        code.single = static_cast<int>(in.Get(width));
        return code;
    }
    std::vector<int> lengths(alphabet, 0);
    for (int i = 0; i < n;) {
        int k = static_cast<int>(in.Get(3));
        if (k == 7)
            while (in.Get(1) == 1)
                ++k;
        lengths[i++] = k;
        if (i == zeroSkipAfter)
            i += static_cast<int>(in.Get(2));
    }
    code.Build(lengths);
    return code;
}

std::vector<Token> Tokens(const std::string& packed)
{
    // The size field is read as a signed 32-bit value, so sizes of 0x80000000 and above are
    // negative and yield no tokens.
    int64_t left = int32_t(uint8_t(packed[0]) | uint8_t(packed[1]) << 8 | uint8_t(packed[2]) << 16 |
                           uint32_t(uint8_t(packed[3])) << 24);
    BitIn in(packed, 4);
    std::vector<Token> tokens;
    while (left > 0) {
        unsigned blockSize = in.Get(16);
        // Each block holds a 16-bit symbol count, a 19-symbol code-length code with a 5-bit count,
        // the 510-symbol literal/length code with a 9-bit count, and a 14-symbol position code
        // with a 4-bit count.
        const Code lengthCode = ReadSmallCode(in, 19, 5, 3);
        Code literalCode;
        const int n = static_cast<int>(in.Get(9));
        if (n == 0) {
            literalCode.single = static_cast<int>(in.Get(9));
        } else {
            std::vector<int> lengths(510, 0);
            for (int i = 0; i < n;) {
                const int c = lengthCode.Decode(in);
                // Code-length symbols 0, 1 and 2 are zero runs of 1, of 3..18 (4 bits plus 3) and
                // of 20..531 (9 bits plus 20); any symbol c of 3 or more is a length of c - 2.
                if (c == 0)
                    i += 1;
                else if (c == 1)
                    i += static_cast<int>(in.Get(4)) + 3;
                else if (c == 2)
                    i += static_cast<int>(in.Get(9)) + 20;
                else
                    lengths[i++] = c - 2;
            }
            literalCode.Build(lengths);
        }
        const Code positionCode = ReadSmallCode(in, 14, 4, -1);
        for (; blockSize > 0 && left > 0; --blockSize) {
            Token t{literalCode.Decode(in), 0};
            if (t.symbol >= 256) {
                const int c = positionCode.Decode(in);
                // Position symbol c gives distance minus 1: 0 for c = 0, otherwise 2^(c-1) plus c
                // - 1 extra bits. So c = 3 with extra bits 01 gives p = 4 + 1 = 5, a distance of
                // 6.
                t.p = c == 0 ? 0 : (1u << (c - 1)) + in.Get(c - 1);
                // A match covers symbol - 253 bytes, so 256 is length 3 and 509 is length 256.
                left -= t.symbol - 253;
            } else {
                left -= 1;
            }
            tokens.push_back(t);
        }
    }
    return tokens;
}

std::string Replay(const std::vector<Token>& tokens)
{
    std::string out;
    for (const Token& t : tokens) {
        if (t.symbol < 256) {
            out.push_back(static_cast<char>(t.symbol));
        } else {
            // Copying byte by byte lets a match overlap its own output, as 1000 'x' do at distance
            // 1.
            const size_t from = out.size() - t.p - 1;
            for (int i = 0; i < t.symbol - 253; ++i)
                out.push_back(out[from + i]);
        }
    }
    return out;
}

// --- Worked examples

TEST(LHACompress, WorkedExamplesByteForByte)
{
    const struct {
        std::string plain;
        std::string packed;
    } cases[] = {
        {"", Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"abc", Bytes({0x03, 0, 0, 0, 0x00, 0x03, 0x28, 0x08, 0x44, 0xC9, 0x13, 0x58, 0x02, 0x60})},
        // One distinct symbol: size fields 0 and no bits per symbol.
        {"A", Bytes({0x01, 0, 0, 0, 0x00, 0x01, 0x00, 0x00, 0x04, 0x10, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        // The packed bytes are compared exactly, so any change to code construction or block
        // layout shows up here.
        EXPECT_EQ(BytesToHex(Compress(c.plain)), BytesToHex(c.packed));
        EXPECT_EQ(Expand(c.packed), c.plain);
    }
}

TEST(LHACompress, ChoosesTheDescribedLiteralsAndMatches)
{
    const Token a{'a', 0}, b{'b', 0}, c{'c', 0};
    const struct {
        std::string plain;
        std::vector<Token> tokens;
    } cases[] = {
        {"abcabcabcabc", {a, b, c, {262, 2}}},
        {std::string(1000, 'x'), {{'x', 0}, {509, 0}, {509, 0}, {509, 0}, {231 + 253, 0}}},
        // A repeat of 3 is the shortest match; of 2, never sent as one.
        {"abcXabc", {a, b, c, {'X', 0}, {256, 3}}},
        {"abXab", {a, b, {'X', 0}, a, b}},
        // Lazy matching: at "bcde" a 3-byte match "abc" waits, since "bcde" is longer.
        {"abcQbcdeRabcde", {a, b, c, {'Q', 0}, b, c, {'d', 0}, {'e', 0}, {'R', 0}, a, {257, 5}}},
    };
    // "abcabcabcabc" ends in a 9-byte match (262 - 253) at distance 3. The 1000 'x' take one
    // literal, three 256-byte matches and one of 231, which sums to 1000. In the lazy case the
    // final {257, 5} copies "bcde" from 6 bytes back.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.plain.substr(0, 20));
        const std::string packed = Compress(tc.plain);
        EXPECT_EQ(Tokens(packed), tc.tokens);
        EXPECT_EQ(Expand(packed), tc.plain);
    }
}

TEST(LHACompress, SizeFieldAndPositionsAreThoseOfTheSourceFromItsPosition)
{
    TMemoryStream in(std::string("skip") + "payload payload");
    in.SetPosition(4);
    TMemoryStream out;
    out.Write("head");
    // The source is read from position 4, so the size field is 15, not 19, and it follows the
    // "head" already in out; afterwards the source is fully read.
    LHACompress(in, out);
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(out.Bytes().substr(0, 8), "head" + LE32(15));

    TMemoryStream packed(out.Bytes());
    packed.SetPosition(4);
    TMemoryStream plain;
    plain.Write("pre:");
    // Expansion starts at the packed stream's position and appends after the "pre:" already in the
    // output.
    LHAExpand(packed, plain, kLHAMaxExpandedSize);
    EXPECT_EQ(plain.Bytes(), "pre:payload payload");
}

// --- Round trips and the peer

struct Sample {
    const char* name;
    std::string bytes;
};

std::vector<Sample> Samples()
{
    return {
        {"prose-2k", Prose(2000, 1)},
        {"prose-30k", Prose(30000, 2)},  // the program's largest text, across a window slide
        {"random-40k", Random(40000, 3)},  // incompressible: literals only, several blocks
        {"run-100k", std::string(100000, '\x55')},  // long matches over chunk boundaries
        {"mixed-300k", Mixed(300000, 4)},  // window slides, many blocks, far matches
        {"binary-zeros-then-text", std::string(9000, '\0') + Prose(20000, 5)},
    };
}

TEST(LHACompress, RoundTripsAndTokensReplay)
{
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        const std::string packed = Compress(s.bytes);
        EXPECT_EQ(Expand(packed), s.bytes);
        EXPECT_EQ(Replay(Tokens(packed)), s.bytes);
        EXPECT_EQ(Compress(s.bytes), packed);  // nothing carries over between calls
    }
}

TEST(LHACompress, BlockBoundaryIsCrossed)
{
    // A highly compressible source: the symbol buffer fills by matches, and a new block
    // starts once 16360 bytes are in use, so the tokens come from two blocks or more.
    const std::string plain = Mixed(600000, 9);
    const std::string packed = Compress(plain);
    EXPECT_EQ(Expand(packed), plain);
    EXPECT_GT(Tokens(packed).size(), 8u * 16360 / 25);
}

// CRC-16 with the reflected polynomial 0xA001 and start value 0, the checksum the archive header
// holds for the plain data.
uint16_t Crc16(const std::string& data)
{
    uint16_t crc = 0;
    for (unsigned char ch : data) {
        crc ^= ch;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

std::string LE16(uint16_t v)
{
    return Bytes({v & 0xFF, v >> 8});
}

// Wraps our bit stream (without its size field) as the one member of an .lzh archive.
std::string LzhArchive(int level, const std::string& name, const std::string& plain, const std::string& packed)
{
    // The 4-byte size field is dropped, because the header carries both the packed and the plain
    // size.
    const std::string body = packed.substr(4);
    const std::string method = "-lh5-";
    const std::string dosTime = LE32(0x5A210000);
    const std::string sizes = LE32(static_cast<uint32_t>(body.size())) + LE32(static_cast<uint32_t>(plain.size()));
    std::string h;
    if (level == 0 || level == 1) {
        std::string rest =
            method + sizes + dosTime + Bytes({0x20, level, static_cast<int>(name.size())}) + name + LE16(Crc16(plain));
        if (level == 1)
            rest += "U" + LE16(0);  // OS, then no extended header
        unsigned sum = 0;
        for (unsigned char ch : rest)
            sum += ch;
        // Levels 0 and 1 begin with the header length and an 8-bit sum of the header bytes that
        // follow.
        h = Bytes({static_cast<int>(rest.size()), static_cast<int>(sum & 0xFF)}) + rest;
        return h + body + Bytes({0});
    }
    // A level 2 header starts with its total 16-bit size and holds the name in an extension of
    // type 1; a zero extension size ends the list.
    const std::string nameHeader = Bytes({0x01}) + name;
    std::string rest = method + sizes + LE32(1700000000) + Bytes({0x20, 2}) + LE16(Crc16(plain)) + "U" +
        LE16(static_cast<uint16_t>(nameHeader.size() + 2)) + nameHeader + LE16(0);
    h = LE16(static_cast<uint16_t>(rest.size() + 2)) + rest;
    // The trailing zero byte ends the archive.
    return h + body + Bytes({0});
}

TEST(LHACompress, LhasaExtractsOurStreams)
{
    test::TempDir dir;
    for (const Sample& s : Samples()) {
        const std::string packed = Compress(s.bytes);
        for (int level : {0, 1, 2}) {
            SCOPED_TRACE(std::string(s.name) + " level " + std::to_string(level));
            const std::string archive = dir.File(std::string(s.name) + ".lzh");
            const std::string outDir = dir.File("out-" + std::string(s.name) + std::to_string(level));
            std::filesystem::create_directory(outDir);
            test::WriteFileBytes(archive, LzhArchive(level, "member.bin", s.bytes, packed));
            // The extractor named by LW_LHASA must exit with 0 and reproduce the member byte for
            // byte at each of the three header levels.
            const auto r = test::RunCommand({LW_LHASA, "xqfw=" + outDir, archive});
            ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
            EXPECT_TRUE(test::ReadFileBytes(outDir + "/member.bin") == s.bytes);
        }
    }
}

TEST(LHACompress, HoldsNoSharedStateBetweenThreads)
{
    const std::vector<Sample> samples = Samples();
    std::vector<std::string> expected;
    for (const Sample& s : samples)
        expected.push_back(Compress(s.bytes));
    auto work = [&](size_t first, bool& ok) {
        for (int round = 0; round < 3; ++round)
            for (size_t i = 0; i < samples.size(); ++i) {
                const size_t k = (first + i) % samples.size();
                // Each thread compares every sample against the single-threaded results, and the
                // two threads start at different samples so they work on different inputs at once.
                // ok stays false after the first mismatch.
                ok = ok && Compress(samples[k].bytes) == expected[k] && Expand(expected[k]) == samples[k].bytes;
            }
    };
    bool ok1 = true, ok2 = true;
    std::thread t1(work, 0, std::ref(ok1));
    std::thread t2(work, 3, std::ref(ok2));
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

// --- Damaged and forged streams

class BitOut {
public:
    // The low n bits of v are written most significant first, and a zero byte is added at each
    // byte boundary, the order BitIn reads.
    void Put(int n, unsigned v)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (bits_ % 8 == 0)
                s_.push_back(0);
            if ((v >> i) & 1)
                s_.back() = static_cast<char>(s_.back() | (0x80 >> (bits_ % 8)));
            ++bits_;
        }
    }
    std::string Stream(uint32_t size) const { return LE32(size) + s_; }

private:
    std::string s_;
    size_t bits_ = 0;
};

// A block header up to its literal code, with one-symbol code-length code s.
BitOut Header(unsigned codeLengthSymbol)
{
    // A block count of 1, then a 5-bit count of 0, so the code-length code has the one symbol
    // codeLengthSymbol and costs no bits.
    BitOut b;
    b.Put(16, 1);
    b.Put(5, 0);
    b.Put(5, codeLengthSymbol);
    return b;
}

TEST(LHAExpand, DamagedStreamsAreCorruptAndWriteNothing)
{
    std::string incomplete = Compress("abc");
    incomplete[8] = '\x64';  // code-length code 0,0,2,3,1: not a complete prefix code

    BitOut tooManyLengths;
    tooManyLengths.Put(16, 1);
    tooManyLengths.Put(5, 20);  // 20 code lengths for an alphabet of 19

    BitOut lengthAbove16;
    lengthAbove16.Put(16, 1);
    lengthAbove16.Put(5, 3);
    // A 3-bit 7 followed by ten 1 bits and a 0 gives a length of 17.
    lengthAbove16.Put(3, 7);
    lengthAbove16.Put(10, 0x3FF);  // 7 + 10 = 17
    lengthAbove16.Put(1, 0);

    BitOut literalTableTooLong = Header(3);
    // A 9-bit count of 511 lengths, one more than the 510-symbol alphabet.
    literalTableTooLong.Put(9, 511);

    // Each symbol 2 skips 20 plus its 9-bit value, so 420 and then 220 zeros run to 640, past 510.
    BitOut zeroRunPastEnd = Header(2);  // every length symbol is "20 or more zeros"
    zeroRunPastEnd.Put(9, 510);
    zeroRunPastEnd.Put(9, 400);
    zeroRunPastEnd.Put(9, 200);

    // Code-length symbol 3 means length 1, and three symbols of length 1 do not fit a prefix code
    // with only two one-bit codes.
    BitOut overfullLiteralCode = Header(3);  // all lengths 1
    overfullLiteralCode.Put(9, 3);

    BitOut literalOutsideAlphabet = Header(0);
    literalOutsideAlphabet.Put(9, 0);
    // A one-symbol literal code of 510, outside 0..509.
    literalOutsideAlphabet.Put(9, 510);

    BitOut positionTableTooLong = Header(0);
    positionTableTooLong.Put(9, 0);
    positionTableTooLong.Put(9, 300);
    // Literal 300 as a one-symbol code, then a position count of 15 for a 14-symbol alphabet.
    positionTableTooLong.Put(4, 15);

    const struct {
        const char* name;
        std::string stream;
    } cases[] = {
        {"incomplete code-length code", incomplete},
        {"code-length table larger than its alphabet", tooManyLengths.Stream(5)},
        {"code length above 16", lengthAbove16.Stream(5)},
        {"literal/length table larger than 510", literalTableTooLong.Stream(5)},
        {"zero run past the end of the alphabet", zeroRunPastEnd.Stream(5)},
        {"over-full literal/length code", overfullLiteralCode.Stream(5)},
        {"one-symbol code outside its alphabet", literalOutsideAlphabet.Stream(5)},
        {"position table larger than 14", positionTableTooLong.Stream(5)},
        {"size field cut short", Bytes({3, 0, 0})},
        {"declared size above 256 MiB", LE32(kLHAMaxExpandedSize + 1) + Compress("abc").substr(4)},
        {"declared size beyond what the data holds", LE32(1000) + Compress("abc").substr(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream in(c.stream);
        TMemoryStream out;
        try {
            LHAExpand(in, out, kLHAMaxExpandedSize);
            ADD_FAILURE() << "no exception";
        } catch (const ECorruptFile& e) {
            EXPECT_STREQ(e.what(), "Compressed file is corrupt");
        }
        // In each of these cases the damage is found before any byte reaches out.
        EXPECT_EQ(out.Size(), 0);
    }
}

TEST(LHAExpand, ZeroOrNegativeSizeProducesNothing)
{
    // 0 asks for nothing, and 0xFFFFFFFF and 0x80000000 are negative as signed 32-bit values, so
    // the bytes after the size are never read.
    for (uint32_t size : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        EXPECT_EQ(Expand(LE32(size) + "garbage that is never read"), "");
    }
}

TEST(LHAExpand, ForgedSizeStopsShortlyAfterTheDataRunsOut)
{
    // The empty stream's block header says 0 symbols, which a reader takes as 65536 symbols
    // of a zero-bit code. With a huge declared size the next header lies past the data,
    // where only a few zero bytes may be read: the stream is corrupt after one block.
    TMemoryStream in(LE32(kLHAMaxExpandedSize) + Compress("").substr(4));
    TMemoryStream out;
    EXPECT_THROW(LHAExpand(in, out, kLHAMaxExpandedSize), ECorruptFile);
    // The block's output is written before the damaged second header is met, so it is not held
    // back until the stream ends.
    EXPECT_EQ(out.Bytes(), std::string(65536, '\0'));
}

TEST(LHAExpand, DecodesWhatTheChunkBoundaryCutsThrough)
{
    // Built by hand: literal 'Q', then matches at distance 1 of length 256 until the
    // declared size, so copies straddle every 8192-byte chunk boundary.
    BitOut real;
    // A count of 0 stands for 65536 symbols.
    real.Put(16, 0);  // 65536 symbols
    real.Put(5, 4);  // code-length code over symbols 0..3: 1, 2, 0, 2 (zero-skip 0)
    real.Put(3, 1);
    real.Put(3, 2);
    real.Put(3, 0);
    real.Put(2, 0);
    real.Put(3, 2);
    real.Put(9, 510);  // 'Q' (81) and 509 have length 1: zeros as symbol 0 (code 0) runs
    for (int i = 0; i < 81; ++i)
        real.Put(1, 0);  // symbol 0: one zero length, code "0"
    real.Put(2, 3);  // symbol 3: length 1, code "11"
    for (int i = 82; i < 509; ++i)
        real.Put(1, 0);
    real.Put(2, 3);
    // A 4-bit count of 0 and symbol 0 give a one-symbol position code: every match has distance 1
    // and spends no position bits.
    real.Put(4, 0);  // position code: one symbol, 0 (distance 1)
    real.Put(4, 0);
    real.Put(1, 0);  // 'Q'
    // 25601 bytes: one literal and 100 matches of 256 bytes.
    const uint32_t size = 1 + 256 * 100;
    for (int i = 0; i < 100; ++i)
        real.Put(1, 1);  // 509: 256 more bytes
    EXPECT_EQ(Expand(real.Stream(size)), std::string(size, 'Q'));
}

}  // namespace
}  // namespace lw
