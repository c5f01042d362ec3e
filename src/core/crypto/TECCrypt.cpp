/*
 * Implements the key operations as point arithmetic on a TecPoint, with the key being the number
 * this object inherits from TvlPoint. WrapSession (r with Q) and UnwrapSession (s with r * G) both
 * reach the x coordinate of r * s * G. Signing folds x of k * G into r, and verifying rebuilds k *
 * G as s' * G + r * Q.
 */
#include "core/crypto/TECCrypt.h"

#include "core/crypto/TecPoint.h"

namespace lw {

namespace {

void UnpackPoint(TecPoint& p, const TvlPoint& packed)
{
    if (!p.Unpack(packed))
        throw ENotOnCurve();
}

} // namespace

void TECCrypt::DerivePublic(TvlPoint& q) const
{
    TecPoint p;
    p.SetBase(true);
    p.Multiply(*this);
    q.Clear();
    p.Pack(q);
}

void TECCrypt::WrapSession(const TvlPoint& r, TvlPoint& e, TvlPoint& session) const
{
    TecPoint p;
    p.SetBase(true);
    p.Multiply(r);
    e.Clear();
    p.Pack(e);
    UnpackPoint(p, *this);
    p.Multiply(r);
    session.Clear();
    p.XToInteger(session);
}

void TECCrypt::UnwrapSession(const TvlPoint& e, TvlPoint& session) const
{
    TecPoint p;
    UnpackPoint(p, e);
    p.Multiply(*this);
    session.Clear();
    p.XToInteger(session);
}

void TECCrypt::SignValue(const TvlPoint& k, const TvlPoint& m, TvlPoint& r, TvlPoint& sPrime) const
{
    TvlPoint n;
    n.SetOrder(true);
    TecPoint p;
    p.SetBase(true);
    p.Multiply(k);
    r.Clear();
    p.XToInteger(r);
    r.Add(m);
    r.Remainder(n);
    sPrime.Clear();
    if (r.Length() == 0)
        return;
    TvlPoint t;
    t.MulMod(*this, r, n);
    sPrime.Copy(k);
    // k - t modulo n without going negative: with n = 11, k = 3 and t = 7, s' = 3 + 11 - 7 = 7.
    if (t.Greater(sPrime))
        sPrime.Add(n);
    sPrime.Subtract(t);
}

bool TECCrypt::VerifyValue(const TvlPoint& m, const TvlPoint& r, const TvlPoint& sPrime) const
{
    TvlPoint n;
    n.SetOrder(true);
    TecPoint p1, p2;
    p1.SetBase(true);
    p1.Multiply(sPrime);
    UnpackPoint(p2, *this);
    p2.Multiply(r);
    p1.Add(p2);
    TvlPoint t;
    p1.XToInteger(t);
    t.Remainder(n);
    TvlPoint v;
    v.Copy(r);
    // v = r - x mod n, which gives back m when s' * G + r * Q is the k * G used in signing.
    if (t.Greater(v))
        v.Add(n);
    v.Subtract(t);
    return v.Equal(m);
}

void TECCrypt::MessageValue(std::span<const uint8_t, 20> digest, TvlPoint& m)
{
    TvlPoint first;
    first.SetSmall(uint32_t(digest[0]) + 1);
    m.Clear();
    m.Copy(first);
    for (size_t i = 1; i < 20; ++i) {
        // With an all-zero digest, m goes 1, 2, 3, and so on, ending at 20.
        m.MultiplySmall(m, 3u * digest[i] + 1);
        m.Add(first);
    }
}

} // namespace lw
