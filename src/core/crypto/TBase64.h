#pragma once

#include <cstdint>
#include <string>

namespace lw {

// The streaming Base64 coder of the key texts. Its alphabet is the component's own
// ("+-0123456789A..Za..z", value 0 first), not RFC 4648's, and it writes no padding: a last
// group of one byte gives two characters, of two bytes four characters ending in '+'.
// Decoding emits each byte as two upper-case hexadecimal digits.
class TBase64 {
public:
    static constexpr char kAlphabet[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

    void Reset();
    void EncodeByte(uint8_t b);
    // Completes a pending group and returns the characters.
    std::string EncodedText();
    void DecodeChar(char c);
    // Flushes pending bits and returns the hexadecimal text.
    std::string DecodedText();

private:
    void EmitHexByte(uint8_t b);

    int phase_ = 0;
    std::string output_;
    uint8_t pending_ = 0;
};

// Value of one character of the alphabet; characters outside it read as 0.
int Base64Value(char c);

} // namespace lw
