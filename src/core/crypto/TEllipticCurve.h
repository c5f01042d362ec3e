#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lw {

class TvlPoint;

// The text form of every number property: a Base64 coding of the hex form, or the hex form.
enum class TMode { Base64 = 0, Hex = 1 };

// Public-key operations on the curve with every input and output held as a text property.
// Operations raise nothing: a missing or unusable input, or any failure inside, empties all
// key texts and clears Valid (Clear). Properties are plain fields; setting one does nothing
// else.
class TEllipticCurve {
public:
    TEllipticCurve() = default;
    ~TEllipticCurve();
    // Not copied, so that secrets are not left behind in copies; moving is fine.
    TEllipticCurve(const TEllipticCurve&) = delete;
    TEllipticCurve& operator=(const TEllipticCurve&) = delete;
    TEllipticCurve(TEllipticCurve&&) = default;
    TEllipticCurve& operator=(TEllipticCurve&&) = default;

    TMode IOMode() const { return ioMode_; }
    void SetIOMode(TMode mode) { ioMode_ = mode; }
    const std::string& PassPhrase() const { return passPhrase_; }
    void SetPassPhrase(std::string text) { passPhrase_ = std::move(text); }
    bool Valid() const { return valid_; }
    void SetValid(bool valid) { valid_ = valid; }
    const std::string& KeyPublic() const { return keyPublic_; }
    void SetKeyPublic(std::string text) { keyPublic_ = std::move(text); }
    const std::string& KeySecret() const { return keySecret_; }
    void SetKeySecret(std::string text) { keySecret_ = std::move(text); }
    const std::string& KeySession() const { return keySession_; }
    void SetKeySession(std::string text) { keySession_ = std::move(text); }
    const std::string& ExchangedValue() const { return exchangedValue_; }
    void SetExchangedValue(std::string text) { exchangedValue_ = std::move(text); }
    const std::string& Signature() const { return signature_; }
    void SetSignature(std::string text) { signature_ = std::move(text); }

    // PassPhrase -> KeyPublic, KeySecret, Valid = true. The same pass phrase always gives the
    // same pair; the empty pass phrase is a valid one.
    void MakeKey();
    // KeyPublic -> ExchangedValue, KeySession, with a fresh random number from the operating
    // system's secure generator.
    void Encrypt();
    // KeySecret, ExchangedValue -> KeySession (the one Encrypt made for the matching pair).
    void Decrypt();
    // KeySecret and a 20-byte digest -> Signature, "r:s'".
    void Sign(std::span<const uint8_t, 20> digest);
    // KeyPublic, Signature and a 20-byte digest -> Valid.
    void Verify(std::span<const uint8_t, 20> digest);
    // Valid = false; KeySecret, KeyPublic, ExchangedValue, KeySession, Signature empty.
    void Clear();

    static std::string GetVersion() { return "1.03a"; }

private:
    // The number in a property text; a text that is not well formed throws.
    void ReadNumber(const std::string& text, TvlPoint& v) const;
    std::string WriteNumber(const TvlPoint& v) const;

    TMode ioMode_ = TMode::Base64;
    std::string passPhrase_;
    bool valid_ = false;
    std::string keyPublic_;
    std::string keySecret_;
    std::string keySession_;
    std::string exchangedValue_;
    std::string signature_;
};

// Whether a public key text stands for a point of the base point's group: well formed, on the
// curve, not O, and n * P = O. A point of small order would give a session key from a
// handful of values, which anyone could try.
bool IsValidPublicKey(const std::string& text, TMode mode);

} // namespace lw
