#include "core/crypto/KeyText.h"
#include "core/crypto/TEllipticCurve.h"
#include "core/crypto/TecPoint.h"
#include "core/crypto/TvlPoint.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// Key texts and packed points arrive from key files and pictures that anyone can write.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    lw::TvlPoint v;
    if (lw::HexToVl(text, v)) {
        // What reads back writes the same digits, trailing characters dropped.
        if (lw::VlToHex(v) != text.substr(0, text.size() / 4 * 4))
            std::abort();
        lw::TecPoint p;
        if (p.Unpack(v)) {
            if (!p.OnCurve())
                std::abort();
            lw::TvlPoint again;
            p.Pack(again);
            lw::TecPoint q;
            if (!q.Unpack(again) || !q.Equal(p))
                std::abort();
        }
    }

    if (lw::Base64ToVl(text, v)) {
        const std::string base64 = lw::HexToBase64(lw::VlToHex(v));
        lw::TvlPoint back;
        if (!lw::Base64ToVl(base64, back) || !back.Equal(v))
            std::abort();
    }

    // The component must end every operation on an untrusted exchanged value or public key
    // without raising anything. One private key keeps the run fast.
    static const std::string secret = [] {
        lw::TEllipticCurve maker;
        maker.SetIOMode(lw::TMode::Hex);
        maker.SetPassPhrase("fuzz");
        maker.MakeKey();
        return maker.KeySecret();
    }();
    if (size <= 80) {
        lw::TEllipticCurve curve;
        curve.SetIOMode(size % 2 ? lw::TMode::Base64 : lw::TMode::Hex);
        curve.SetKeySecret(secret);
        curve.SetExchangedValue(std::string(text));
        curve.Decrypt();
        // Either the operation ran and kept its inputs, or it failed and cleared them all.
        const bool failed = curve.KeySecret().empty();
        if (failed ? !curve.ExchangedValue().empty() : curve.ExchangedValue() != text)
            std::abort();
    }
    return 0;
}
