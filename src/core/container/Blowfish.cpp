/*
 * Implements Blowfish over one table holding the P-array followed by four S-boxes, with the round
 * count stored beside it. Blowfish_Init mixes the key into the P-array, then encrypts a zero block
 * repeatedly to overwrite the whole table; it reports a schedule with a repeated S-box entry as
 * unusable. The ECB and CBC routines read each 8-byte block as two little-endian words.
 * EncryptStream and DecryptStream run ECB over a whole memory stream with a length-byte pad, and
 * wipe the schedule whether they return or throw.
 */
#include "core/container/Blowfish.h"

#include <algorithm>
#include <stdexcept>

#include "core/base/Wipe.h"

namespace lw {
namespace {

// The S-box words start right after the P-array in the shared table.
constexpr int kS1 = kBlowfishPWords;

inline uint32_t F(const uint32_t* b, uint32_t x)
{
    const uint32_t* s = b + kS1;
    // Uses four 256-entry S-boxes, one per byte of x starting from the high byte, and computes (S1
    // + S2) xor S3, plus S4, all modulo 2^32.
    return ((s[x >> 24] + s[256 + ((x >> 16) & 0xFF)]) ^ s[512 + ((x >> 8) & 0xFF)]) + s[768 + (x & 0xFF)];
}

void EncryptBlock(const TBlowfishContext& c, uint32_t& left, uint32_t& right)
{
    const uint32_t* b = c.boxes.data();
    uint32_t l = left;
    uint32_t r = right;
    // Each pass does two rounds with P[i] and P[i+1], so an even round count uses P[0] to
    // P[rounds+1]: 16 rounds use 18 words.
    for (int i = 0; i < c.rounds; i += 2) {
        l ^= b[i];
        r ^= F(b, l);
        r ^= b[i + 1];
        l ^= F(b, r);
    }
    // The last swap is undone, so the halves come out crossed.
    l ^= b[c.rounds];
    r ^= b[c.rounds + 1];
    left = r;
    right = l;
}

void DecryptBlock(const TBlowfishContext& c, uint32_t& left, uint32_t& right)
{
    const uint32_t* b = c.boxes.data();
    uint32_t l = left;
    uint32_t r = right;
    // Runs the same rounds backwards, taking P words from P[rounds+1] down to P[2], then P[1] and
    // P[0] below.
    for (int i = c.rounds + 1; i > 1; i -= 2) {
        l ^= b[i];
        r ^= F(b, l);
        r ^= b[i - 1];
        l ^= F(b, r);
    }
    l ^= b[1];
    r ^= b[0];
    left = r;
    right = l;
}

inline uint32_t LoadLE(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void StoreLE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

bool HasRepeatedSBoxEntry(const TBlowfishContext& c)
{
    for (int box = 0; box < 4; ++box) {
        std::array<uint32_t, 256> sorted;
        // Each box is sorted on a copy so that equal entries become neighbours.
        std::copy_n(c.boxes.begin() + kS1 + 256 * box, 256, sorted.begin());
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return true;
    }
    return false;
}

bool InitForStream(TBlowfishContext& c, std::string_view key)
{
    // The length must fit the uint8_t passed on; an empty key is refused in Blowfish_Init.
    if (key.size() > kBlowfishMaxKeyBytes)
        throw std::invalid_argument("Blowfish key of more than 255 bytes");
    return Blowfish_Init(c, reinterpret_cast<const uint8_t*>(key.data()), static_cast<uint8_t>(key.size()), nullptr,
                         16);
}

// A stream's key schedule, wiped however the stream routine ends.
struct StreamContext {
    TBlowfishContext context;
    ~StreamContext() { Blowfish_Done(context); }
};

}  // namespace

bool Blowfish_Init(TBlowfishContext& context, const uint8_t* key, uint8_t keyLen, const uint32_t* initialTable,
                   uint8_t rounds)
{
    // keyLen is a uint8_t, so a length of 256 arrives here as 0 and is refused.
    if (keyLen == 0)
        throw std::invalid_argument("Blowfish key of length 0 (modulo 256)");
    // A table given by the caller replaces the standard one as the starting P-array and S-boxes.
    if (initialTable)
        std::copy_n(initialTable, kBlowfishTableWords, context.boxes.begin());
    else
        context.boxes = kBlowfishInitialTable;
    // Odd counts round up to even because the loops take rounds in pairs: 15 becomes 16 and 17
    // becomes 18. Outside 2 to 32 the count is 16.
    context.rounds = (rounds >= 2 && rounds <= 32) ? (rounds + 1) & ~1 : 16;

    uint32_t* b = context.boxes.data();
    const int keyWords = context.rounds + 2;
    // Key bytes are cycled over the P words, high byte first. With a 3-byte key, P[0] takes bytes
    // 0,1,2,0 and P[1] takes bytes 1,2,0,1.
    for (int i = 0; i < 4 * keyWords; ++i)
        b[i / 4] ^= uint32_t(key[i % keyLen]) << (8 * (3 - i % 4));

    uint32_t l = 0;
    uint32_t r = 0;
    // A zero block is encrypted under the schedule as it stands, and each result replaces the next
    // two words. This runs first across the P-array and then, chaining on, across the S-boxes, so
    // every word ends up depending on the key.
    for (int i = 0; i < keyWords; i += 2) {
        EncryptBlock(context, l, r);
        b[i] = l;
        b[i + 1] = r;
    }
    for (int i = kS1; i < kBlowfishTableWords; i += 2) {
        EncryptBlock(context, l, r);
        b[i] = l;
        b[i + 1] = r;
    }
    // false reports a box with two equal entries; the table is filled either way.
    return !HasRepeatedSBoxEntry(context);
}

void Blowfish_Done(TBlowfishContext& context)
{
    WipeBytes(context.boxes.data(), sizeof context.boxes);
    // After wiping, the context holds the standard table again rather than any key-derived words.
    context.boxes = kBlowfishInitialTable;
    context.rounds = 16;
}

void Blowfish_ECBEncrypt(const TBlowfishContext& context, void* data, size_t len)
{
    auto* p = static_cast<uint8_t*>(data);
    // Only whole 8-byte blocks are processed; any trailing 1 to 7 bytes stay as they were.
    for (size_t n = len / 8; n > 0; --n, p += 8) {
        uint32_t l = LoadLE(p);
        uint32_t r = LoadLE(p + 4);
        EncryptBlock(context, l, r);
        StoreLE(p, l);
        StoreLE(p + 4, r);
    }
}

void Blowfish_ECBDecrypt(const TBlowfishContext& context, void* data, size_t len)
{
    auto* p = static_cast<uint8_t*>(data);
    for (size_t n = len / 8; n > 0; --n, p += 8) {
        uint32_t l = LoadLE(p);
        uint32_t r = LoadLE(p + 4);
        DecryptBlock(context, l, r);
        StoreLE(p, l);
        StoreLE(p + 4, r);
    }
}

void Blowfish_CBCEncrypt(const TBlowfishContext& context, void* data, size_t len, uint32_t& ivL, uint32_t& ivR)
{
    auto* p = static_cast<uint8_t*>(data);
    for (size_t n = len / 8; n > 0; --n, p += 8) {
        // Each plain block is xored into the chain value in ivL and ivR, then encrypted; the
        // result is both written out and kept as the chain, so a later call continues the same
        // chain.
        ivL ^= LoadLE(p);
        ivR ^= LoadLE(p + 4);
        EncryptBlock(context, ivL, ivR);
        StoreLE(p, ivL);
        StoreLE(p + 4, ivR);
    }
}

void Blowfish_CBCDecrypt(const TBlowfishContext& context, void* data, size_t len, uint32_t& ivL, uint32_t& ivR)
{
    auto* p = static_cast<uint8_t*>(data);
    for (size_t n = len / 8; n > 0; --n, p += 8) {
        const uint32_t cipherL = LoadLE(p);
        const uint32_t cipherR = LoadLE(p + 4);
        uint32_t l = cipherL;
        uint32_t r = cipherR;
        DecryptBlock(context, l, r);
        StoreLE(p, l ^ ivL);
        StoreLE(p + 4, r ^ ivR);
        // The saved cipher words become the chain for the next block, because the block itself now
        // holds plaintext.
        ivL = cipherL;
        ivR = cipherR;
    }
}

uint32_t* Blowfish_GetBoxPointer(TBlowfishContext& context)
{
    // Gives writable access to the table; changes take effect in the next block operation.
    return context.boxes.data();
}

bool EncryptStream(TMemoryStream& stream, std::string_view key)
{
    // An empty stream stays empty with no pad, and DecryptStream passes an empty stream through
    // the same way.
    if (stream.Size() == 0)
        return true;
    StreamContext schedule;
    TBlowfishContext& context = schedule.context;
    if (!InitForStream(context, key))
        return false;
    // The pad's last byte tells its length, so the plain size can be restored exactly.
    const int p = 8 - static_cast<int>((stream.Size() + 1) % 8);
    std::string& bytes = stream.Bytes();
    // The pad is 1 to 8 bytes of 0x01 followed by the length byte. Five bytes get 2 pad bytes and
    // the byte 2, making 8 in all; seven bytes get 8 pad bytes and the byte 8, making 16.
    bytes.append(static_cast<size_t>(p), '\x01');
    bytes.push_back(static_cast<char>(p));
    // Leaves the position at the end, past the bytes that are then encrypted in place.
    stream.SetPosition(stream.Size());
    Blowfish_ECBEncrypt(context, bytes.data(), bytes.size());
    return true;
}

bool DecryptStream(TMemoryStream& stream, std::string_view key)
{
    if (stream.Size() == 0)
        return true;
    StreamContext schedule;
    TBlowfishContext& context = schedule.context;
    if (!InitForStream(context, key))
        return false;
    std::string& bytes = stream.Bytes();
    Blowfish_ECBDecrypt(context, bytes.data(), bytes.size());
    // The last decrypted byte is the pad count that EncryptStream wrote; the pad and that byte are
    // cut off.
    const int p = static_cast<uint8_t>(bytes.back());
    stream.SetSize(stream.Size() - p - 1);  // a count beyond the stream raises EStreamError
    return true;
}

}  // namespace lw
