#include "core/keys/KeyStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/base/AtomicFile.h"
#include "core/base/CodePage.h"
#include "core/base/Errors.h"
#include "core/base/RemoveOnInterrupt.h"
#include "core/base/SecureRandom.h"
#include "core/base/Wipe.h"
#include "core/base/Stream.h"
#include "core/crypto/TEllipticCurve.h"
#include "core/crypto/SHA.h"
#include "core/keys/SealedText.h"

namespace lw {
namespace fs = std::filesystem;

namespace {

constexpr size_t kGridRows = 12;  // the key list's rows: a heading and 11 data rows
constexpr int kMakeKeyTries = 16;

// The alphabet of the random string behind the fifth seed line, as Windows-1252 bytes.
const std::string kSeedAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890,?;.:/!@'&+-*%$"
    "\xB0\xE9\xE8\xE0\xE7`#^\xA8~=(){}[]_|\xB2\xB5\xA3\xA7";

KeyOutcome Done(Msg m)
{
    return {KeyOutcome::Kind::Done, m, {}};
}
KeyOutcome Refused(Msg m)
{
    return {KeyOutcome::Kind::Refused, m, {}};
}
KeyOutcome Failed(std::string reason)
{
    return {KeyOutcome::Kind::Failed, Msg::Failed, std::move(reason)};
}

bool UpperExtensionIs(const std::string& path, const char* upperExt)
{
    const std::string ext = fs::path(path).extension().string();
    if (ext.size() != std::char_traits<char>::length(upperExt))
        return false;
    for (size_t i = 0; i < ext.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(ext[i])) != upperExt[i])
            return false;
    return true;
}


// The cell a value lands in: the key list never holds an empty cell in a filled row.
std::string Cell(const std::string& value)
{
    return value.empty() ? std::string(" ") : value;
}

}  // namespace

fs::path ResolveKeyFolder(const std::optional<std::string>& homeVariable, const fs::path& programFolder,
                          const fs::path& userDataFolder)
{
    if (homeVariable && !homeVariable->empty())
        return fs::path(*homeVariable);
    std::error_code ec;
    const bool holdsKeys =
        fs::exists(programFolder / "Keys.dat", ec) || fs::exists(programFolder / "Personal Keys", ec);
    if (!programFolder.empty() && holdsKeys && ::access(programFolder.c_str(), W_OK) == 0)
        return programFolder;
    return userDataFolder;
}

fs::path UserDataFolder(const EnvironmentLookup& environment)
{
    if (const auto xdg = environment("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute())
        return *xdg;
    std::optional<std::string> home = environment("HOME");
    if (!home || home->empty()) {
        home.reset();
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
            home = user->pw_dir;
    }
    return fs::path(home.value_or("/")) / ".local" / "share";
}

fs::path DefaultKeyFolder(const EnvironmentLookup& environment, const fs::path& programFolder)
{
    return ResolveKeyFolder(environment("LANTERNWICK_HOME"), programFolder, UserDataFolder(environment) / "Lanternwick");
}

fs::path DefaultKeyFolder()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path();
    return DefaultKeyFolder(
        [](const char* name) -> std::optional<std::string> {
            const char* value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
        program);
}

TKeyStore::TKeyStore(fs::path folder) : folder_(std::move(folder)) {}

fs::path TKeyStore::ArchivePath() const
{
    return folder_ / "Keys.dat";
}
fs::path TKeyStore::SecretKeyPath() const
{
    return folder_ / "Personal Keys" / "Key.skey";
}
fs::path TKeyStore::PublicKeyPath() const
{
    return folder_ / "Personal Keys" / "Key.pkey";
}

namespace {

// Every read-change-write of the key files holds this file's lock, in both programs, so two
// changes at once are made one after the other and neither is lost. The file is never
// removed: a lock on a name that another process could unlink and create again locks nothing.
constexpr char kLockFileName[] = "Keys.lock";
// A new key pair is built whole in a folder beside "Personal Keys" (".Personal Keys.new")
// and swapped with it in one step; the folder it replaced is removed afterwards. Where the
// file system cannot swap, the old folder is first parked as ".Personal Keys.old".
constexpr char kPairFolderName[] = "Personal Keys";
constexpr const char* kPairFileNames[] = {"Key.skey", "Key.pkey"};

class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
    {
        const fs::path path = folder / kLockFileName;
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd_ < 0)
            throw EFileError("Cannot open the lock file", path.string(), errno);
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd_);
            throw EFileError("Cannot lock", path.string(), error);
        }
    }
    ~FolderLock() { ::close(fd_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

bool IsFolder(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void SyncFolder(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writes a file that must not exist yet, through to the disk.
void WriteNewFile(const fs::path& path, std::string_view bytes, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        throw EFileError("Cannot create", path.string(), errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw EFileError("Cannot write", path.string(), error);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int error = errno;
        ::close(fd);
        throw EFileError("Cannot write", path.string(), error);
    }
    if (::close(fd) != 0 && errno != EINTR)
        throw EFileError("Cannot write", path.string(), errno);
}

// Moves a name into another folder unless that folder already has it.
bool MoveWithoutReplacing(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // No exclusive rename here: the lock keeps our own programs out of the folder meanwhile.
    return !Exists(to) && ::rename(from.c_str(), to.c_str()) == 0;
}

// Removes a key-pair folder that is no longer in use: its two key files go; anything else a
// user kept there goes back into the live folder, where it was. A name the live folder
// already has stays, and so does the folder with it: nothing the user put there is lost.
void DisposeOfPairFolder(const fs::path& folder, const fs::path& live)
{
    for (const char* name : kPairFileNames)
        if (::unlink((folder / name).c_str()) != 0 && errno != ENOENT)
            throw EFileError("Cannot delete", (folder / name).string(), errno);
    if (DIR* dir = ::opendir(folder.c_str())) {
        std::vector<std::string> others;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                others.push_back(name);
        }
        ::closedir(dir);
        if (!others.empty() && IsFolder(live))
            for (const auto& name : others)
                MoveWithoutReplacing(folder / name, live / name);
    }
    if (::rmdir(folder.c_str()) != 0 && errno != ENOENT)
        throw EFileError("Cannot delete the folder", folder.string(), errno);
}

// Where the key pair lives and the two names beside it. A "Personal Keys" that is a symbolic
// link stays one: the folder it points to is the one replaced, with the names beside it.
struct PairPlaces {
    fs::path live, staged, parked;
};

PairPlaces PairPlacesOf(const fs::path& folder)
{
    fs::path live = folder / kPairFolderName;
    struct stat st {};
    if (::lstat(live.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path target = fs::weakly_canonical(live, ec);
        if (!ec && !target.filename().empty())
            live = target;
    }
    const std::string name = live.filename().string();
    return {live, live.parent_path() / ("." + name + ".new"), live.parent_path() / ("." + name + ".old")};
}

// The same for a folder no longer used, where a failure changes nothing for the pair.
void TryDisposeOfPairFolder(const fs::path& folder, const fs::path& live) noexcept
{
    try {
        DisposeOfPairFolder(folder, live);
    } catch (...) {
        // Left for the next replacement to tidy.
    }
}

// Brings the key-pair folders back to one whole pair after an interrupted replacement: an
// old pair parked and not yet replaced goes back in place; a new pair never swapped in, or an
// old one swapped out, is removed. Called with the folder's lock held.
void SettlePairFolders(const PairPlaces& at)
{
    if (!Exists(at.live) && IsFolder(at.parked) && ::rename(at.parked.c_str(), at.live.c_str()) != 0)
        throw EFileError("Cannot put back", at.live.string(), errno);
    for (const fs::path& leftover : {at.staged, at.parked})
        if (IsFolder(leftover))
            DisposeOfPairFolder(leftover, at.live);
}

// Swapping two folders is not offered by every file system; the tests can also ask for the
// road that does without it.
bool CanExchange()
{
    static const bool exchange = std::getenv("LANTERNWICK_TEST_NO_RENAME_EXCHANGE") == nullptr;
    return exchange;
}

// Puts a new key pair in place of the old one as a whole: after an interruption at any moment
// the folder holds the whole old pair or the whole new one (SettlePairFolders tidies what is
// left beside it). Called with the folder's lock held and interrupts held back.
void ReplaceKeyPair(const fs::path& folder, std::string_view skey, std::string_view pkey)
{
    const PairPlaces at = PairPlacesOf(folder);
    SettlePairFolders(at);
    struct stat liveStat {};
    const bool hasLive = ::stat(at.live.c_str(), &liveStat) == 0 && S_ISDIR(liveStat.st_mode);

    if (::mkdir(at.staged.c_str(), 0777) != 0)
        throw EFileError("Cannot create the folder", at.staged.string(), errno);
    try {
        if (hasLive)
            ::chmod(at.staged.c_str(), liveStat.st_mode & 07777);  // the folder keeps its permissions
        WriteNewFile(at.staged / "Key.skey", skey, 0600);
        WriteNewFile(at.staged / "Key.pkey", pkey, 0666);
        SyncFolder(at.staged);
    } catch (...) {
        TryDisposeOfPairFolder(at.staged, at.live);
        throw;
    }
    const auto fail = [&](const char* what, int error) {
        TryDisposeOfPairFolder(at.staged, at.live);
        throw EFileError(what, at.live.string(), error);
    };

    if (!hasLive) {
        if (::rename(at.staged.c_str(), at.live.c_str()) != 0)
            fail("Cannot create", errno);
        SyncFolder(at.live.parent_path());
        return;
    }
    if (CanExchange()) {
        if (::renameat2(AT_FDCWD, at.staged.c_str(), AT_FDCWD, at.live.c_str(), RENAME_EXCHANGE) == 0) {
            SyncFolder(at.live.parent_path());
            TryDisposeOfPairFolder(at.staged, at.live);  // now the old pair
            return;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            fail("Cannot replace", errno);
    }
    // Two renames: in between there is no live folder, and SettlePairFolders puts the parked
    // old pair back.
    if (::rename(at.live.c_str(), at.parked.c_str()) != 0)
        fail("Cannot replace", errno);
    SyncFolder(at.live.parent_path());
    if (::rename(at.staged.c_str(), at.live.c_str()) != 0) {
        const int error = errno;
        SettlePairFolders(at);
        throw EFileError("Cannot replace", at.live.string(), error);
    }
    SyncFolder(at.live.parent_path());
    TryDisposeOfPairFolder(at.parked, at.live);
}

// The archive's text for reading; a missing archive is an empty one. Throws when it exists
// but cannot be read; what does not unseal reads as the empty text.
std::string ArchiveText(const fs::path& path)
{
    std::error_code ec;
    if (!fs::exists(path, ec))
        return {};
    return UnsealText(ReadWholeFile(path.string(), kMaxSealedFileBytes));
}

// The archive's text for a change: missing or empty, it is empty; nothing when it exists and
// does not unseal whole (or is beyond what the reader takes). Throws when it cannot be read.
std::optional<std::string> ArchiveTextForChange(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return std::string();
        throw EFileError("Cannot open", path.string(), errno);
    }
    if (S_ISREG(st.st_mode) && st.st_size > kMaxSealedFileBytes)
        return std::nullopt;
    const std::string content = ReadWholeFile(path.string(), kMaxSealedFileBytes);
    if (content.empty())
        return std::string();
    return UnsealTextExactly(content);
}

std::vector<KeyRecord> RecordsOf(const std::string& text)
{
    const auto lines = SplitLines(text);
    std::vector<KeyRecord> records;
    for (size_t i = 0; 3 * i <= lines.size(); ++i) {
        if (LineAt(lines, 3 * i).empty())
            continue;
        records.push_back({LineAt(lines, 3 * i), LineAt(lines, 3 * i + 1), LineAt(lines, 3 * i + 2)});
    }
    return records;
}

// The archive as the key list writes it: every record, then empty records up to one row
// past the list's last row. An archive its reader would refuse raises ETooLargeToSeal before
// anything is written.
void WriteArchive(const fs::path& path, const std::vector<KeyRecord>& records)
{
    std::vector<std::string> lines;
    for (const auto& r : records) {
        lines.push_back(Cell(r.name));
        lines.push_back(Cell(r.email));
        lines.push_back(Cell(r.publicKey));
    }
    const size_t rows = std::max(kGridRows, records.size() + 1);
    lines.resize(3 * rows);
    SealTextToFile(path.string(), JoinLines(lines));
}

}  // namespace

std::vector<KeyRecord> TKeyStore::ReadRecords() const
{
    const auto text = ArchiveTextForChange(ArchivePath());
    if (!text)
        throw EFileError("Cannot read the key list", ArchivePath().string(),
                         std::string("it is damaged or not a key list, and is left as it is"));
    return RecordsOf(*text);
}

std::vector<KeyRecord> TKeyStore::Records() const
{
    try {
        return RecordsOf(ArchiveText(ArchivePath()));
    } catch (const std::exception&) {
        return {};
    }
}

KeyOutcome TKeyStore::ChangeArchive(const std::function<KeyOutcome(std::vector<KeyRecord>&)>& change)
{
    try {
        fs::create_directories(folder_);
        const FolderLock lock(folder_);
        const auto text = ArchiveTextForChange(ArchivePath());
        // An archive that cannot be read whole is never written over: its keys would be lost.
        if (!text)
            return Refused(Msg::KeyListUnreadable);
        auto records = RecordsOf(*text);
        KeyOutcome outcome = change(records);
        if (!outcome.ok())
            return outcome;
        if (records.empty()) {
            if (::unlink(ArchivePath().c_str()) != 0 && errno != ENOENT)
                throw EFileError("Cannot delete", ArchivePath().string(), errno);
        } else {
            WriteArchive(ArchivePath(), records);
        }
        return outcome;
    } catch (const ETooLargeToSeal&) {
        return Refused(Msg::KeyListFull);
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}

KeyOutcome TKeyStore::AddPublicKeyFile(const std::string& pkeyPath)
{
    std::optional<std::string> text;
    try {
        text = UnsealTextExactly(ReadWholeFile(pkeyPath, kMaxSealedFileBytes));
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
    const auto lines = SplitLines(text.value_or(std::string()));
    const KeyRecord key{LineAt(lines, 0), LineAt(lines, 1), LineAt(lines, 2)};
    // A key file names its owner and holds a key; anything else (a file that does not unseal,
    // an empty one, another sealed text) is no public key and must not pass for a duplicate.
    if (!text || key.name.empty() || key.publicKey.empty())
        return Refused(Msg::NotPublicKeyFile);
    return ChangeArchive([&key](std::vector<KeyRecord>& records) {
        // A key is a duplicate only when all three values match a stored row exactly.
        for (const auto& r : records)
            if (KeyRecord{Cell(r.name), Cell(r.email), Cell(r.publicKey)} == key)
                return Refused(Msg::KeyAlreadyEntered);
        records.push_back(key);
        return Done(Msg::KeyArchived);
    });
}

KeyOutcome TKeyStore::DeleteRecord(size_t index)
{
    return ChangeArchive([index](std::vector<KeyRecord>& records) {
        if (index >= records.size())
            return Refused(Msg::NoRecipient);
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
        return Done(Msg::KeyDeleted);
    });
}

KeyOutcome TKeyStore::DeleteRecord(const KeyRecord& record)
{
    return ChangeArchive([&record](std::vector<KeyRecord>& records) {
        const auto at = std::find(records.begin(), records.end(), record);
        if (at == records.end())
            return Refused(Msg::NoRecipient);
        records.erase(at);
        return Done(Msg::KeyDeleted);
    });
}

void TKeyStore::SettleKeyPair() const
{
    // Only after an interrupted replacement is there anything to do.
    const PairPlaces at = PairPlacesOf(folder_);
    if (!Exists(at.staged) && !Exists(at.parked))
        return;
    try {
        const FolderLock lock(folder_);
        const InterruptsHeld held;
        SettlePairFolders(at);
    } catch (const std::exception&) {
        // A reader that cannot tidy (a folder it cannot write) reads what is there.
    }
}

bool TKeyStore::HasKeyPair() const
{
    SettleKeyPair();
    std::error_code ec;
    return fs::exists(SecretKeyPath(), ec);
}

std::optional<Msg> KeyPairFieldsRefusal(const std::string& name, const std::string& email, const std::string& password)
{
    // The seed is stored one field a line: a line break or NUL inside a field would shift
    // the lines, and the pass phrase could never be rebuilt.
    auto oneLine = [](const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; };
    if (name.empty())
        return Msg::NameMissing;
    if (!oneLine(name))
        return Msg::NameNotOneLine;
    if (CountCharacters(name) > kMaxKeyNameCharacters)
        return Msg::NameTooLong;
    if (email.empty())
        return Msg::EmailMissing;
    if (!oneLine(email))
        return Msg::EmailNotOneLine;
    if (CountCharacters(email) > kMaxKeyEmailCharacters)
        return Msg::EmailTooLong;
    if (email.find('@') == std::string::npos)
        return Msg::EmailInvalid;
    if (CountCharacters(password) < kMinKeyPasswordCharacters)
        return Msg::PasswordTooShort;
    if (CountCharacters(password) > kMaxKeyPasswordCharacters)
        return Msg::PasswordTooLong;
    return std::nullopt;
}

KeyOutcome TKeyStore::CreateKeyPair(const std::string& name, const std::string& email, const std::string& password,
    const std::string& dateText, const std::string& timeText, bool mayReplace)
{
    if (const auto refusal = KeyPairFieldsRefusal(name, email, password))
        return Refused(*refusal);
    try {
        std::string random(100, '\0');
        for (auto& c : random)
            c = kSeedAlphabet[SecureRandomBelow(static_cast<uint32_t>(kSeedAlphabet.size()))];
        TSHA sha;
        sha.Init();
        sha.HashString(random);
        sha.Finish();
        const std::string digest = sha.GetHashString();
        sha.Burn();

        // Stored texts like any other; the pass phrase takes the seed lines as stored.
        const std::vector<std::string> seed = {ToCodePage(name), ToCodePage(email), ToCodePage(dateText),
                                               ToCodePage(timeText), digest};
        std::string passPhrase = KeyTextToCodePage(password);
        ScopedWipe wipePhrase(passPhrase);
        for (const auto& line : seed)
            passPhrase += line;

        TEllipticCurve curve;
        curve.SetIOMode(TMode::Hex);
        bool valid = false;
        for (int i = 0; i < kMakeKeyTries && !valid; ++i) {
            curve.SetPassPhrase(passPhrase);
            curve.MakeKey();
            valid = curve.Valid();
        }
        if (!valid)
            return Failed("no key pair could be made from this pass phrase");

        const std::string skey = SealText(JoinLines(seed));
        const std::string pkey = SealText(seed[0] + "\r\n" + seed[1] + "\r\n" + curve.KeyPublic());
        fs::create_directories(folder_);
        const FolderLock lock(folder_);
        // Interrupts wait for the few steps on the disk; a kill -9 meets a state that the
        // next use settles.
        const InterruptsHeld held;
        if (!mayReplace) {
            SettlePairFolders(PairPlacesOf(folder_));
            std::error_code ec;
            if (fs::exists(SecretKeyPath(), ec))
                return Refused(Msg::KeyPairExists);
        }
        ReplaceKeyPair(folder_, skey, pkey);
        return Done(Msg::KeysCreated);
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}

std::optional<std::string> TKeyStore::OwnerName() const
{
    SettleKeyPair();
    const auto text = UnsealFile(SecretKeyPath().string());
    if (!text)
        return std::nullopt;
    return LineAt(SplitLines(*text), 0);
}

KeyOutcome TKeyStore::ExportPublicKey(const std::string& dest, std::string* writtenPath)
{
    SettleKeyPair();
    if (!UnsealFile(SecretKeyPath().string()))
        return Refused(Msg::NoKeyCreated);
    std::string target = dest;
    if (!UpperExtensionIs(target, ".PKEY"))
        target += ".pkey";
    if (writtenPath)
        *writtenPath = target;
    std::string bytes;
    struct stat st {};
    try {
        bytes = ReadWholeFile(PublicKeyPath().string(), kMaxSealedFileBytes);
        if (::stat(PublicKeyPath().c_str(), &st) != 0)
            throw EFileError("Cannot open", PublicKeyPath().string(), errno);
    } catch (const std::exception&) {
        return Refused(Msg::SourceAbsent);
    }
    try {
        std::error_code ec;
        if (fs::equivalent(target, PublicKeyPath(), ec))
            return Done(Msg::KeyExported);  // the file already is the export
        ReplaceFileContents(target, bytes);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (::utimensat(AT_FDCWD, target.c_str(), times, 0) != 0)
            throw EFileError("Cannot set the time of", target, errno);
        return Done(Msg::KeyExported);
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}

std::optional<std::string> TKeyStore::PassPhrase(const std::string& password) const
{
    SettleKeyPair();
    const auto text = UnsealFile(SecretKeyPath().string());
    if (!text)
        return std::nullopt;
    const auto lines = SplitLines(*text);
    std::string phrase = KeyTextToCodePage(password);
    for (size_t i = 0; i < 5; ++i)
        phrase += LineAt(lines, i);
    return phrase;
}

}  // namespace lw
