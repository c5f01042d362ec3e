#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/base/CodePage.h"
#include "core/base/Errors.h"
#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "core/container/THKStreams.h"
#include "core/crypto/TEllipticCurve.h"
#include "core/keys/KeyStore.h"
#include "core/keys/SealedText.h"
#include "support/TestSupport.h"

namespace lw {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
namespace fs = std::filesystem;

TEST(SealedText, SealsAndUnsealsExactly)
{
    for (const std::string text : {std::string(), std::string("Ann\r\nann@example.org\r\nABCD"),
                                   std::string("\xE9l\xE8ve\r\n", 7)}) {
        const std::string sealed = SealText(text);
        EXPECT_EQ(sealed.substr(0, 4), "262A");
        EXPECT_EQ(sealed.size() % 2, 0u);
        EXPECT_EQ(UnsealText(sealed), text);
        std::string lower = sealed;
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(UnsealText(lower), text);
    }
}

TEST(SealedText, WhatDoesNotUnsealIsTheEmptyText)
{
    const std::string sealed = SealText("secret");
    const std::string cases[] = {
        "",
        "not hex at all",
        sealed.substr(0, sealed.size() - 6),           // cut short
        "2020" + BytesToHex("\x01\x02\x03\x04\x05\x06\x07\x09"),  // wrong marker
        ReadFileBytes(test::FixturePath("baseline.jpg")),
        SealText(std::string("abc\0def", 7)),          // the text stops at its first zero byte
    };
    for (size_t i = 0; i + 1 < std::size(cases); ++i)
        EXPECT_EQ(UnsealText(cases[i]), "") << i;
    EXPECT_EQ(UnsealText(cases[std::size(cases) - 1]), "abc");
}

TEST(SealedText, LinesEndAtCrLf)
{
    EXPECT_EQ(SplitLines("a\r\nb\r\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SplitLines("a\r\nb\r\nc\r\n"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SplitLines("a\r\n\r\nb\nc"), (std::vector<std::string>{"a", "", "b\nc"}));
    EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
    EXPECT_EQ(LineAt(SplitLines("a"), 5), "");
}

// A ".pkey" file as its owner's key pair writes it.
std::string WritePkey(const TempDir& dir, const std::string& file, const std::string& name, const std::string& email,
                      const std::string& key)
{
    const std::string path = dir.File(file);
    SealTextToFile(path, name + "\r\n" + email + "\r\n" + key);
    return path;
}

TEST(KeyArchive, AddsKeysWithTheDuplicateRuleAndWritesTheListRows)
{
    TempDir dir;
    TKeyStore store(dir.Path() / "home");
    EXPECT_TRUE(store.Records().empty());  // no archive yet

    const std::string ann = WritePkey(dir, "ann.pkey", "Ann", "ann@example.org", "A1B2");
    EXPECT_EQ(store.AddPublicKeyFile(ann).message, Msg::KeyArchived);
    const auto lines = SplitLines(*UnsealFile(store.ArchivePath().string()));
    ASSERT_EQ(lines.size(), 36u);  // one key, then the list's empty rows
    EXPECT_EQ(lines[2], "A1B2");
    EXPECT_EQ(lines[3], "");

    EXPECT_EQ(store.AddPublicKeyFile(ann).message, Msg::KeyAlreadyEntered);
    // The same key under another e-mail address is another entry.
    EXPECT_EQ(store.AddPublicKeyFile(WritePkey(dir, "ann2.pkey", "Ann", "ann@work.example", "A1B2")).message,
              Msg::KeyArchived);
    const auto missing = store.AddPublicKeyFile(dir.File("missing.pkey"));
    EXPECT_EQ(missing.kind, KeyOutcome::Kind::Failed);
    EXPECT_NE(missing.reason.find("missing.pkey"), std::string::npos);

    EXPECT_EQ(store.Records(), (std::vector<KeyRecord>{{"Ann", "ann@example.org", "A1B2"},
                                                       {"Ann", "ann@work.example", "A1B2"}}));
}

// A file that is no public key is named as such, not taken for a key already entered, and
// the archive is not touched.
TEST(KeyArchive, FilesThatAreNoPublicKeyAreNamedSo)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    ASSERT_TRUE(store.AddPublicKeyFile(WritePkey(dir, "ann.pkey", "Ann", "ann@x", "A1B2")).ok());
    const std::string archive = ReadFileBytes(store.ArchivePath().string());
    const std::string sealedEmpty = SealText("");
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty file", ""},
        {"a picture", ReadFileBytes(test::FixturePath("baseline.jpg"))},
        {"text that is not hexadecimal", "Ann\nann@x\nA1B2\n"},
        {"a damaged seal", sealedEmpty.substr(0, sealedEmpty.size() - 2) + "G0"},
        {"the empty text sealed", sealedEmpty},
        {"no key line", SealText("Ann\r\nann@x\r\n")},
        {"no name", SealText("\r\nann@x\r\nA1B2")},
    };
    for (const auto& c : cases) {
        WriteFileBytes(dir.File("file.pkey"), c.content);
        const KeyOutcome outcome = store.AddPublicKeyFile(dir.File("file.pkey"));
        EXPECT_EQ(outcome.kind, KeyOutcome::Kind::Refused) << c.what;
        EXPECT_EQ(outcome.message, Msg::NotPublicKeyFile) << c.what;
    }
    EXPECT_EQ(ReadFileBytes(store.ArchivePath().string()), archive);
}

// A sealed container written past the sealing bound, as no writer of ours makes one.
std::string SealedBeyondTheBound(const std::string& text)
{
    THKStreams streams;
    streams.SetEncrypted(true);
    streams.SetKey(kSealPassword);
    TMemoryStream source(text);
    streams.AddStream("MEMO1", &source);
    TMemoryStream image;
    streams.SaveToStream(image);
    return BytesToHex(image.Bytes());
}

// An archive that exists and cannot be read whole lists as empty for the window, but every
// change is refused and the file keeps every byte: writing it over would lose its keys.
TEST(KeyArchive, AnArchiveThatCannotBeReadIsNeverWrittenOver)
{
    TempDir dir;
    TKeyStore source(dir.Path() / "source");
    for (const char* n : {"Ann", "Bob", "Cy"})
        ASSERT_TRUE(source.AddPublicKeyFile(WritePkey(dir, std::string(n) + ".pkey", n, "x@y", n)).ok());
    const std::string good = ReadFileBytes(source.ArchivePath().string());
    std::string oneDigit = good;
    oneDigit[good.size() / 2] = 'G';
    std::string recordLines;
    while (recordLines.size() <= static_cast<size_t>(kMaxSealedTextBytes))
        recordLines += "Someone\r\nsomeone@example.org\r\n" + std::string(64, 'A') + "\r\n";

    const struct {
        const char* what;
        std::string content;
        size_t listed;  // the records a reader for display still finds
    } cases[] = {
        {"one wrong hex digit", oneDigit, 0},
        {"junk after the archive", good + "junk", 0},
        {"cut short", good.substr(0, good.size() - 16), 0},
        {"a line break after it", good + "\n", 0},
        // Reading stops at the zero byte: writing back what was read would drop Bob.
        {"a zero byte in its text", SealText(std::string("Ann\r\nx@y\r\nK\r\n\0Bob\r\nx@y\r\nK\r\n", 26)), 1},
        {"a text beyond the reader's bound", SealedBeyondTheBound(recordLines), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TKeyStore store(dir.Path() / "damaged");
        fs::create_directories(store.Folder());
        WriteFileBytes(store.ArchivePath().string(), c.content);
        EXPECT_EQ(store.Records().size(), c.listed);
        EXPECT_THROW(store.ReadRecords(), EFileError);
        const KeyOutcome added = store.AddPublicKeyFile(dir.File("Ann.pkey"));
        EXPECT_EQ(added.kind, KeyOutcome::Kind::Refused);
        EXPECT_EQ(added.message, Msg::KeyListUnreadable);
        EXPECT_EQ(store.DeleteRecord(0).message, Msg::KeyListUnreadable);
        EXPECT_EQ(store.DeleteRecord(KeyRecord{"Ann", "x@y", "Ann"}).message, Msg::KeyListUnreadable);
        EXPECT_TRUE(ReadFileBytes(store.ArchivePath().string()) == c.content);
    }

    // A file larger than the reader takes at all: refused before reading it.
    TKeyStore huge(dir.Path() / "huge");
    fs::create_directories(huge.Folder());
    WriteFileBytes(huge.ArchivePath().string(), good);
    fs::resize_file(huge.ArchivePath(), kMaxSealedFileBytes + 1);  // sparse: no disk used
    EXPECT_EQ(huge.AddPublicKeyFile(dir.File("Ann.pkey")).message, Msg::KeyListUnreadable);
    EXPECT_EQ(fs::file_size(huge.ArchivePath()), static_cast<uintmax_t>(kMaxSealedFileBytes + 1));
    EXPECT_EQ(ReadFileBytes(huge.ArchivePath().string()).substr(0, good.size()), good);

    // An empty file holds no key to lose: it is an empty archive.
    TKeyStore empty(dir.Path() / "empty");
    fs::create_directories(empty.Folder());
    WriteFileBytes(empty.ArchivePath().string(), "");
    EXPECT_TRUE(empty.ReadRecords().empty());
    EXPECT_EQ(empty.AddPublicKeyFile(dir.File("Ann.pkey")).message, Msg::KeyArchived);
}

// The writer never makes an archive its reader would refuse: an add that would cross the
// bound is refused before anything is written.
TEST(KeyArchive, AnAddBeyondTheReadersBoundIsRefused)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    ASSERT_TRUE(store.AddPublicKeyFile(WritePkey(dir, "ann.pkey", "Ann", "a@x", "KA")).ok());
    const std::string archive = ReadFileBytes(store.ArchivePath().string());
    // A key file as large as a sealed text may be: it reads, but the archive with it and its
    // empty rows would not.
    constexpr int64_t kImageOverhead = 8 + 4 + 2 + 5 + 4;
    std::string name = "Big ";
    while (name.size() < static_cast<size_t>(kMaxSealedTextBytes - kImageOverhead) - 10)
        name += "name " + std::to_string(name.size()) + " ";
    name.resize(static_cast<size_t>(kMaxSealedTextBytes - kImageOverhead) - 10);
    const std::string big = WritePkey(dir, "big.pkey", name, "b@x", "KB");
    EXPECT_THROW(SealText(name + "\r\nb@x\r\nKBB\r\n"), ETooLargeToSeal);

    const KeyOutcome outcome = store.AddPublicKeyFile(big);
    EXPECT_EQ(outcome.kind, KeyOutcome::Kind::Refused);
    EXPECT_EQ(outcome.message, Msg::KeyListFull);
    EXPECT_EQ(ReadFileBytes(store.ArchivePath().string()), archive);
    EXPECT_EQ(store.ReadRecords().size(), 1u);
}

TEST(KeyArchive, KeepsEveryRecordBeyondTheListsTwelveRows)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    for (int i = 0; i < 14; ++i) {
        const std::string n = "User" + std::to_string(i);
        ASSERT_TRUE(store.AddPublicKeyFile(WritePkey(dir, n + ".pkey", n, n + "@x", "K" + std::to_string(i))).ok());
    }
    ASSERT_EQ(store.Records().size(), 14u);
    EXPECT_EQ(SplitLines(*UnsealFile(store.ArchivePath().string())).size(), 45u);  // 14 keys and one empty row
    ASSERT_TRUE(store.DeleteRecord(0).ok());
    EXPECT_EQ(store.Records().front().name, "User1");
    EXPECT_EQ(store.Records().back().name, "User13");
}

TEST(KeyArchive, ReadsArchivesWrittenElsewhere)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    // Accented names are their code-page bytes; an empty-name record is skipped; the text
    // ends in the middle of a record.
    SealTextToFile(store.ArchivePath().string(),
                   "Z\xE9lie\r\nz@x\r\nKZ\r\n\r\n\r\n\r\nBob\r\nbob@x");
    EXPECT_EQ(store.Records(), (std::vector<KeyRecord>{{"Z\xE9lie", "z@x", "KZ"}, {"Bob", "bob@x", ""}}));
}

TEST(KeyArchive, DeletingTheLastKeyDeletesTheFile)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    ASSERT_TRUE(store.AddPublicKeyFile(WritePkey(dir, "a.pkey", "A", "a@x", "KA")).ok());
    ASSERT_TRUE(store.AddPublicKeyFile(WritePkey(dir, "b.pkey", "B", "b@x", "KB")).ok());
    EXPECT_EQ(store.DeleteRecord(5).kind, KeyOutcome::Kind::Refused);
    EXPECT_EQ(store.DeleteRecord(0).message, Msg::KeyDeleted);
    EXPECT_EQ(store.Records(), (std::vector<KeyRecord>{{"B", "b@x", "KB"}}));
    ASSERT_TRUE(store.DeleteRecord(0).ok());
    EXPECT_FALSE(fs::exists(store.ArchivePath()));
}

TEST(KeyPair, CreateChecksInOrder)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    struct Case {
        const char *name, *email, *password;
        Msg expected;
    } cases[] = {
        {"", "", "", Msg::NameMissing},
        {"Ann", "", "", Msg::EmailMissing},
        {"Ann", "ann.example.org", "secret", Msg::EmailInvalid},
        {"Ann", "a@", "12345", Msg::PasswordTooShort},
        // A field that would split into two seed lines could never rebuild the pass phrase.
        {"Ann\r\nX", "a@x", "secret", Msg::NameNotOneLine},
        {"Ann\nX", "a@x", "secret", Msg::NameNotOneLine},
        {"Ann", "a@x\r", "secret", Msg::EmailNotOneLine},
    };
    for (const auto& c : cases) {
        const auto r = store.CreateKeyPair(c.name, c.email, c.password, "12/12/2026", "13:00:00");
        EXPECT_EQ(r.kind, KeyOutcome::Kind::Refused);
        EXPECT_EQ(r.message, c.expected);
    }
    // The key window's limits, counted in characters: 100 é are 200 bytes and still fit.
    auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct LimitCase {
        std::string name, email, password;
        Msg expected;
    } limits[] = {
        {std::string("A\0B", 3), "a@x", "secret", Msg::NameNotOneLine},
        {"Ann", std::string("a@x\0", 4), "secret", Msg::EmailNotOneLine},
        {repeat("é", 101), "a@x", "secret", Msg::NameTooLong},
        {"Ann", repeat("e", 98) + "@xy", "secret", Msg::EmailTooLong},
        {"Ann", "a@x", repeat("p", 81), Msg::PasswordTooLong},
    };
    for (const auto& c : limits) {
        const auto r = store.CreateKeyPair(c.name, c.email, c.password, "12/12/2026", "13:00:00");
        EXPECT_EQ(r.kind, KeyOutcome::Kind::Refused);
        EXPECT_EQ(r.message, c.expected);
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "Personal Keys"));
}

TEST(KeyPair, CreateTakesFieldsAtTheirLimits)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    const std::string name(100, 'n');
    const std::string email = std::string(98, 'e') + "@x";
    ASSERT_TRUE(store.CreateKeyPair(name, email, std::string(80, 'p'), "d", "t").ok());
    EXPECT_EQ(*store.OwnerName(), name);
}

// Names, addresses and the date and time lines are stored texts: Windows-1252 whenever it
// holds every character, otherwise the UTF-8 mark and UTF-8. The limits count characters.
TEST(KeyPair, FieldsAreStoredByTheStoredTextRule)
{
    const std::string mark = "\xEF\xBB\xBF";
    std::string greek100;
    for (int i = 0; i < 100; ++i)
        greek100 += "λ";
    struct Case {
        std::string name, email, time;
        std::string storedName, storedEmail, storedTime;
    } cases[] = {
        {"Gruß…", "zoé@example.org", "13:00:00", "\x47\x72\x75\xDF\x85", "zo\xE9@example.org", "13:00:00"},
        {"Ñ€", "n@x", "13:00:00", "\xD1\x80", "n@x", "13:00:00"},
        {"Αλέξης", "alexis@παράδειγμα.gr", "13:00:00", mark + "Αλέξης", mark + "alexis@παράδειγμα.gr", "13:00:00"},
        {"李雷 🙂", "li@example.cn", "下午1:00:00", mark + "李雷 🙂", "li@example.cn", mark + "下午1:00:00"},
        {greek100, "g@x", "t", mark + greek100, "g@x", "t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TKeyStore store(dir.Path() / "own");
        ASSERT_TRUE(store.CreateKeyPair(c.name, c.email, "secret1", "13/12/2026", c.time).ok());
        const auto seed = SplitLines(*UnsealFile(store.SecretKeyPath().string()));
        ASSERT_EQ(seed.size(), 5u);
        EXPECT_EQ(seed[0], c.storedName);
        EXPECT_EQ(seed[1], c.storedEmail);
        EXPECT_EQ(seed[3], c.storedTime);
        // The pass phrase takes the seed lines as stored; the password keeps its own bytes.
        EXPECT_EQ(*store.PassPhrase("secret1"),
                  "secret1" + c.storedName + c.storedEmail + "13/12/2026" + c.storedTime + seed[4]);
        const auto pkey = SplitLines(*UnsealFile(store.PublicKeyPath().string()));
        EXPECT_EQ(pkey.at(0), c.storedName);
        EXPECT_EQ(pkey.at(1), c.storedEmail);
        EXPECT_EQ(FromCodePage(pkey.at(0)), c.name);
        EXPECT_EQ(FromCodePage(pkey.at(1)), c.email);

        // A friend's archive holds the same bytes.
        TKeyStore friendStore(dir.Path() / "friend");
        ASSERT_TRUE(store.ExportPublicKey(dir.File("own.pkey")).ok());
        ASSERT_TRUE(friendStore.AddPublicKeyFile(dir.File("own.pkey")).ok());
        EXPECT_EQ(friendStore.Records().at(0).name, c.storedName);
        EXPECT_EQ(friendStore.Records().at(0).email, c.storedEmail);
    }
}

TEST(KeyPair, CreateWritesSeedAndPublicKeyFiles)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    EXPECT_FALSE(store.HasKeyPair());
    EXPECT_FALSE(store.PassPhrase("secret1"));
    ASSERT_EQ(store.CreateKeyPair("Zoé", "zoe@example.org", "123456", "12/12/2026", "13:00:00").message,
              Msg::KeysCreated);
    EXPECT_TRUE(store.HasKeyPair());

    const auto seed = SplitLines(*UnsealFile(store.SecretKeyPath().string()));
    ASSERT_EQ(seed.size(), 5u);
    EXPECT_EQ(seed[0], "Zo\xE9");
    EXPECT_EQ(seed[2], "12/12/2026");
    EXPECT_EQ(seed[4].size(), 40u);
    EXPECT_EQ(seed[4].find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(*store.PassPhrase("123456"), "123456Zo\xE9zoe@example.org12/12/202613:00:00" + seed[4]);

    const std::string pkey = *UnsealFile(store.PublicKeyPath().string());
    const auto lines = SplitLines(pkey);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(pkey.substr(pkey.size() - 2) == "\r\n", false);  // no break after the key
    EXPECT_FALSE(lines[2].empty());

    struct stat st {};
    ASSERT_EQ(::stat(store.SecretKeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The same inputs again make another pair: the random seed line differs.
    ASSERT_TRUE(store.CreateKeyPair("Zoé", "zoe@example.org", "123456", "12/12/2026", "13:00:00").ok());
    EXPECT_NE(SplitLines(*UnsealFile(store.PublicKeyPath().string()))[2], lines[2]);
}

// True when the stored public key is the one the password and the stored seed lines make.
bool PairWorks(const TKeyStore& store, const std::string& password)
{
    const auto phrase = store.PassPhrase(password);
    const auto pkey = UnsealFile(store.PublicKeyPath().string());
    if (!phrase || !pkey)
        return false;
    TEllipticCurve curve;
    curve.SetIOMode(TMode::Hex);
    curve.SetPassPhrase(*phrase);
    curve.MakeKey();
    return curve.Valid() && curve.KeyPublic() == LineAt(SplitLines(*pkey), 2);
}

std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The pair is replaced as one folder, with or without the file system's folder swap: files a
// user keeps beside the keys stay, the folder keeps its permissions, a folder that is a
// symbolic link stays one, and nothing is left beside it.
TEST(KeyPair, ReplacingKeepsWhatElseTheFolderHolds)
{
    for (const bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "folder swap" : "two renames");
        if (!exchange)
            ::setenv("LANTERNWICK_TEST_NO_RENAME_EXCHANGE", "1", 1);
        TempDir dir;
        TKeyStore store(dir.Path());
        ASSERT_TRUE(store.CreateKeyPair("Ann", "a@x", "first password", "d", "t").ok());
        const fs::path pair = store.SecretKeyPath().parent_path();
        WriteFileBytes((pair / "notes.txt").string(), "mine");
        fs::permissions(pair, fs::perms::owner_all);
        ASSERT_TRUE(store.CreateKeyPair("Ann", "a@x", "second password", "d", "t").ok());
        EXPECT_TRUE(PairWorks(store, "second password"));
        EXPECT_EQ(ReadFileBytes((pair / "notes.txt").string()), "mine");
        EXPECT_EQ(fs::status(pair).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"Keys.lock", "Personal Keys"}));

        // A "Personal Keys" that links elsewhere: the folder it names is replaced.
        TKeyStore linked(dir.Path() / "linked");
        fs::create_directories(linked.Folder());
        fs::create_directory(dir.Path() / "elsewhere");
        fs::create_directory_symlink(dir.Path() / "elsewhere", linked.Folder() / "Personal Keys");
        ASSERT_TRUE(linked.CreateKeyPair("Bo", "b@x", "third password", "d", "t").ok());
        ASSERT_TRUE(linked.CreateKeyPair("Bo", "b@x", "fourth password", "d", "t").ok());
        EXPECT_TRUE(fs::is_symlink(linked.Folder() / "Personal Keys"));
        EXPECT_TRUE(PairWorks(linked, "fourth password"));
        EXPECT_EQ(FolderNames(dir.Path() / "elsewhere"), (std::vector<std::string>{"Key.pkey", "Key.skey"}));
        ::unsetenv("LANTERNWICK_TEST_NO_RENAME_EXCHANGE");
    }
}

// Without leave to replace, a pair that exists by the time the lock is held stays as it is.
TEST(KeyPair, CreateWithoutLeaveKeepsAnExistingPair)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    ASSERT_TRUE(store.CreateKeyPair("Ann", "a@x", "first password", "d", "t", false).ok());
    const std::string skey = ReadFileBytes(store.SecretKeyPath().string());
    const std::string pkey = ReadFileBytes(store.PublicKeyPath().string());
    const KeyOutcome again = store.CreateKeyPair("Bo", "b@x", "second password", "d", "t", false);
    EXPECT_EQ(again.kind, KeyOutcome::Kind::Refused);
    EXPECT_EQ(again.message, Msg::KeyPairExists);
    EXPECT_EQ(ReadFileBytes(store.SecretKeyPath().string()), skey);
    EXPECT_EQ(ReadFileBytes(store.PublicKeyPath().string()), pkey);
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"Keys.lock", "Personal Keys"}));
}

// What an interrupted replacement leaves is settled by the next use of the pair, to the whole
// old pair or the whole new one.
TEST(KeyPair, LeftoversOfAnInterruptedReplacementAreSettled)
{
    TempDir dir;
    TKeyStore old(dir.Path() / "old");
    TKeyStore fresh(dir.Path() / "new");
    ASSERT_TRUE(old.CreateKeyPair("Ann", "a@x", "old password", "d", "t").ok());
    ASSERT_TRUE(fresh.CreateKeyPair("Ann", "a@x", "new password", "d", "t").ok());
    const auto copyPair = [](const TKeyStore& from, const fs::path& to, bool whole) {
        fs::create_directories(to);
        fs::copy_file(from.SecretKeyPath(), to / "Key.skey");
        if (whole)
            fs::copy_file(from.PublicKeyPath(), to / "Key.pkey");
    };
    enum class Expect { Old, New };
    const struct {
        const char* when;
        bool live, liveIsNew, staged, stagedWhole, parked;
        Expect expect;
    } cases[] = {
        {"killed while the new pair was written", true, false, true, false, false, Expect::Old},
        {"killed before the swap", true, false, true, true, false, Expect::Old},
        {"killed after the swap", true, true, true, true, false, Expect::New},
        {"killed between the two renames", false, false, true, true, true, Expect::Old},
        {"killed after the two renames", true, true, false, false, true, Expect::New},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        TempDir home;
        TKeyStore store(home.Path());
        const TKeyStore& liveSource = c.liveIsNew ? fresh : old;
        if (c.live)
            copyPair(liveSource, home.Path() / "Personal Keys", true);
        if (c.staged)
            copyPair(c.liveIsNew ? old : fresh, home.Path() / ".Personal Keys.new", c.stagedWhole);
        if (c.parked)
            copyPair(old, home.Path() / ".Personal Keys.old", true);
        // A user's file in the old folder, wherever the old folder now is.
        const fs::path oldFolder = !c.live ? home.Path() / ".Personal Keys.old"
                                   : c.liveIsNew ? home.Path() / (c.staged ? ".Personal Keys.new" : ".Personal Keys.old")
                                                 : home.Path() / "Personal Keys";
        WriteFileBytes((oldFolder / "notes.txt").string(), "mine");

        EXPECT_TRUE(store.HasKeyPair());
        EXPECT_TRUE(PairWorks(store, c.expect == Expect::Old ? "old password" : "new password"));
        EXPECT_EQ(FolderNames(home.Path()), (std::vector<std::string>{"Keys.lock", "Personal Keys"}));
        EXPECT_EQ(ReadFileBytes(home.File("Personal Keys/notes.txt")), "mine");
    }
}

TEST(KeyPair, ExportCopiesThePublicKeyFile)
{
    TempDir dir;
    TKeyStore store(dir.Path() / "home");
    EXPECT_EQ(store.ExportPublicKey(dir.File("x")).message, Msg::NoKeyCreated);
    ASSERT_TRUE(store.CreateKeyPair("Alice", "alice@x", "secret", "d", "t").ok());
    EXPECT_EQ(*store.OwnerName(), "Alice");

    struct Case {
        const char* typed;
        const char* written;
    } cases[] = {{"Alice.pkey", "Alice.pkey"}, {"Alice.PKEY", "Alice.PKEY"}, {"Alice.key", "Alice.key.pkey"}};
    const std::string source = ReadFileBytes(store.PublicKeyPath().string());
    for (const auto& c : cases) {
        std::string written;
        EXPECT_EQ(store.ExportPublicKey(dir.File(c.typed), &written).message, Msg::KeyExported);
        EXPECT_EQ(written, dir.File(c.written));
        EXPECT_EQ(ReadFileBytes(written), source);
        EXPECT_EQ(fs::last_write_time(written), fs::last_write_time(store.PublicKeyPath()));
    }
    // Exporting onto the key pair's own file leaves it as it is.
    EXPECT_EQ(store.ExportPublicKey(store.PublicKeyPath().string()).message, Msg::KeyExported);
    EXPECT_EQ(ReadFileBytes(store.PublicKeyPath().string()), source);

    fs::remove(store.PublicKeyPath());
    EXPECT_EQ(store.ExportPublicKey(dir.File("y")).message, Msg::SourceAbsent);
}

TEST(KeyFolder, ResolvesAsDocumented)
{
    TempDir dir;
    const fs::path program = dir.Path() / "program";
    const fs::path user = dir.Path() / "user";
    fs::create_directories(program);
    EXPECT_EQ(ResolveKeyFolder(std::string("/keys"), program, user), fs::path("/keys"));
    EXPECT_EQ(ResolveKeyFolder(std::nullopt, program, user), user);
    fs::create_directories(program / "Personal Keys");
    EXPECT_EQ(ResolveKeyFolder(std::string(), program, user), program);
}


// The archive's bound is its own, far above a message's: thousands of records open.
TEST(KeyArchive, AnArchiveOfThousandsOfRecordsOpens)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; ++i) {
        lines.push_back("User number " + std::to_string(i));
        lines.push_back("user" + std::to_string(i) + "@example.org");
        lines.push_back(std::string(80, "0123456789ABCDEF"[i % 16]) + std::to_string(i));
    }
    SealTextToFile(store.ArchivePath().string(), JoinLines(lines));
    const auto records = store.ReadRecords();
    ASSERT_EQ(records.size(), 5000u);
    EXPECT_EQ(records.back().name, "User number 4999");
}

TEST(KeyPair, PassPhraseUsesTheWindows1252BytesOfThePassword)
{
    TempDir dir;
    TKeyStore store(dir.Path());
    ASSERT_TRUE(store.CreateKeyPair("Zoé", "zoe@example.org", "ß£abcd", "d", "t").ok());
    EXPECT_EQ(store.PassPhrase("ß£abcd")->substr(0, 6), "\xDF\xA3" "abcd");
}

TEST(KeyFiles, SpecialAndOversizedFilesAreNotRead)
{
    TempDir dir;
    const std::string fifo = dir.File("friend.pkey");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TKeyStore store(dir.Path() / "home");
    // Neither waits for a writer.
    EXPECT_EQ(store.AddPublicKeyFile(fifo).kind, KeyOutcome::Kind::Failed);
    EXPECT_EQ(store.AddPublicKeyFile("/dev/zero").kind, KeyOutcome::Kind::Failed);
    EXPECT_EQ(UnsealFile(fifo), std::nullopt);
    const std::string big = dir.File("big.pkey");
    WriteFileBytes(big, "");
    std::filesystem::resize_file(big, kMaxSealedFileBytes + 1);  // sparse: no disk used
    EXPECT_EQ(UnsealFile(big), std::nullopt);
    EXPECT_EQ(store.AddPublicKeyFile(big).kind, KeyOutcome::Kind::Failed);
}

// The one rule both programs follow. A relative XDG_DATA_HOME is ignored, as the XDG rules
// say; without HOME the user database's home folder is used.
TEST(KeyFolder, DefaultFollowsTheXdgRules)
{
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const fs::path databaseHome = user->pw_dir;
    struct Case {
        std::map<std::string, std::string> env;
        fs::path expected;
    };
    const std::vector<Case> cases {
        {{{"HOME", "/home/u"}}, "/home/u/.local/share/Lanternwick"},
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}}, "/data/Lanternwick"},
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative/data"}}, "/home/u/.local/share/Lanternwick"},
        {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", ""}}, "/home/u/.local/share/Lanternwick"},
        {{}, databaseHome / ".local/share/Lanternwick"},
        {{{"HOME", ""}}, databaseHome / ".local/share/Lanternwick"},
        {{{"XDG_DATA_HOME", "relative"}}, databaseHome / ".local/share/Lanternwick"},
        {{{"HOME", "/home/u"}, {"LANTERNWICK_HOME", "/portable"}}, "/portable"},
    };
    for (const Case& c : cases) {
        const auto lookup = [&](const char* name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(DefaultKeyFolder(lookup, "/nonexistent/program"), c.expected) << c.expected;
    }
}

}  // namespace
}  // namespace lw
