#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Messages.h"

namespace lw {

// The key window's field limits, which the core holds too.
constexpr size_t kMaxKeyNameCharacters = 100;
constexpr size_t kMaxKeyEmailCharacters = 100;
constexpr size_t kMinKeyPasswordCharacters = 6;
constexpr size_t kMaxKeyPasswordCharacters = 80;

// The refusal of the fields of a new key pair (UTF-8), in the order the key window checks
// them; nothing when CreateKeyPair takes them.
std::optional<Msg> KeyPairFieldsRefusal(const std::string& name, const std::string& email, const std::string& password);

// One recipient of the key archive, as the stored 8-bit texts.
struct KeyRecord {
    std::string name;
    std::string email;
    std::string publicKey;

    bool operator==(const KeyRecord&) const = default;
};

// The outcome of a key operation: done, refused with a message, or failed with a reason.
struct KeyOutcome {
    enum class Kind { Done, Refused, Failed } kind = Kind::Done;
    Msg message = Msg::Failed;  // the message to show (success texts included)
    std::string reason;         // Failed: what went wrong and why

    bool ok() const { return kind == Kind::Done; }
};

// Where the key files live: LANTERNWICK_HOME when set; else the program's own folder when it
// already holds "Keys.dat" or "Personal Keys" and is writable; else the per-user data folder.
std::filesystem::path ResolveKeyFolder(const std::optional<std::string>& homeVariable,
                                       const std::filesystem::path& programFolder,
                                       const std::filesystem::path& userDataFolder);

// The value of an environment variable; nothing when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char*)>;

// The per-user data folder of the XDG rules: $XDG_DATA_HOME when it is an absolute path (a
// relative one is ignored, as the rules say), else ~/.local/share, the home folder being $HOME
// or, without it, the one the user database gives.
std::filesystem::path UserDataFolder(const EnvironmentLookup& environment);

// The key folder both programs use when none is given: ResolveKeyFolder with the variable
// LANTERNWICK_HOME, the program's folder and UserDataFolder()/Lanternwick.
std::filesystem::path DefaultKeyFolder(const EnvironmentLookup& environment,
                                       const std::filesystem::path& programFolder);
// The same with the process's environment and the folder of the running program file.
std::filesystem::path DefaultKeyFolder();

// The key files of one key folder: the archive "Keys.dat" of other people's public keys and
// the own key pair "Personal Keys/Key.skey" and "Personal Keys/Key.pkey".
class TKeyStore {
public:
    explicit TKeyStore(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path ArchivePath() const;
    std::filesystem::path SecretKeyPath() const;
    std::filesystem::path PublicKeyPath() const;

    // The named records of the archive, in archive order (empty when missing or unreadable).
    std::vector<KeyRecord> Records() const;
    // The same, but an archive that exists and cannot be read whole (unreadable, damaged, not
    // a key list, beyond the reader's bound) throws EFileError.
    std::vector<KeyRecord> ReadRecords() const;

    // Changes of the archive. Each one holds the key folder's lock from reading the archive to
    // writing it, so changes made at once by several processes all count. An archive that
    // exists and cannot be read whole is refused with KeyListUnreadable and keeps every byte;
    // an archive that would grow beyond what its reader takes is refused with KeyListFull
    // before anything is written.
    //
    // Adds the public key of a ".pkey" file: KeyArchived, KeyAlreadyEntered, NotPublicKeyFile
    // (the file does not unseal, or names no owner or no key), or Failed.
    KeyOutcome AddPublicKeyFile(const std::string& pkeyPath);
    // Deletes the record at a position of ReadRecords(); deleting the last key deletes the
    // file. KeyDeleted, NoRecipient (no such position), or Failed.
    KeyOutcome DeleteRecord(size_t index);
    // Deletes the first record equal to record, wherever it now is: another process may have
    // changed the archive since it was read. KeyDeleted, NoRecipient (no longer there), or
    // Failed.
    KeyOutcome DeleteRecord(const KeyRecord& record);

    bool HasKeyPair() const;
    // Creates the own key pair. name, email and password are the user's text (UTF-8);
    // dateText and timeText the creation date and time in the user's formats. The name and
    // the e-mail address are one line each (no line break, no NUL) of at most 100 characters,
    // the password 6 to 80 characters: anything else is refused, as the key window's fields
    // could never rebuild the pass phrase of such a pair.
    //
    // An existing pair is replaced as a whole: the folder "Personal Keys" is built anew beside
    // the old one and swapped with it in one step, under the key folder's lock, so an
    // interruption at any moment leaves the whole old pair or the whole new one. Other files
    // kept in that folder stay there. Without mayReplace, a pair that exists by the time the
    // lock is held (another program may have made one since the user was asked) is refused
    // with KeyPairExists and left as it is.
    KeyOutcome CreateKeyPair(const std::string& name, const std::string& email, const std::string& password,
                             const std::string& dateText, const std::string& timeText, bool mayReplace = true);
    // The owner's name (8-bit stored text) for proposing an export file name; nothing when
    // there is no key pair.
    std::optional<std::string> OwnerName() const;
    // Copies the own public key file to dest (".pkey" appended unless present).
    KeyOutcome ExportPublicKey(const std::string& dest, std::string* writtenPath = nullptr);
    // The pass phrase of the own key pair: the password (UTF-8) followed by the five seed
    // lines; nothing when "Personal Keys/Key.skey" is missing.
    std::optional<std::string> PassPhrase(const std::string& password) const;

private:
    KeyOutcome ChangeArchive(const std::function<KeyOutcome(std::vector<KeyRecord>&)>& change);
    // Tidies what an interrupted replacement of the key pair left beside it.
    void SettleKeyPair() const;

    std::filesystem::path folder_;
};

}  // namespace lw
