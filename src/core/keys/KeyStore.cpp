#include "core/keys/KeyStore.h"

// Placeholder bodies until the container and cryptography land.
namespace lw {

std::filesystem::path ResolveKeyFolder(const std::optional<std::string>& homeVariable,
                                       const std::filesystem::path& programFolder,
                                       const std::filesystem::path& userDataFolder)
{
    if (homeVariable && !homeVariable->empty())
        return *homeVariable;
    (void)programFolder;
    return userDataFolder;
}

TKeyStore::TKeyStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
std::filesystem::path TKeyStore::ArchivePath() const { return folder_ / "Keys.dat"; }
std::filesystem::path TKeyStore::SecretKeyPath() const { return folder_ / "Personal Keys" / "Key.skey"; }
std::filesystem::path TKeyStore::PublicKeyPath() const { return folder_ / "Personal Keys" / "Key.pkey"; }
std::vector<KeyRecord> TKeyStore::Records() const { return {}; }
KeyOutcome TKeyStore::AddPublicKeyFile(const std::string&) { return {KeyOutcome::Kind::Failed, Msg::Failed, "not available yet"}; }
KeyOutcome TKeyStore::DeleteRecord(size_t) { return {KeyOutcome::Kind::Failed, Msg::Failed, "not available yet"}; }
bool TKeyStore::HasKeyPair() const { return false; }
KeyOutcome TKeyStore::CreateKeyPair(const std::string&, const std::string&, const std::string&, const std::string&,
                                    const std::string&)
{
    return {KeyOutcome::Kind::Failed, Msg::Failed, "not available yet"};
}
std::optional<std::string> TKeyStore::OwnerName() const { return std::nullopt; }
KeyOutcome TKeyStore::ExportPublicKey(const std::string&, std::string*) { return {KeyOutcome::Kind::Failed, Msg::Failed, "not available yet"}; }
std::optional<std::string> TKeyStore::PassPhrase(const std::string&) const { return std::nullopt; }

}  // namespace lw
namespace lw {
std::vector<KeyRecord> TKeyStore::ReadRecords() const { return {}; }
}  // namespace lw
namespace lw {
std::filesystem::path DefaultKeyFolder() { return {}; }
}  // namespace lw
