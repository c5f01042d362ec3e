#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lw {

class TvlPoint;

// The pass-phrase generator: a key pair is a pure function of its pass phrase. Seed word 0
// counts the outputs; words 1..5 hold the SHA-1 digest of the pass phrase.
class TPRNG {
public:
    ~TPRNG();

    void SetSeed(std::string_view passPhrase);
    // The first word, read big-endian, of SHA-1 over the seed words in use, each written
    // least significant byte first, after counting one more output.
    uint32_t NextWord();
    // s := fifteen outputs cut to 16 bits, the first one the least significant digit.
    void MakeSecret(TvlPoint& s);

    int Count() const { return count_; }
    uint32_t SeedWord(int i) const { return seed_[i]; }

private:
    int count_ = 0;
    std::array<uint32_t, 17> seed_ {};
};

} // namespace lw
