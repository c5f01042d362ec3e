/*
 * Computes a SHA-1 or original SHA digest. Update keeps a 64-bit bit count in two halves and
 * gathers bytes into 64-byte blocks for Compress, which runs 80 steps over h_. Finish pads through
 * Update, writes the digest and wipes the working state, so Init must run again before the next
 * message. HashFile and HashStream feed Update in pieces of 2048 bytes.
 */
#include "core/crypto/SHA.h"

#include "core/base/Stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace lw {

namespace {

constexpr size_t kPiece = 2048;

uint32_t ReadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void WriteBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Wiping through a volatile pointer so that the stores are not dropped as dead.
void SecureZero(void* p, size_t n)
{
    auto* v = static_cast<volatile uint8_t*>(p);
    while (n--)
        *v++ = 0;
}

} // namespace

void TSHA::Init()
{
    h_ = { 0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u };
    lengthLow_ = 0;
    lengthHigh_ = 0;
}

void TSHA::Update(const void* buffer, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    // Bytes already waiting in block_ follow from the bit count: after 100 bytes the count is 800
    // and (800 >> 3) & 63 = 36.
    size_t used = (lengthLow_ >> 3) & 63;

    const uint64_t addBits = uint64_t(count) << 3;
    // The count grows by 64 bits across two halves. A low half that wraps ends smaller than
    // before, which carries 1 into the high half.
    const uint32_t oldLow = lengthLow_;
    lengthLow_ += uint32_t(addBits);
    lengthHigh_ += uint32_t(addBits >> 32) + (lengthLow_ < oldLow ? 1 : 0);

    // A partly filled block is completed first. Input too short to fill it just waits in block_
    // for the next call.
    if (used > 0) {
        const size_t take = std::min(count, 64 - used);
        std::memcpy(block_.data() + used, p, take);
        p += take;
        count -= take;
        used += take;
        if (used < 64)
            return;
        Compress(block_.data());
    }
    while (count >= 64) {
        Compress(p);
        p += 64;
        count -= 64;
    }
    if (count > 0)
        std::memcpy(block_.data(), p, count);
}

void TSHA::Compress(const uint8_t* block)
{
    for (int t = 0; t < 16; ++t)
        w_[t] = ReadBE32(block + 4 * t);

    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    const bool rotate = hashType_ == THashType::htSHA1;
    for (int t = 0; t < 80; ++t) {
        uint32_t w;
        if (t < 16) {
            w = w_[t];
        } else {
            // The schedule lives in a 16-word ring: slot t & 15 still holds word t - 16, so it is
            // overwritten in place. Only htSHA1 rotates the result by one bit.
            w = w_[(t - 3) & 15] ^ w_[(t - 8) & 15] ^ w_[(t - 14) & 15] ^ w_[t & 15];
            if (rotate)
                w = std::rotl(w, 1);
            w_[t & 15] = w;
        }
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t temp = std::rotl(a, 5) + f + e + w + k;
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
}

void TSHA::Finish()
{
    // The length is captured before padding, because the padding's own Update calls raise the
    // count.
    uint8_t lengthBytes[8];
    WriteBE32(lengthBytes, lengthHigh_);
    WriteBE32(lengthBytes + 4, lengthLow_);

    static constexpr uint8_t kPadding[64] = { 0x80 };
    const size_t used = (lengthLow_ >> 3) & 63;
    // Padding is 0x80 and then zeros up to byte 56 of a block, leaving 8 bytes for the length.
    // With 60 bytes used, 120 - 60 = 60 bytes spill into a new block.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    Update(lengthBytes, 8);

    for (int i = 0; i < 5; ++i)
        WriteBE32(digest_.data() + 4 * i, h_[i]);
    Wipe();
}

void TSHA::Wipe()
{
    SecureZero(h_.data(), sizeof h_);
    SecureZero(w_.data(), sizeof w_);
    SecureZero(block_.data(), sizeof block_);
    lengthLow_ = 0;
    lengthHigh_ = 0;
}

void TSHA::HashFile(const std::string& fileName)
{
    TFileStream file(fileName, TFileStream::Mode::Read);
    uint8_t piece[kPiece];
    for (;;) {
        // A short read ends the loop, so a file whose size is a multiple of 2048 ends after one
        // extra read of 0 bytes.
        const size_t got = file.Read(piece, kPiece);
        Update(piece, got);
        if (got < kPiece)
            break;
    }
}

void TSHA::HashStream(TStream* stream)
{
    try {
        if (stream == nullptr)
            throw std::runtime_error("no stream");
        uint8_t piece[kPiece];
        for (;;) {
            const size_t got = stream->Read(piece, kPiece);
            if (got == 0)
                break;
            Update(piece, got);
        }
    } catch (...) {
        throw std::runtime_error("Invalid Stream Object");
    }
}

std::string TSHA::GetHashString() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * kDigestSize);
    // Each byte gives two upper-case characters, high nibble first, so the text has 40 characters.
    for (uint8_t byte : digest_) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

void TSHA::GetHashDigest(std::span<uint8_t, kDigestSize> out) const
{
    std::memcpy(out.data(), digest_.data(), kDigestSize);
}

} // namespace lw
