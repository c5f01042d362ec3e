/*
 * Derives key material from a pass phrase alone. SetSeed puts the SHA-1 digest of the phrase into
 * seed words 1 to 5. Each NextWord bumps counter word 0 and hashes all words in use again.
 * MakeSecret joins fifteen such words into one number.
 */
#include "core/crypto/TPRNG.h"

#include "core/crypto/TECH.h"
#include "core/crypto/TvlPoint.h"

namespace lw {

namespace {

uint32_t ReadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

TPRNG::~TPRNG()
{
    volatile uint32_t* p = seed_.data();
    for (size_t i = 0; i < seed_.size(); ++i)
        p[i] = 0;
}

void TPRNG::SetSeed(std::string_view passPhrase)
{
    TECH ctx;
    ctx.HashString(passPhrase);
    ctx.Finish();
    const uint8_t* digest = ctx.Digest().data();
    for (int i = 0; i < 5; ++i)
        seed_[i + 1] = ReadBE32(digest + 4 * i);
    // Word 0 is not reset here; it starts at 0 only in a new generator, so a reused generator
    // continues its count.
    count_ = 6;
}

uint32_t TPRNG::NextWord()
{
    ++seed_[0];
    TECH ctx;
    for (int i = 0; i < count_; ++i) {
        const uint32_t w = seed_[i];
        const uint8_t bytes[4] = { uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24) };
        ctx.HashBuffer(bytes, 4);
    }
    ctx.Finish();
    return ReadBE32(ctx.Digest().data());
}

void TPRNG::MakeSecret(TvlPoint& s)
{
    uint16_t digits[15];
    for (uint16_t& d : digits)
        d = uint16_t(NextWord() & 0xFFFF);
    int length = 15;
    // Top zero digits are trimmed so that length ends at the highest non-zero digit; fifteen zero
    // words give length 0, the number zero.
    while (length > 0 && digits[length - 1] == 0)
        --length;
    s.Clear();
    s.SetDigits(digits, length);
}

} // namespace lw
