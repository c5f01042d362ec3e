// What one password guess costs against a message hidden in symmetric mode, next to one
// guess against a password stretched by PBKDF2-SHA1 with 65 536 rounds, one guess of a key
// pair's password, and one guess against the strong form. The password format's password is
// the Blowfish key itself, so a guess is a key schedule and a decryption, with nothing to slow
// it down. Each line prints guesses per second on one core; the strength meter's rates
// (core/base/PasswordStrength.cpp) are these figures.
#include "core/app/StrongSeal.h"
#include "core/base/Stream.h"
#include "core/container/Blowfish.h"
#include "core/container/THKStreams.h"
#include "core/crypto/TEllipticCurve.h"
#include "support/BenchSupport.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <exception>
#include <openssl/evp.h>
#include <string>

namespace {

constexpr char kPassword[] = "the right password";

// The container bytes of a hidden message of n characters, exactly as HIDE stores them
// (before the hexadecimal layer, which an attacker undoes once).
std::string HiddenContainer(size_t n)
{
    lw::THKStreams container;
    container.SetCompressed(true);
    container.SetEncrypted(true);
    container.SetKey(kPassword);
    lw::TMemoryStream memo(lw::bench::MakeText(n) + std::to_string(sizeof kPassword - 1));
    container.AddStream("MEMO1", &memo);
    lw::TMemoryStream image;
    container.SaveToStream(image);
    return image.TakeBytes();
}

std::string Guess(int64_t n)
{
    return "guess " + std::to_string(n);
}

void Rate(benchmark::State& state)
{
    state.counters["guesses/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The road SHOW takes with a wrong password: decrypt, expand, check the marker.
void ShowWithWrongPassword(benchmark::State& state)
{
    const std::string image = HiddenContainer(static_cast<size_t>(state.range(0)));
    int64_t n = 0;
    int64_t refused = 0;
    for (auto _ : state) {
        lw::THKStreams container;
        container.SetKey(Guess(n++));
        lw::TMemoryStream source(image);
        try {
            container.LoadFromStream(source);
        } catch (const std::exception&) {
            ++refused;
        }
    }
    if (refused != n)
        state.SkipWithError("a wrong password was accepted");
    Rate(state);
}
BENCHMARK(ShowWithWrongPassword)->Arg(200)->Arg(30000)->Unit(benchmark::kMicrosecond);

// The least an attacker must do per guess: the key schedule and the first block, whose
// plain bytes (the start of the compressed stream) are much the same in every message.
void KeyScheduleAndFirstBlock(benchmark::State& state)
{
    const std::string image = HiddenContainer(200);
    int64_t n = 0;
    for (auto _ : state) {
        const std::string guess = Guess(n++);
        lw::TBlowfishContext context;
        lw::Blowfish_Init(
            context, reinterpret_cast<const uint8_t*>(guess.data()), static_cast<uint8_t>(guess.size()), nullptr, 16);
        std::array<char, 8> block;
        image.copy(block.data(), block.size(), 2);
        lw::Blowfish_ECBDecrypt(context, block.data(), block.size());
        benchmark::DoNotOptimize(block);
    }
    Rate(state);
}
BENCHMARK(KeyScheduleAndFirstBlock)->Unit(benchmark::kMicrosecond);

// A password stretched as a careful format would: PBKDF2-HMAC-SHA1, 65 536 rounds, 16-byte
// salt, one 20-byte block.
void Pbkdf2Sha1(benchmark::State& state)
{
    const std::array<unsigned char, 16> salt = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    std::array<unsigned char, 20> key;
    int64_t n = 0;
    for (auto _ : state) {
        const std::string guess = Guess(n++);
        if (PKCS5_PBKDF2_HMAC_SHA1(guess.data(), static_cast<int>(guess.size()), salt.data(),
                static_cast<int>(salt.size()), 65536, static_cast<int>(key.size()), key.data())
            != 1)
            state.SkipWithError("PBKDF2 failed");
        benchmark::DoNotOptimize(key);
    }
    Rate(state);
}
BENCHMARK(Pbkdf2Sha1)->Unit(benchmark::kMillisecond);

// A key pair's password: Key.skey is sealed with a public password, so whoever copies it has
// the five seed lines; a guess makes the key pair from the guess and the seed lines and
// compares its public key with the one in Key.pkey.
void KeyPairGuess(benchmark::State& state)
{
    const std::string seeds = "Alice\r\nalice@example.org\r\n12/13/2026\r\n06:30:00\r\n1234567890";
    lw::TEllipticCurve owner;
    owner.SetIOMode(lw::TMode::Hex);
    owner.SetPassPhrase(kPassword + seeds);
    owner.MakeKey();
    int64_t n = 0;
    int64_t refused = 0;
    for (auto _ : state) {
        lw::TEllipticCurve curve;
        curve.SetIOMode(lw::TMode::Hex);
        curve.SetPassPhrase(Guess(n++) + seeds);
        curve.MakeKey();
        refused += curve.KeyPublic() != owner.KeyPublic();
    }
    if (refused != n)
        state.SkipWithError("a wrong password made the same key pair");
    Rate(state);
}
BENCHMARK(KeyPairGuess)->Unit(benchmark::kMicrosecond);

// The strong form as HIDE writes it: one Argon2id derivation at the written limits and the
// tag check of a 200-character message.
void StrongGuess(benchmark::State& state)
{
    lw::THKStreams container;
    container.SetCompressed(true);
    lw::TMemoryStream memo(lw::bench::MakeText(200) + "18");
    container.AddStream("MEMO1", &memo);
    lw::TMemoryStream image;
    container.SaveToStream(image);
    const std::string comment = lw::SealStrong(image.TakeBytes(), kPassword, lw::kStrongWriteLimits);
    int64_t n = 0;
    int64_t refused = 0;
    for (auto _ : state)
        refused += lw::OpenStrong(comment, Guess(n++)).status == lw::StrongOpened::Status::BadPasswordOrChanged;
    if (refused != n)
        state.SkipWithError("a wrong password was accepted");
    Rate(state);
    state.SetLabel("opslimit " + std::to_string(lw::kStrongWriteLimits.opsLimit) + ", memlimit "
        + std::to_string(lw::kStrongWriteLimits.memLimitKiB / 1024) + " MiB; target <= 2 guesses/s");
}
BENCHMARK(StrongGuess)->Unit(benchmark::kMillisecond)->Iterations(5);

// Other limits a desktop could choose, to compare with the written ones.
void StrongDerivation(benchmark::State& state)
{
    const lw::StrongLimits limits { static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)) * 1024 };
    const std::string comment = lw::SealStrong("x", kPassword, limits);
    int64_t n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lw::OpenStrong(comment, Guess(n++)));
    Rate(state);
}
BENCHMARK(StrongDerivation)
    ->Args({ 2, 256 })
    ->Args({ 3, 256 })
    ->Args({ 4, 256 })
    ->Args({ 2, 512 })
    ->Args({ 1, 1024 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
