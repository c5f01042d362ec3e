#include "core/keys/KeyStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/base/AtomicFile.h"
#include "core/base/CodePage.h"
#include "core/base/Errors.h"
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

// The archive's text; a missing archive is an empty one. Throws when it exists but cannot
// be read.
std::string ArchiveText(const fs::path& path)
{
    std::error_code ec;
    if (!fs::exists(path, ec))
        return {};
    return UnsealText(ReadWholeFile(path.string(), kMaxSealedFileBytes));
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
// past the list's last row.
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
    fs::create_directories(path.parent_path());
    SealTextToFile(path.string(), JoinLines(lines));
}

}  // namespace

std::vector<KeyRecord> TKeyStore::ReadRecords() const
{
    return RecordsOf(ArchiveText(ArchivePath()));
}

std::vector<KeyRecord> TKeyStore::Records() const
{
    try {
        return RecordsOf(ArchiveText(ArchivePath()));
    } catch (const std::exception&) {
        return {};
    }
}

KeyOutcome TKeyStore::AddPublicKeyFile(const std::string& pkeyPath)
{
    try {
        const auto lines = SplitLines(UnsealText(ReadWholeFile(pkeyPath, kMaxSealedFileBytes)));
        const KeyRecord key{LineAt(lines, 0), LineAt(lines, 1), LineAt(lines, 2)};
        auto records = RecordsOf(ArchiveText(ArchivePath()));
        // A key is a duplicate only when all three values match a stored row exactly; a
        // file that unseals to nothing matches the empty row past the end.
        bool duplicate = key == KeyRecord{};
        for (const auto& r : records)
            duplicate |= KeyRecord{Cell(r.name), Cell(r.email), Cell(r.publicKey)} == key;
        if (duplicate)
            return Refused(Msg::KeyAlreadyEntered);
        records.push_back(key);
        WriteArchive(ArchivePath(), records);
        return Done(Msg::KeyArchived);
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}

KeyOutcome TKeyStore::DeleteRecord(size_t index)
{
    try {
        auto records = RecordsOf(ArchiveText(ArchivePath()));
        if (index >= records.size())
            return Refused(Msg::NoRecipient);
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
        if (records.empty()) {
            if (::unlink(ArchivePath().c_str()) != 0 && errno != ENOENT)
                throw EFileError("Cannot delete", ArchivePath().string(), errno);
        } else {
            WriteArchive(ArchivePath(), records);
        }
        return Done(Msg::KeyDeleted);
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}

bool TKeyStore::HasKeyPair() const
{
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
    const std::string& dateText, const std::string& timeText)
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

        fs::create_directories(SecretKeyPath().parent_path());
        SealTextToFile(SecretKeyPath().string(), JoinLines(seed), 0600);
        SealTextToFile(PublicKeyPath().string(), seed[0] + "\r\n" + seed[1] + "\r\n" + curve.KeyPublic());
        return Done(Msg::KeysCreated);
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}

std::optional<std::string> TKeyStore::OwnerName() const
{
    const auto text = UnsealFile(SecretKeyPath().string());
    if (!text)
        return std::nullopt;
    return LineAt(SplitLines(*text), 0);
}

KeyOutcome TKeyStore::ExportPublicKey(const std::string& dest, std::string* writtenPath)
{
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
