#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/Stream.h"

namespace lw {

// Blowfish with 64-bit blocks whose two halves are little-endian 32-bit words: encrypting a
// block equals reversing the bytes of each half, applying the standard (big-endian) cipher
// and reversing them again. The key schedule is the standard one.

inline constexpr int kBlowfishPWords = 34;  // room for 32 rounds
inline constexpr int kBlowfishTableWords = kBlowfishPWords + 4 * 256;  // 4232 bytes

// The built-in initial table: P-array, then S-boxes 1 to 4.
extern const std::array<uint32_t, kBlowfishTableWords> kBlowfishInitialTable;

// The working tables of one key schedule and its round count. Every user holds its own, so
// key schedules in different threads never meet.
struct TBlowfishContext {
    std::array<uint32_t, kBlowfishTableWords> boxes = kBlowfishInitialTable;  // P, then S1..S4
    int rounds = 16;
};

// Sets up the working tables from key (keyLen bytes, used cyclically) mixed into initialTable
// (kBlowfishTableWords words; nullptr for the built-in table). rounds from 2 to 32 is used,
// raised to the next even number; any other value means 16. Returns false for a weak key:
// one that leaves two equal entries in an S-box. A keyLen of 0 cannot be cycled and raises
// std::invalid_argument.
bool Blowfish_Init(TBlowfishContext& context, const uint8_t* key, uint8_t keyLen, const uint32_t* initialTable,
                   uint8_t rounds);
// Back to 16 rounds and the built-in table, wiping the key schedule (a wipe the optimiser
// keeps, also for a context about to end).
void Blowfish_Done(TBlowfishContext& context);
// Encrypt or decrypt in place the len / 8 whole blocks at data; trailing bytes stay as they are.
void Blowfish_ECBEncrypt(const TBlowfishContext& context, void* data, size_t len);
void Blowfish_ECBDecrypt(const TBlowfishContext& context, void* data, size_t len);
// Chained blocks: ivL, ivR start as the initialisation halves and end as the last cipher
// block, so a long message can be handled in several calls.
void Blowfish_CBCEncrypt(const TBlowfishContext& context, void* data, size_t len, uint32_t& ivL, uint32_t& ivR);
void Blowfish_CBCDecrypt(const TBlowfishContext& context, void* data, size_t len, uint32_t& ivL, uint32_t& ivR);
// The working tables: P-array, then the S-boxes.
uint32_t* Blowfish_GetBoxPointer(TBlowfishContext& context);

// The longest key the stream routines take: the key schedule counts its length in one byte.
inline constexpr size_t kBlowfishMaxKeyBytes = 255;

// Pads the stream (p bytes 0x01 and the byte p, 1 <= p <= 8, up to a multiple of 8) and
// encrypts it in place, 16 rounds, under key. An empty stream is left alone. Returns false,
// leaving the stream as it was, when the key is weak. A key longer than kBlowfishMaxKeyBytes
// raises std::invalid_argument rather than being cut to its length modulo 256.
bool EncryptStream(TMemoryStream& stream, std::string_view key);
// Decrypts the stream's whole blocks in place and cuts the padding its last byte counts.
// Returns false, leaving the stream as it was, when the key is weak; keys as EncryptStream. A pad count larger than
// the stream raises EStreamError.
bool DecryptStream(TMemoryStream& stream, std::string_view key);

}  // namespace lw
