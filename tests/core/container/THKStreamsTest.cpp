/*
 * Tests the container that keeps named byte streams and saves them as two flag bytes followed by a
 * body that may be LHA-compressed and then Blowfish-encrypted as a whole. The helpers wrap memory
 * streams around AddStream, GetStream, SaveToStream and LoadFromStream, so each test works on
 * plain strings. The plain body is a marker, a 32-bit little-endian entry count, and then each
 * entry as a length-prefixed name followed by a 32-bit size and its data. The tests cover the byte
 * layout, case-insensitive names, entry bounds, corrupt input, the key and corruption callbacks,
 * weak keys, files and use from two threads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/base/Errors.h"
#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "core/container/Blowfish.h"
#include "core/container/ECorruptFile.h"
#include "core/container/EWeakKey.h"
#include "core/container/LHACompress.h"
#include "core/container/THKStreams.h"
#include "support/TestSupport.h"

namespace lw {
namespace {

// Saving with this key throws EWeakKey, but a container written under it still loads.
const std::string kWeakKey = "weak50582";  // fails the weak-key test

std::string Hex(const std::string& hex)
{
    // The result is dereferenced unchecked, so every literal passed here must be valid hex.
    return *HexToBytes(hex);
}

// "MEMO1" holding "Hello", as a plain image.
const std::string kPlainHello = Hex("0102030405060708" "01000000" "0500" "4D454D4F31" "05000000" "48656C6C6F");

void Add(THKStreams& c, const std::string& name, const std::string& bytes)
{
    // The stream only has to live until AddStream returns, because the container copies the
    // source's bytes.
    TMemoryStream m(bytes);
    c.AddStream(name, &m);
}

std::string Get(const THKStreams& c, const std::string& name)
{
    TMemoryStream m;
    // GetStream appends to the destination, so starting from an empty stream yields exactly the
    // entry's bytes. An unknown name yields an empty string.
    c.GetStream(name, m);
    return m.TakeBytes();
}

std::string Save(THKStreams& c)
{
    TMemoryStream m;
    // The saved image includes the two flag bytes in front of the body.
    c.SaveToStream(m);
    return m.TakeBytes();
}

void Load(THKStreams& c, const std::string& image)
{
    TMemoryStream m(image);
    // LoadFromStream reads from byte 0 whatever the stream's position.
    c.LoadFromStream(m);
}

std::string Compressed(const std::string& plain)
{
    TMemoryStream in(plain), out;
    // This gives the same compressed bytes the container writes, so whole images can be compared
    // byte for byte.
    LHACompress(in, out);
    return out.TakeBytes();
}

std::string Encrypted(std::string body, const std::string& key)
{
    TMemoryStream m(std::move(body));
    // EncryptStream works in place on the whole stream.
    EncryptStream(m, key);
    return m.TakeBytes();
}

TEST(HKStreams, WorkedExampleOfThirtyBytes)
{
    THKStreams c;
    c.SetCompressed(false);
    Add(c, "MEMO1", "Hello");
    const std::string image = Save(c);
    // With neither step applied, both flag bytes are spaces (0x20) and the plain body follows
    // unchanged.
    EXPECT_EQ(BytesToHex(image), "2020" + BytesToHex(kPlainHello));
    // 2 flag bytes + 8 marker + 4 count + 2 name length + 5 name + 4 size + 5 data = 30.
    EXPECT_EQ(image.size(), 30u);

    THKStreams back;
    Load(back, image);
    EXPECT_EQ(back.Names(), std::vector<std::string>{"MEMO1"});
    EXPECT_EQ(Get(back, "MEMO1"), "Hello");
    // After a load the flags come from the image, not from the defaults.
    EXPECT_FALSE(back.Compressed());
    EXPECT_FALSE(back.Encrypted());
}

TEST(HKStreams, BodyIsCompressedThenEncryptedWhole)
{
    THKStreams c;
    // Compression is on by default, so this save carries both flags: '&' for compressed and '*'
    // for encrypted. The encryption covers the already compressed body.
    c.SetEncrypted(true);
    c.SetKey("password12");
    Add(c, "MEMO1", "Hello");
    EXPECT_EQ(Save(c), "&*" + Encrypted(Compressed(kPlainHello), "password12"));

    // Each flag switches its own step independently, as the next three saves show.
    c.SetEncrypted(false);
    EXPECT_EQ(Save(c), "& " + Compressed(kPlainHello));
    c.SetCompressed(false);
    c.SetEncrypted(true);
    EXPECT_EQ(Save(c), " *" + Encrypted(kPlainHello, "password12"));
    // Encryption asked for without a key: the flag says plain, and so is the body.
    c.SetKey("");
    EXPECT_EQ(Save(c), "  " + kPlainHello);
}

TEST(HKStreams, EmptyContainer)
{
    THKStreams c;
    TMemoryStream plain;
    // SaveToStreamNor writes the plain body without flags. For an empty container that is the
    // 8-byte marker and a zero count.
    c.SaveToStreamNor(plain);
    EXPECT_EQ(BytesToHex(plain.Bytes()), "010203040506070800000000");

    c.SetEncrypted(true);
    c.SetKey("k");
    THKStreams back;
    // Entries present before a successful load are discarded, even when the loaded image holds
    // none.
    Add(back, "OLD", "gone after the load");
    back.SetKey("k");
    Load(back, Save(c));
    EXPECT_EQ(back.Count(), 0u);
}

TEST(HKStreams, NamesIgnoreCaseKeepFirstSpellingAndSortForSaving)
{
    THKStreams c;
    c.SetCompressed(false);
    Add(c, "MEMO1", "first");
    // Another spelling of an existing name replaces its data but keeps the first spelling, MEMO1.
    Add(c, "memo1", "second");
    Add(c, "b", "B");
    Add(c, "C10", "x");
    Add(c, "c2", "y");
    Add(c, "A", "z");
    // Sorting ignores case and compares character by character, so C10 precedes c2 and b sits
    // between A and C10.
    EXPECT_EQ(c.Names(), (std::vector<std::string>{"A", "b", "C10", "c2", "MEMO1"}));
    EXPECT_EQ(Get(c, "Memo1"), "second");

    TMemoryStream plain;
    c.SaveToStreamNor(plain);
    const std::string& p = plain.Bytes();
    // The body stores the entries in that same sorted order.
    EXPECT_LT(p.find("A"), p.find("b"));
    EXPECT_LT(p.find("C10"), p.find("c2"));
    EXPECT_LT(p.find("c2"), p.find("MEMO1"));

    c.RemoveStream("mEmO1");
    // Removing an unknown or empty name does nothing.
    c.RemoveStream("nothing");
    c.RemoveStream("");
    EXPECT_EQ(c.Names(), (std::vector<std::string>{"A", "b", "C10", "c2"}));
    c.ClearStreams();
    EXPECT_EQ(c.Count(), 0u);
}

TEST(HKStreams, AddStreamCopiesTheWholeSource)
{
    THKStreams c;
    TMemoryStream source(std::string("whole source"));
    // The copy starts from the beginning of the source, not from position 6, and leaves the source
    // at its end.
    source.SetPosition(6);
    c.AddStream("S", &source);
    EXPECT_EQ(source.Position(), source.Size());
    source.Bytes()[0] = 'W';  // the container holds its own copy
    EXPECT_EQ(Get(c, "S"), "whole source");

    // An empty name or a null source adds nothing.
    c.AddStream("", &source);
    c.AddStream("T", nullptr);
    EXPECT_EQ(c.Count(), 1u);
    // Names are written with a 16-bit length, so 65536 characters throws length_error while 65535
    // is accepted.
    EXPECT_THROW(c.AddStream(std::string(65536, 'n'), &source), std::length_error);
    c.AddStream(std::string(65535, 'n'), &source);
    EXPECT_EQ(c.Count(), 2u);
}

TEST(HKStreams, GetStreamAppendsAndRewinds)
{
    THKStreams c;
    Add(c, "MEMO1", "Hello");
    TMemoryStream dest(std::string("abc"));
    dest.SetPosition(3);
    // The lookup ignores case. The data is written after the destination's existing bytes, and the
    // destination is then rewound to 0.
    c.GetStream("memo1", dest);
    EXPECT_EQ(dest.Bytes(), "abcHello");
    EXPECT_EQ(dest.Position(), 0);

    dest.SetPosition(2);
    // An unknown name adds nothing but still rewinds the destination.
    c.GetStream("unknown", dest);
    EXPECT_EQ(dest.Bytes(), "abcHello");
    EXPECT_EQ(dest.Position(), 0);

    dest.SetPosition(2);
    // An empty name leaves even the position untouched.
    c.GetStream("", dest);
    EXPECT_EQ(dest.Position(), 2);
    EXPECT_EQ(Get(c, "MEMO1"), "Hello");  // still there
}

TEST(HKStreams, SaveWritesAtThePositionAndLoadReadsFromTheStart)
{
    THKStreams c;
    c.SetCompressed(false);
    Add(c, "MEMO1", "Hello");
    TMemoryStream m(std::string("prefix"));
    m.SetPosition(6);
    // Saving writes at the current position, so the prefix stays in front of the image.
    c.SaveToStream(m);
    EXPECT_EQ(m.Bytes(), "prefix  " + kPlainHello);

    TMemoryStream image("  " + kPlainHello);
    // Position 17 is ignored, because loading starts from byte 0.
    image.SetPosition(17);
    THKStreams back;
    back.LoadFromStream(image);
    EXPECT_EQ(Get(back, "MEMO1"), "Hello");
}

TEST(HKStreams, LoadSetsFlagsAndKeyFromTheContainer)
{
    const struct {
        std::string flags;
        std::string body;
        bool compressed;
        bool encrypted;
    } cases[] = {
        {"& ", Compressed(kPlainHello), true, false},
        {"&*", Encrypted(Compressed(kPlainHello), "key"), true, true},
        {" *", Encrypted(kPlainHello, "key"), false, true},
        {"  ", kPlainHello, false, false},
        // Only 0x26 and 0x2A mean a step was applied.
        {"X ", kPlainHello, false, false},
        {"&Y", Compressed(kPlainHello), true, false},
        {std::string("\x00\x2A", 2), Encrypted(kPlainHello, "key"), false, true},
    };
    for (const auto& lc : cases) {
        SCOPED_TRACE(BytesToHex(lc.flags));
        THKStreams c;
        // Each property starts opposite to what the image holds, so the checks prove that the load
        // overwrote it.
        c.SetCompressed(!lc.compressed);
        c.SetEncrypted(!lc.encrypted);
        c.SetKey("key");
        // Every encrypted row was encrypted under "key", which the container already holds.
        Load(c, lc.flags + lc.body);
        EXPECT_EQ(Get(c, "MEMO1"), "Hello");
        EXPECT_EQ(c.Compressed(), lc.compressed);
        EXPECT_EQ(c.Encrypted(), lc.encrypted);
    }
}

TEST(HKStreams, AskForKeyIsCalledOnceBeforeDecryptionAndWins)
{
    THKStreams writer;
    writer.SetEncrypted(true);
    writer.SetKey("asked key");
    Add(writer, "MEMO1", "Hello");
    const std::string image = Save(writer);

    THKStreams c;
    c.SetKey("stale key");
    int calls = 0;
    // The callback gets the container itself. The string it returns replaces the stale key before
    // decryption and stays set after the load.
    c.SetOnAskForKey([&](THKStreams& sender) {
        EXPECT_EQ(&sender, &c);
        ++calls;
        return std::string("asked key");
    });
    Load(c, image);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.Key(), "asked key");
    EXPECT_EQ(Get(c, "MEMO1"), "Hello");

    // Not asked for an unencrypted container.
    writer.SetEncrypted(false);
    Load(c, Save(writer));
    EXPECT_EQ(calls, 1);
}

std::string WithEntry(const std::string& entryTail)
{
    // This builds a plain image that claims two entries: the first has a one-character name and
    // one data byte, and each caller supplies the tail for the second.
    return "  " + Hex("0102030405060708" "02000000" "0100" "41" "01000000" "61" + entryTail);
}

TEST(HKStreams, DamagedContainersAreCorrupt)
{
    THKStreams writer;
    writer.SetEncrypted(true);
    writer.SetKey("right key");
    std::string text;
    // These varied digits become the encrypted good image that the first three cases damage.
    for (int i = 0; i < 300; ++i)
        text += std::to_string(i * i * 7919) + " ";
    Add(writer, "MEMO1", text);
    const std::string good = Save(writer);
    std::string badMarker = kPlainHello;
    // Byte 7 is the marker's last byte, so the marker no longer matches.
    badMarker[7] = 9;
    std::string damagedLzh = Compressed(kPlainHello);
    // This block is enciphered directly with the block cipher rather than EncryptStream, so its
    // last plain byte is read as a pad count that does not fit the data.
    std::string padBeyondData = "1234567\x08";
    TBlowfishContext bf;
    Blowfish_Init(bf, reinterpret_cast<const uint8_t*>("key"), 3, nullptr, 16);
    Blowfish_ECBEncrypt(bf, padBeyondData.data(), padBeyondData.size());
    // Byte 8 lies past the four-byte declared size, so the compressed data no longer decodes.
    damagedLzh[8] = '\x64';

    // Every image below must raise ECorruptFile. FFFFFF7F declares 0x7FFFFFFF bytes, FEFFFFFF is
    // -2 as a little-endian int32, FF00 is a 255-byte name length with one byte left, and an empty
    // tail leaves the second counted entry missing.
    const struct {
        const char* name;
        std::string image;
        std::string key;
    } cases[] = {
        {"wrong key", good, "wrong key"},
        {"empty key for an encrypted body", good, ""},
        {"cut body", good.substr(0, good.size() - 8), "right key"},
        {"not a container", "  just some text", ""},
        {"marker wrong", "  " + badMarker, ""},
        {"marker cut short", "  " + kPlainHello.substr(0, 7), ""},
        {"flags only", "  ", ""},
        {"pad count beyond the data", " *" + padBeyondData, "key"},
        {"damaged LZH stream", "& " + damagedLzh, ""},
        {"LZH stream declaring 2 GiB", "& " + Hex("FFFFFF7F") + Compressed(kPlainHello).substr(4), ""},
        {"entry larger than what remains", WithEntry("0100" "42" "FFFFFF7F" "62"), ""},
        {"entry of negative size", WithEntry("0100" "42" "FEFFFFFF"), ""},
        {"name longer than what remains", WithEntry("FF00" "42"), ""},
        {"count larger than the entries", WithEntry(""), ""},
        {"count cut short", "  " + Hex("01020304050607080100"), ""},
    };
    for (const auto& dc : cases) {
        SCOPED_TRACE(dc.name);
        THKStreams c;
        c.SetKey(dc.key);
        // Clearing compression makes both flags false, so the final checks show that a failed load
        // leaves them as they were.
        c.SetCompressed(false);
        int told = 0;
        // OnCorrupt fires exactly once per failed load, with the container as sender, and the load
        // still throws.
        c.SetOnCorrupt([&](THKStreams& sender) {
            EXPECT_EQ(&sender, &c);
            ++told;
        });
        try {
            Load(c, dc.image);
            ADD_FAILURE() << "loaded";
        } catch (const ECorruptFile& e) {
            EXPECT_STREQ(e.what(), "File is corrupt.");
        }
        EXPECT_EQ(told, 1);
        // Properties stay as they were after a failed load.
        EXPECT_EQ(c.Key(), dc.key);
        EXPECT_FALSE(c.Compressed());
        EXPECT_FALSE(c.Encrypted());
    }
}

// A plain image of entries given as (name, data), in the order given.
std::string PlainImage(const std::vector<std::pair<std::string, std::string>>& entries, int32_t count = -1)
{
    TMemoryStream m;
    m.Write(THKStreams::Goodbytes.data(), THKStreams::Goodbytes.size());
    // A non-negative count replaces the real number of entries, so images can misstate it.
    m.WriteInt32LE(count >= 0 ? count : static_cast<int32_t>(entries.size()));
    for (const auto& [name, data] : entries) {
        // WriteStr writes the name's 16-bit length before its characters, the same form the
        // container reads back.
        THKStreams::WriteStr(name, m);
        m.WriteInt32LE(static_cast<int32_t>(data.size()));
        m.Write(data);
    }
    return m.TakeBytes();
}

// Images written elsewhere may list entries in any order and repeat a name: the load gives
// the list AddStream would have made from them one by one.
TEST(HKStreams, EntriesInAnyOrderLoadAsIfAddedOneByOne)
{
    THKStreams c;
    c.SetCompressed(false);
    // B folds into the first spelling b and keeps its last data, 3. memo1 replaces MEMO1's data,
    // and the list ends sorted as AddStream would leave it.
    Load(c, "  " + PlainImage({{"b", "1"}, {"MEMO1", "first"}, {"A", "2"}, {"memo1", "second"}, {"B", "3"}}));
    EXPECT_EQ(c.Names(), (std::vector<std::string>{"A", "b", "MEMO1"}));
    EXPECT_EQ(Get(c, "memo1"), "second");
    EXPECT_EQ(Get(c, "B"), "3");

    // Saved again, the image is in the list's order; loading it gives the same list.
    THKStreams back;
    // The re-saved image is sorted and free of duplicates, so reloading it reproduces the list
    // exactly.
    Load(back, Save(c));
    EXPECT_EQ(back.Names(), c.Names());
    EXPECT_EQ(Get(back, "b"), "3");
}

// The count is bounded by what a container needs, before any entry is read; within the bound
// a load and a save agree, and AddStream never makes a container that could not be read back.
TEST(HKStreams, EntriesAreBoundedBothWays)
{
    std::vector<std::pair<std::string, std::string>> many;
    // These are kDefaultMaxEntries + 1 distinct names. Popping the last one leaves exactly the
    // bound.
    for (size_t i = 0; i <= THKStreams::kDefaultMaxEntries; ++i)
        many.emplace_back("S" + std::to_string(100000 + i), "x");
    const std::string tooMany = "  " + PlainImage(many);
    many.pop_back();
    const std::string atTheBound = "  " + PlainImage(many);

    THKStreams c;
    EXPECT_THROW(Load(c, tooMany), ECorruptFile);
    // A count far beyond the entries present is refused the same way, without reading on.
    EXPECT_THROW(Load(c, "  " + PlainImage({{"A", "a"}}, 0x7FFFFFFF)), ECorruptFile);
    Load(c, atTheBound);
    EXPECT_EQ(c.Count(), THKStreams::kDefaultMaxEntries);

    TMemoryStream one(std::string("y"));
    c.AddStream("s100000", &one);  // an existing name still takes new data
    // A new name beyond the bound throws length_error and leaves the count unchanged.
    EXPECT_THROW(c.AddStream("another", &one), std::length_error);
    EXPECT_EQ(c.Count(), THKStreams::kDefaultMaxEntries);

    THKStreams wide;
    // Raising the bound lets 40000 entries load.
    wide.SetMaxEntries(40000);
    many.clear();
    for (int i = 39999; i >= 0; --i)  // the worst order for inserting one by one
        many.emplace_back("S" + std::to_string(100000 + i), std::to_string(i));
    Load(wide, "  " + PlainImage(many));
    ASSERT_EQ(wide.Count(), 40000u);
    // Despite the descending input, the list comes out sorted with S100000 first.
    EXPECT_EQ(wide.Names().front(), "S100000");
    EXPECT_EQ(Get(wide, "S139999"), "39999");
}

TEST(HKStreams, FailedLoadKeepsEntriesUnlessTheEntriesWereBeingRead)
{
    THKStreams c;
    Add(c, "KEEP", "me");
    // The marker check fails before the list is touched, so KEEP survives.
    EXPECT_THROW(Load(c, "  not a container"), ECorruptFile);
    EXPECT_EQ(Get(c, "KEEP"), "me");

    // Damage inside the entry list: the list was already emptied and holds what was read.
    EXPECT_THROW(Load(c, WithEntry("0100" "42" "FFFFFF7F")), ECorruptFile);
    // Entry A was added before the second entry's oversized size was read.
    EXPECT_EQ(c.Names(), std::vector<std::string>{"A"});
}

TEST(HKStreams, SourceShorterThanTheFlagsIsAStreamError)
{
    THKStreams c;
    // Fewer than two bytes for the flags raises EStreamError rather than ECorruptFile.
    EXPECT_THROW(Load(c, " "), EStreamError);
    EXPECT_THROW(Load(c, ""), EStreamError);
}

TEST(HKStreams, WeakKeyIsRefusedOnSaveButStillReads)
{
    THKStreams c;
    c.SetEncrypted(true);
    c.SetKey(kWeakKey);
    Add(c, "MEMO1", "Hello");
    TMemoryStream dest(std::string("untouched"));
    dest.SetPosition(9);
    // The weak key is refused before any byte reaches the destination.
    EXPECT_THROW(c.SaveToStream(dest), EWeakKey);
    EXPECT_EQ(dest.Bytes(), "untouched");

    test::TempDir dir;
    const std::string path = dir.File("weak.hks");
    // No file is created when the key is refused.
    EXPECT_THROW(c.SaveToFile(path), EWeakKey);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Written elsewhere under that key: the body stayed plain behind the "encrypted" flag.
    THKStreams reader;
    reader.SetKey(kWeakKey);
    Load(reader, "&*" + Compressed(kPlainHello));
    EXPECT_EQ(Get(reader, "MEMO1"), "Hello");
    // The encrypted flag is still reported from the image.
    EXPECT_TRUE(reader.Encrypted());
}

TEST(HKStreams, KeyOfLength256CannotEncryptAndWritesNothing)
{
    THKStreams c;
    c.SetEncrypted(true);
    c.SetKey(std::string(256, 'k'));
    TMemoryStream dest;
    // A 256-byte key is rejected with invalid_argument before any byte, flags included, is
    // written.
    EXPECT_THROW(c.SaveToStream(dest), std::invalid_argument);
    EXPECT_EQ(dest.Size(), 0);
}

TEST(HKStreams, FilesRoundTrip)
{
    test::TempDir dir;
    const std::string path = dir.File("container.hks");
    THKStreams c;
    c.SetEncrypted(true);
    c.SetKey("file key");
    Add(c, "MEMO1", std::string(40000, 'q') + "end");
    // An existing file is replaced, not appended to.
    test::WriteFileBytes(path, "an older file that is replaced");
    c.SaveToFile(path);
    // Two saves of the same container give the same bytes, so the file can be compared with a
    // fresh save.
    EXPECT_EQ(test::ReadFileBytes(path), Save(c));

    THKStreams back;
    back.SetKey("file key");
    back.LoadFromFile(path);
    EXPECT_EQ(Get(back, "MEMO1"), std::string(40000, 'q') + "end");
    // A missing file raises EFileError, not ECorruptFile.
    EXPECT_THROW(back.LoadFromFile(dir.File("missing.hks")), EFileError);
}

TEST(HKStreams, TwoContainersWorkInTwoThreads)
{
    // Each thread builds its own containers with its own keys and sizes. The check is that results
    // stay correct while both threads compress and encrypt at once.
    auto work = [](const std::string& key, bool& ok) {
        for (int i = 0; i < 20; ++i) {
            THKStreams c;
            c.SetEncrypted(true);
            c.SetKey(key + std::to_string(i));
            const std::string text = key + std::string(3000 + 97 * i, static_cast<char>('a' + i));
            Add(c, "MEMO1", text);
            THKStreams back;
            back.SetKey(key + std::to_string(i));
            Load(back, Save(c));
            // Each flag is written only by its own thread and read after the join.
            ok = ok && Get(back, "MEMO1") == text;
        }
    };
    bool ok1 = true, ok2 = true;
    std::thread t1(work, "first", std::ref(ok1));
    std::thread t2(work, "second", std::ref(ok2));
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

}  // namespace
}  // namespace lw
