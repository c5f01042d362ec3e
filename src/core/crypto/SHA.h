#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lw {

class TStream;

// htSHA1 is SHA-1 (FIPS 180-1); htSHA is the first Secure Hash Algorithm (FIPS 180), which
// differs only by the missing rotation in the message schedule.
enum class THashType { htSHA1 = 0, htSHA = 1 };

// Computes the digest of bytes fed to it. Order of use: Init, any feeding calls, Finish,
// then GetHashString or GetHashDigest, and Burn when done.
class TSHA {
public:
    static constexpr size_t kDigestSize = 20;
    using TDigest = std::array<uint8_t, kDigestSize>;

    TSHA() = default;
    ~TSHA() { Wipe(); }
    TSHA(const TSHA&) = default;
    TSHA& operator=(const TSHA&) = default;

    THashType HashType() const { return hashType_; }
    void SetHashType(THashType type) { hashType_ = type; }

    void Init();
    void HashByte(uint8_t byte) { Update(&byte, 1); }
    void HashBuffer(const void* buffer, size_t count) { Update(buffer, count); }
    void Update(const void* buffer, size_t count);
    void HashString(std::string_view text) { Update(text.data(), text.size()); }
    // Reads the file in pieces of 2048 bytes; a file that cannot be opened raises the file
    // layer's exception before anything is fed.
    void HashFile(const std::string& fileName);
    // Feeds the stream from its current position to its end. Any failure, including a null
    // stream, raises std::runtime_error("Invalid Stream Object").
    void HashStream(TStream* stream);
    // Pads, completes the digest and wipes the working state.
    void Finish();

    std::string GetHashString() const;
    void GetHashDigest(std::span<uint8_t, kDigestSize> out) const;
    const TDigest& Digest() const { return digest_; }

    // Resets the hashing state like Init; the last digest stays readable.
    void Burn() { Init(); }

    static std::string GetVersion() { return "1.15"; }

private:
    void Compress(const uint8_t* block);
    void Wipe();

    THashType hashType_ = THashType::htSHA1;
    std::array<uint32_t, 5> h_ {};
    uint32_t lengthLow_ = 0; // bits fed so far, low and high halves
    uint32_t lengthHigh_ = 0;
    std::array<uint32_t, 16> w_ {};
    std::array<uint8_t, 64> block_ {};
    TDigest digest_ {};
};

} // namespace lw
