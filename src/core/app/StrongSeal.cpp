/*
 * Seals a container under a password into a comment made of the strong marker and hexadecimal text
 * of a 49-byte header, the XChaCha20-Poly1305 ciphertext and its tag, and opens such a comment
 * again. The header carries the version, the Argon2id limits, a random salt and a random nonce.
 * DerivedKey turns the NFC password, the salt and the limits into the key, and the marker with the
 * header is the associated data. Opening goes through ReadStrongLimits first, so a malformed or
 * over-demanding header is refused before any derivation.
 */
#include "core/app/StrongSeal.h"

#include <sodium.h>
#include <utf8proc.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "core/base/HexText.h"
#include "core/base/Wipe.h"

namespace lw {
namespace {

constexpr size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
static_assert(kSaltBytes == 16 && kNonceBytes == 24 && kKeyBytes == 32);
static_assert(1 + 4 + 4 + kSaltBytes + kNonceBytes == kStrongHeaderBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kStrongTagBytes);
// The salt follows the version byte and the two 4-byte limits: 1 + 4 + 4 = 9.
constexpr size_t kSaltOffset = 9;
constexpr size_t kNonceOffset = kSaltOffset + kSaltBytes;

void InitSodium()
{
    // Thread-safe and idempotent: 1 means it ran before.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

bool LimitsAllowed(StrongLimits limits)
{
    // Multiplied in 64 bits so that a memLimitKiB near 2^32 cannot wrap before the comparison with
    // libsodium's minimum in bytes.
    const uint64_t memBytes = uint64_t(limits.memLimitKiB) * 1024;
    return limits.opsLimit >= crypto_pwhash_OPSLIMIT_MIN && limits.opsLimit <= kStrongMaxOpsLimit &&
           memBytes >= crypto_pwhash_MEMLIMIT_MIN && limits.memLimitKiB <= kStrongMaxMemLimitKiB;
}

void PutLe32(std::string& out, uint32_t v)
{
    // Low byte first: 262144 (256 MiB in KiB) is written as 00 00 04 00.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetLe32(std::string_view in, size_t at)
{
    uint32_t v = 0;
    // Reads the four bytes from at + 3 down to at, the reverse of PutLe32. The callers' offsets 1
    // and 5 stay in range because SealedBytes admits at least 65 bytes.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + size_t(i)]);
    return v;
}

const unsigned char* Bytes(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The 32-byte key, wiped when it goes.
class DerivedKey {
public:
    DerivedKey(std::string_view passwordUtf8, std::string_view salt, StrongLimits limits)
    {
        std::string password = StrongPasswordBytes(passwordUtf8);
        ScopedWipe wipe(password);
        // The memory limit is passed in bytes (KiB times 1024). A nonzero result means libsodium
        // could not derive the key, and construction throws.
        if (crypto_pwhash(key_.data(), key_.size(), password.data(), password.size(), Bytes(salt), limits.opsLimit,
                          size_t(limits.memLimitKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
            throw std::runtime_error("the strong key cannot be derived (not enough memory)");
    }
    // Copying is deleted below, so this buffer is the only copy of the key to zero.
    ~DerivedKey() { sodium_memzero(key_.data(), key_.size()); }
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;
    const unsigned char* data() const { return key_.data(); }

private:
    std::array<unsigned char, kKeyBytes> key_{};
};

// The sealed bytes of a comment: strict upper- or lower-case pairs after the marker.
std::optional<std::string> SealedBytes(std::string_view comment)
{
    if (!IsStrongComment(comment))
        return std::nullopt;
    const std::string_view hex = comment.substr(kStrongMarker.size());
    // An odd length or fewer than 2 × (49 + 16) = 130 hex characters is refused before decoding.
    // This guarantees a full header and tag, which the fixed offsets and cipher.size() - 16 in
    // OpenStrong rely on.
    if (hex.size() % 2 != 0 || hex.size() < 2 * (kStrongHeaderBytes + kStrongTagBytes))
        return std::nullopt;
    return HexToBytes(hex);
}

}  // namespace

bool IsStrongComment(std::string_view comment)
{
    // substr clamps, so a comment shorter than the marker compares unequal.
    return comment.substr(0, kStrongMarker.size()) == kStrongMarker;
}

size_t StrongCommentSize(size_t containerBytes)
{
    // Example: a 100-byte container gives 5 + 2 × (49 + 100 + 16) = 335 characters.
    return kStrongMarker.size() + 2 * (kStrongHeaderBytes + containerBytes + kStrongTagBytes);
}

std::string StrongPasswordBytes(std::string_view passwordUtf8)
{
    std::string copy(passwordUtf8);  // utf8proc wants a terminated string
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> nfc(
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(copy.c_str())), &std::free);
    // NUL inside, or not UTF-8: the bytes as they are.
    if (!nfc || copy.find('\0') != std::string::npos)
        return copy;
    std::string out(reinterpret_cast<const char*>(nfc.get()));
    WipeBytes(nfc.get(), out.size());
    WipeString(copy);
    return out;
}

std::string SealStrong(std::string_view container, std::string_view passwordUtf8, StrongLimits limits)
{
    // Checked first, so a writer never produces a header that ReadStrongLimits would refuse.
    if (!LimitsAllowed(limits))
        throw std::invalid_argument("strong limits out of bounds");
    InitSodium();
    std::string header;
    header += static_cast<char>(kStrongVersion);
    PutLe32(header, limits.opsLimit);
    PutLe32(header, limits.memLimitKiB);
    // Pads the header to 49 bytes; salt and nonce are adjacent (offsets 9 to 48) and are filled by
    // one random call.
    header.resize(kStrongHeaderBytes);
    randombytes_buf(header.data() + kSaltOffset, kSaltBytes + kNonceBytes);

    const DerivedKey key(passwordUtf8, std::string_view(header).substr(kSaltOffset, kSaltBytes), limits);
    // Binding the marker and the whole header makes a changed limit, salt or nonce fail the tag.
    const std::string ad = std::string(kStrongMarker) + header;
    std::string sealed = header;
    // Header, then room for ciphertext of the container's length and the 16-byte tag, which the
    // encryption writes after the header.
    sealed.resize(kStrongHeaderBytes + container.size() + kStrongTagBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(sealed.data() + kStrongHeaderBytes), &written, Bytes(container),
        container.size(), Bytes(ad), ad.size(), nullptr, Bytes(std::string_view(header).substr(kNonceOffset)),
        key.data());
    return std::string(kStrongMarker) + BytesToHex(sealed);
}

std::optional<StrongLimits> ReadStrongLimits(std::string_view comment)
{
    const auto sealed = SealedBytes(comment);
    if (!sealed || static_cast<uint8_t>((*sealed)[0]) != kStrongVersion)
        return std::nullopt;
    const StrongLimits limits{GetLe32(*sealed, 1), GetLe32(*sealed, 5)};
    // Limits are checked again after reading, so a forged header asking for more passes or memory
    // than allowed returns nothing.
    if (!LimitsAllowed(limits))
        return std::nullopt;
    return limits;
}

StrongOpened OpenStrong(std::string_view comment, std::string_view passwordUtf8)
{
    StrongOpened opened;
    const auto limits = ReadStrongLimits(comment);
    if (!limits)
        return opened;
    InitSodium();
    // ReadStrongLimits succeeded, so these bytes are known to decode; they are decoded a second
    // time here.
    const std::string sealed = *SealedBytes(comment);
    const std::string_view header = std::string_view(sealed).substr(0, kStrongHeaderBytes);
    const std::string_view cipher = std::string_view(sealed).substr(kStrongHeaderBytes);
    const DerivedKey key(passwordUtf8, header.substr(kSaltOffset, kSaltBytes), *limits);
    const std::string ad = std::string(kStrongMarker) + std::string(header);
    // At least 16 cipher bytes are guaranteed, so an empty container gives an empty plaintext
    // rather than an underflow.
    std::string plain(cipher.size() - kStrongTagBytes, '\0');
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                                                   Bytes(cipher), cipher.size(), Bytes(ad), ad.size(),
                                                   Bytes(header.substr(kNonceOffset)), key.data()) != 0) {
        // A wrong password and any changed header or ciphertext byte all fail the same tag and
        // cannot be told apart.
        opened.status = StrongOpened::Status::BadPasswordOrChanged;
        return opened;
    }
    // Trimmed to the length the decryption reports.
    plain.resize(length);
    opened.status = StrongOpened::Status::Opened;
    opened.container = std::move(plain);
    return opened;
}

}  // namespace lw
