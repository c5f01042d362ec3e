#pragma once

#include "core/crypto/TvlPoint.h"

#include <cstdint>
#include <span>
#include <stdexcept>

namespace lw {

// A packed value that names no point on the curve was given where a point is needed.
class ENotOnCurve : public std::runtime_error {
public:
    ENotOnCurve()
        : std::runtime_error("packed value is not a point on the curve")
    {
    }
};

// A key as a number, with the key operations; which key (private s, packed public Q) each
// operation expects is said beside it.
class TECCrypt : public TvlPoint {
public:
    // Private key s: q := Pack(s * G).
    void DerivePublic(TvlPoint& q) const;
    // Packed public key Q: e := Pack(r * G), session := x of r * Q.
    void WrapSession(const TvlPoint& r, TvlPoint& e, TvlPoint& session) const;
    // Private key s: session := x of s * Unpack(e).
    void UnwrapSession(const TvlPoint& e, TvlPoint& session) const;
    // Private key s: the signature (r, s') of message value m with the one-time number k.
    void SignValue(const TvlPoint& k, const TvlPoint& m, TvlPoint& r, TvlPoint& sPrime) const;
    // Packed public key Q: whether (r, s') signs message value m.
    bool VerifyValue(const TvlPoint& m, const TvlPoint& r, const TvlPoint& sPrime) const;

    // m := the message value of a 20-byte digest d: d[0] + 1, then for each later byte
    // m := m * (3 d[i] + 1) + (d[0] + 1). It stays below 2^200.
    static void MessageValue(std::span<const uint8_t, 20> digest, TvlPoint& m);
};

} // namespace lw
