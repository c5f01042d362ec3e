#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lw {

// The strong password form of a message, read and written only by this program. The comment
// is "LWS1:" and the upper-case hexadecimal text of the sealed bytes:
//
//   offset  size  field
//   0       1     version, 1
//   1       4     Argon2id opslimit, little-endian
//   5       4     Argon2id memlimit in KiB, little-endian
//   9       16    salt (random)
//   25      24    nonce (random)
//   49      n+16  XChaCha20-Poly1305 (IETF) ciphertext of the container, then its tag
//
// Key: Argon2id 1.3 (libsodium crypto_pwhash, ALG_ARGON2ID13), 32 bytes, from the password's
// UTF-8 bytes in Unicode NFC, the salt and the two limits. Associated data: "LWS1:" followed by
// the 49 header bytes, so a changed limit, salt or nonce fails the tag like a changed text.
// Plaintext: the container of the password format for the same message and password, saved
// compressed and not encrypted (flag bytes 26 20). A reader of the password format meets the
// "L" of the marker as a pair that is not hexadecimal: no message, never a wrong text.
inline constexpr std::string_view kStrongMarker = "LWS1:";
inline constexpr uint8_t kStrongVersion = 1;
inline constexpr size_t kStrongHeaderBytes = 49;
inline constexpr size_t kStrongTagBytes = 16;

struct StrongLimits {
    uint32_t opsLimit = 0;
    uint32_t memLimitKiB = 0;

    bool operator==(const StrongLimits&) const = default;
};

// What HIDE writes with. bench-guess and bench-engine measured them on the development
// machine (two cores): 3 passes over 256 MiB cost about 0.6 s, under 2 guesses a second per
// core, and keep a strong HIDE or SHOW within 1.5 s; a bigger memory cost doubled the time
// without a desktop's memory to spare.
inline constexpr StrongLimits kStrongWriteLimits { 3, 256 * 1024 };
// The most a picture may ask for: anything beyond is refused as damaged before any derivation,
// so a forged header costs neither minutes nor gigabytes.
inline constexpr uint32_t kStrongMaxOpsLimit = 10;
inline constexpr uint32_t kStrongMaxMemLimitKiB = 1024 * 1024;

// The comment starts with the strong marker (whatever follows).
bool IsStrongComment(std::string_view comment);

// The length of the comment that seals a container of this many bytes.
size_t StrongCommentSize(size_t containerBytes);

// The password as the key derivation takes it: its UTF-8 bytes in NFC (bytes that are not
// UTF-8 are taken as they are).
std::string StrongPasswordBytes(std::string_view passwordUtf8);

// Seals a container into the comment text. limits must be within the bounds a reader accepts;
// throws std::invalid_argument otherwise and std::runtime_error when the derivation fails
// (out of memory).
std::string SealStrong(std::string_view container, std::string_view passwordUtf8, StrongLimits limits);

// The limits a strong comment asks for; nothing when the comment is damaged: not hexadecimal
// text of whole bytes, shorter than a header and a tag, another version, or limits outside
// what libsodium takes and this program allows.
std::optional<StrongLimits> ReadStrongLimits(std::string_view comment);

struct StrongOpened {
    enum class Status { Opened, Damaged, BadPasswordOrChanged } status = Status::Damaged;
    std::string container;  // Opened: the container bytes
};

// Checks the header (Damaged, with no derivation, when ReadStrongLimits refuses it), derives
// the key and opens the seal; a wrong password and any changed byte fail the tag alike.
StrongOpened OpenStrong(std::string_view comment, std::string_view passwordUtf8);

}  // namespace lw
