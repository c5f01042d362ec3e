#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/keys/KeyStore.h"

namespace lw {

// A short name for a public key: the first 8 hexadecimal digits (upper case) of the SHA-1 of
// its text as stored. Two records with the same name and e-mail address (a friend's old and
// new key) are told apart by it.
std::string KeyFingerprint(std::string_view publicKeyText);

// For each record, whether another record carries the same name and e-mail address.
std::vector<bool> SharesNameAndEmail(const std::vector<KeyRecord>& records);

}  // namespace lw
