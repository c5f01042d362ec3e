// The elliptic-curve operations a user waits for (key pair, Encrypt, Decrypt), the scalar
// multiplications under them, and SHA-1 throughput.
#include "core/crypto/SHA.h"
#include "core/crypto/TEllipticCurve.h"
#include "core/crypto/TecPoint.h"
#include "core/crypto/TvlPoint.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// Every curve in these benchmarks is built here, so all of them use the same I/O mode.
lw::TEllipticCurve HexCurve()
{
    lw::TEllipticCurve curve;
    curve.SetIOMode(lw::TMode::Hex);
    return curve;
}

// basePoint picks the starting point: the base point itself, or the base point multiplied by 7.
// Each iteration draws a new random scalar and multiplies a copy in place, so drawing the scalar
// and copying the point are timed too.
void ScalarMultiply(benchmark::State& state, bool basePoint)
{
    lw::TecPoint point;
    point.SetBase(true);
    if (!basePoint) {
        lw::TvlPoint seven;
        seven.SetSmall(7);
        point.Multiply(seven);
    }
    for (auto _ : state) {
        lw::TvlPoint k;
        k.SetRandom();
        lw::TecPoint p = point;
        p.Multiply(k);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK_CAPTURE(ScalarMultiply, BasePoint, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScalarMultiply, OtherPoint, false)->Unit(benchmark::kMicrosecond);

void MakeKey(benchmark::State& state)
{
    lw::TEllipticCurve curve = HexCurve();
    int n = 0;
    for (auto _ : state) {
        // A counter makes each iteration's pass phrase different, so no key is derived twice from
        // the same phrase.
        curve.SetPassPhrase("pass phrase " + std::to_string(n++));
        curve.MakeKey();
        benchmark::DoNotOptimize(curve.KeyPublic());
    }
}
BENCHMARK(MakeKey)->Unit(benchmark::kMicrosecond);

void Encrypt(benchmark::State& state)
{
    lw::TEllipticCurve owner = HexCurve();
    owner.SetPassPhrase("owner");
    owner.MakeKey();
    lw::TEllipticCurve sender = HexCurve();
    for (auto _ : state) {
        sender.SetKeyPublic(owner.KeyPublic());
        sender.Encrypt();
        benchmark::DoNotOptimize(sender.KeySession());
    }
}
BENCHMARK(Encrypt)->Unit(benchmark::kMicrosecond);

void Decrypt(benchmark::State& state)
{
    lw::TEllipticCurve owner = HexCurve();
    owner.SetPassPhrase("owner");
    owner.MakeKey();
    lw::TEllipticCurve sender = HexCurve();
    sender.SetKeyPublic(owner.KeyPublic());
    // A single Encrypt outside the loop supplies the exchanged value. Each iteration sets it on
    // the owner and decrypts, so only the owner's side is timed.
    sender.Encrypt();
    for (auto _ : state) {
        owner.SetExchangedValue(sender.ExchangedValue());
        owner.Decrypt();
        benchmark::DoNotOptimize(owner.KeySession());
    }
}
BENCHMARK(Decrypt)->Unit(benchmark::kMicrosecond);

void Sha1(benchmark::State& state)
{
    const std::string data(size_t(state.range(0)), 'x');
    lw::TSHA sha;
    for (auto _ : state) {
        // Init, HashString and Finish run in that order on every iteration, so each digest covers
        // exactly one copy of data.
        sha.Init();
        sha.HashString(data);
        sha.Finish();
        benchmark::DoNotOptimize(sha.Digest());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Sha1)->Arg(64)->Arg(1 << 20);

} // namespace

BENCHMARK_MAIN();
