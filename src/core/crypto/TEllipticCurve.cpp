/*
 * Runs each public-key operation on the text properties. It checks that the needed texts are
 * present, parses them into numbers, calls the TECCrypt and TPRNG routines, and writes results
 * back as hex or Base64 as ioMode_ says. Every operation runs inside Guarded, which first builds
 * the field tables and turns any exception into Clear, so callers see failure only as emptied
 * texts and Valid false. Strings holding secrets are zeroed before they are released.
 */
#include "core/crypto/TEllipticCurve.h"

#include "core/crypto/KeyText.h"
#include "core/crypto/SmallField.h"
#include "core/crypto/TECCrypt.h"
#include "core/crypto/TPRNG.h"
#include "core/crypto/TecPoint.h"

#include <stdexcept>

namespace lw {

namespace {

void Wipe(std::string& text)
{
    // Writing through a volatile pointer keeps the compiler from dropping these stores as dead,
    // even though the memory is about to be cleared.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

// Runs one operation; any failure inside ends it the component's way.
template <typename Operation> void Guarded(TEllipticCurve& curve, Operation&& operation)
{
    try {
        gf15::InitTables();
        operation();
    } catch (...) {
        curve.Clear();
    }
}

} // namespace

TEllipticCurve::~TEllipticCurve()
{
    Wipe(passPhrase_);
    Wipe(keySecret_);
    Wipe(keySession_);
}

void TEllipticCurve::Clear()
{
    valid_ = false;
    Wipe(keySecret_);
    keyPublic_.clear();
    exchangedValue_.clear();
    Wipe(keySession_);
    signature_.clear();
}

void TEllipticCurve::ReadNumber(const std::string& text, TvlPoint& v) const
{
    const bool ok = ioMode_ == TMode::Hex ? HexToVl(text, v) : Base64ToVl(text, v);
    if (!ok)
        throw std::invalid_argument("not a number text");
}

std::string TEllipticCurve::WriteNumber(const TvlPoint& v) const
{
    std::string hex = VlToHex(v);
    return ioMode_ == TMode::Hex ? hex : HexToBase64(hex);
}

void TEllipticCurve::MakeKey()
{
    Guarded(*this, [&] {
        TPRNG generator;
        generator.SetSeed(passPhrase_);
        TECCrypt secret;
        generator.MakeSecret(secret);
        TvlPoint q;
        secret.DerivePublic(q);
        keyPublic_ = WriteNumber(q);
        keySecret_ = WriteNumber(secret);
        // Valid is set only after both texts are written; Encrypt, Decrypt and Sign leave it as it
        // was.
        valid_ = true;
    });
}

void TEllipticCurve::Encrypt()
{
    if (keyPublic_.empty()) {
        Clear();
        return;
    }
    Guarded(*this, [&] {
        TECCrypt q;
        ReadNumber(keyPublic_, q);
        TvlPoint r, e, session;
        r.SetRandom();
        q.WrapSession(r, e, session);
        // r is wiped as soon as e and the session number exist, because r together with Q rebuilds
        // the session number.
        r.Clear();
        exchangedValue_ = WriteNumber(e);
        keySession_ = WriteNumber(session);
    });
}

void TEllipticCurve::Decrypt()
{
    if (keySecret_.empty() || exchangedValue_.empty()) {
        Clear();
        return;
    }
    Guarded(*this, [&] {
        TECCrypt s;
        TvlPoint e, session;
        ReadNumber(keySecret_, s);
        ReadNumber(exchangedValue_, e);
        s.UnwrapSession(e, session);
        keySession_ = WriteNumber(session);
    });
}

void TEllipticCurve::Sign(std::span<const uint8_t, 20> digest)
{
    if (keySecret_.empty()) {
        Clear();
        return;
    }
    Guarded(*this, [&] {
        TvlPoint k, m, r, sPrime;
        k.SetRandom();
        TECCrypt s;
        ReadNumber(keySecret_, s);
        TECCrypt::MessageValue(digest, m);
        s.SignValue(k, m, r, sPrime);
        k.Clear();
        signature_ = WriteNumber(r) + ":" + WriteNumber(sPrime);
    });
}

void TEllipticCurve::Verify(std::span<const uint8_t, 20> digest)
{
    if (keyPublic_.empty() || signature_.empty()) {
        Clear();
        return;
    }
    Guarded(*this, [&] {
        TECCrypt q;
        ReadNumber(keyPublic_, q);
        // Without ":" the whole text is s' and r is zero.
        const size_t colon = signature_.find(':');
        const std::string rText = colon == std::string::npos ? std::string() : signature_.substr(0, colon);
        const std::string sText = colon == std::string::npos ? signature_ : signature_.substr(colon + 1);
        TvlPoint r, sPrime, m;
        ReadNumber(rText, r);
        ReadNumber(sText, sPrime);
        TECCrypt::MessageValue(digest, m);
        // A public key that does not unpack throws inside VerifyValue, so Verify then clears every
        // key text rather than only setting Valid false.
        valid_ = q.VerifyValue(m, r, sPrime);
    });
}

bool IsValidPublicKey(const std::string& text, TMode mode)
{
    try {
        TvlPoint v;
        if (!(mode == TMode::Hex ? HexToVl(text, v) : Base64ToVl(text, v)))
            return false;
        TecPoint p;
        // Unpack gives O for a packed value of zero, and O is refused here even though OnCurve
        // accepts it.
        if (!p.Unpack(v) || p.IsInfinity() || !p.OnCurve())
            return false;
        TvlPoint n;
        n.SetOrder(true);
        p.Multiply(n);
        return p.IsInfinity();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace lw
