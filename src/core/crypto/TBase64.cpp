/*
 * Encodes bytes into six-bit characters with a three-phase state machine and decodes characters
 * into bytes with a four-phase one, carrying the bits not yet used in pending_. Both directions
 * share phase_, pending_ and output_, so Reset must run before switching direction or starting a
 * new text.
 */
#include "core/crypto/TBase64.h"

namespace lw {

int Base64Value(char c)
{
    // Digits map to 2..11, upper case to 12..37 and lower case to 38..63, matching their positions
    // in kAlphabet; '+' falls through to 0.
    if (c >= '0' && c <= '9')
        return c - '0' + 2;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 12;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 38;
    if (c == '-')
        return 1;
    return 0;
}

void TBase64::Reset()
{
    phase_ = 0;
    output_.clear();
    pending_ = 0;
}

void TBase64::EncodeByte(uint8_t b)
{
    switch (phase_) {
    case 0:
        output_ += kAlphabet[b >> 2];
        break;
    case 1:
        output_ += kAlphabet[(pending_ & 3) * 16 + (b >> 4)];
        break;
    default:
        output_ += kAlphabet[(pending_ & 15) * 4 + (b >> 6)];
        output_ += kAlphabet[b & 63];
        break;
    }
    pending_ = b;
    phase_ = (phase_ + 1) % 3;
}

std::string TBase64::EncodedText()
{
    if (phase_ != 0)
        EncodeByte(0);
    return output_;
}

void TBase64::EmitHexByte(uint8_t b)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    output_ += kDigits[b >> 4];
    output_ += kDigits[b & 15];
}

void TBase64::DecodeChar(char c)
{
    const auto v = uint8_t(Base64Value(c));
    switch (phase_) {
    case 0:
        // The uint8_t casts drop the bits shifted past the byte, so pending_ holds exactly the
        // bits still owed to the next output byte.
        pending_ = uint8_t(v << 2);
        break;
    case 1:
        EmitHexByte(uint8_t(pending_ | (v >> 4)));
        pending_ = uint8_t(v << 4);
        break;
    case 2:
        EmitHexByte(uint8_t(pending_ | (v >> 2)));
        pending_ = uint8_t(v << 6);
        break;
    default:
        EmitHexByte(uint8_t(pending_ | v));
        pending_ = 0;
        break;
    }
    phase_ = (phase_ + 1) % 4;
}

std::string TBase64::DecodedText()
{
    if (pending_ != 0)
        DecodeChar('0');
    return output_;
}

} // namespace lw
