/*
 * Derives a short fingerprint from the SHA-1 digest of a key's text, and marks the records of a
 * list whose name and e-mail pair occurs more than once.
 */
#include "core/keys/KeyFingerprint.h"

#include <map>
#include <utility>

#include "core/crypto/SHA.h"

namespace lw {

std::string KeyFingerprint(std::string_view publicKeyText)
{
    TSHA sha;
    sha.Init();
    sha.HashString(publicKeyText);
    sha.Finish();
    std::string digits = sha.GetHashString().substr(0, 8);
    sha.Burn();
    return digits;
}

std::vector<bool> SharesNameAndEmail(const std::vector<KeyRecord>& records)
{
    // Two passes: the first counts each pair, the second flags records whose count is above one.
    std::map<std::pair<std::string_view, std::string_view>, int> count;
    for (const KeyRecord& r : records)
        ++count[{r.name, r.email}];
    std::vector<bool> shared;
    shared.reserve(records.size());
    for (const KeyRecord& r : records)
        shared.push_back(count[{r.name, r.email}] > 1);
    return shared;
}

}  // namespace lw
