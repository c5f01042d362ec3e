// The LZH coder next to zlib (deflate level 6, inflate) and next to lhasa's own -lh5-
// decoder called in process, on the same inputs and streams; Blowfish stream encryption;
// and the number of heap allocations per call, which must not grow with the input.
#include <benchmark/benchmark.h>
#include <lhasa.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/Stream.h"
#include "core/container/Blowfish.h"
#include "core/container/LHACompress.h"
#include "support/BenchSupport.h"

// Every heap allocation of the process is counted, so a call's own allocations can be read.
namespace {
std::atomic<long> g_allocations{0};
}

// The replaced operator new takes its memory from malloc, so free is its partner.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Replaces the global allocation function for the whole program. Only requests that go through
// operator new are counted; memory that C code takes directly with malloc is not.
void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, so a usable non-null pointer comes back. A
    // null result is turned into std::bad_alloc rather than returned.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
// The sized form ignores the size and frees the same way, so whichever form the compiler calls,
// memory from malloc goes back to free.
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

// One input and the two streams made from it once in main, before any timing, so each timed loop
// reads prebuilt data.
struct Input {
    const char* name;
    std::string plain;
    std::string lzh;  // our stream: 4-byte size, then the -lh5- bit stream
    std::string deflated;
};

std::vector<Input> g_inputs;

// Each pass appends four blocks: 4096 text bytes, 1024 random bytes, 512 copies of one byte, and a
// 2048-byte copy from the middle of what is built so far. With fixed seeds the content is the same
// on every run. The first pass gives 4096 + 1024 + 512 = 5632 bytes, then copies bytes 2816 to
// 4863, which makes 7680.
std::string Mixed(size_t n)
{
    std::string s;
    unsigned seed = 1;
    while (s.size() < n) {
        s += lw::bench::MakeText(4096, seed++);
        s += lw::bench::MakeRandom(1024, seed++);
        // The seed has already been advanced twice here, so the filler byte changes from pass to
        // pass (3 on the first pass, 5 on the next).
        s.append(512, static_cast<char>(seed));
        // The copy starts at half the current length, so the distance back to its source grows as
        // the string grows: 2816 bytes on the first pass, hundreds of kilobytes near the end of a
        // 1 MiB input.
        s += s.substr(s.size() / 2, 2048);  // a far repeat
    }
    // The last pass usually overshoots, so the string is cut to exactly n bytes.
    s.resize(n);
    return s;
}

std::string Lzh(const std::string& plain)
{
    lw::TMemoryStream in(plain), out;
    lw::LHACompress(in, out);
    return out.TakeBytes();
}

std::string Deflate6(const std::string& plain)
{
    // compressBound gives the most bytes deflate can produce for this length, so compress2 has
    // enough room. On return, size holds the real length and the string is shrunk to it.
    uLongf size = compressBound(plain.size());
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                  plain.size(), 6) != Z_OK)
        throw std::runtime_error("deflate failed");
    out.resize(size);
    return out;
}

void Inflate(const std::string& deflated, std::string& out)
{
    // The caller sizes out to the plain length beforehand. If the output would not fit, or the
    // data is bad, uncompress returns something other than Z_OK and this throws.
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(deflated.data()),
                   deflated.size()) != Z_OK)
        throw std::runtime_error("inflate failed");
}

// The output goes to a TCountingStream rather than to a string, so no buffer of expanded bytes is
// kept here.
void ExpandOurs(const std::string& lzh)
{
    lw::TMemoryStream in(lzh);
    lw::TCountingStream out;
    lw::LHAExpand(in, out, lw::kLHAMaxExpandedSize);
}

void CompressOurs(const std::string& plain)
{
    lw::TMemoryStream in(plain);
    lw::TCountingStream out;
    lw::LHACompress(in, out);
}

// The state that lhasa's read callback gets back through its user pointer: the stream and how far
// into it reading has gone.
struct LhasaSource {
    const std::string* data;
    size_t pos;
};

size_t LhasaRead(void* buf, size_t len, void* user)
{
    auto* s = static_cast<LhasaSource*>(user);
    // Copies the smaller of the request and the bytes left. With 100 bytes, pos 96 and len 4096 it
    // copies 4, and every later call copies 0.
    const size_t n = std::min(len, s->data->size() - s->pos);
    std::memcpy(buf, s->data->data() + s->pos, n);
    s->pos += n;
    return n;
}

// lhasa decodes the same bit stream (our 4-byte size field left out).
void ExpandLhasa(const std::string& lzh, size_t plainSize, std::string& out)
{
    // Kept as a writable array, since lha_decoder_for_name takes a non-const char pointer.
    static char method[] = "-lh5-";
    LhasaSource source{&lzh, 4};
    LHADecoder* d = lha_decoder_new(lha_decoder_for_name(method), LhasaRead, &source, plainSize);
    size_t done = 0;
    // A single read may return fewer bytes than asked, so reading repeats until plainSize bytes
    // arrive. A zero return ends the loop early. The decoder is freed before the size check, so it
    // is released even when this throws.
    while (done < plainSize) {
        const size_t n = lha_decoder_read(d, reinterpret_cast<uint8_t*>(out.data()) + done, plainSize - done);
        if (n == 0)
            break;
        done += n;
    }
    lha_decoder_free(d);
    if (done != plainSize)
        throw std::runtime_error("lhasa stopped early");
}

// --- Side by side, interleaved, medians of several rounds

template <class F>
double Time(F&& f, int repeat)
{
    // One clock reading around all repeat calls, divided by repeat, gives the mean seconds per
    // call while keeping clock overhead small for short inputs.
    const auto t0 = Clock::now();
    for (int i = 0; i < repeat; ++i)
        f();
    return std::chrono::duration<double>(Clock::now() - t0).count() / repeat;
}

double MBps(size_t bytes, double seconds)
{
    // Decimal megabytes: 1 048 576 bytes in 0.01 s gives 104.9.
    return double(bytes) / seconds / 1e6;
}

void SideBySide()
{
    const int rounds = 7;
    std::printf("\n%-12s %9s %9s %9s | %9s %9s %7s | %9s %9s %9s %7s %7s\n", "input", "size", "lzh", "deflate6",
                "LHACompr", "deflate6", "ratio", "LHAExpand", "inflate", "lhasa", "x infl", "x lhasa");
    std::printf("%-12s %9s %9s %9s | %9s %9s %7s | %9s %9s %9s %7s %7s\n", "", "bytes", "bytes", "bytes", "MB/s",
                "MB/s", "(>=0.5)", "MB/s", "MB/s", "MB/s", "", "(>=2)");
    for (const Input& in : g_inputs) {
        // 40 calls per timing for the 30 000-byte text and 2 for the 1 MiB inputs, so each timed
        // block holds a comparable amount of work.
        const int repeat = in.plain.size() < 100000 ? 40 : 2;
        // Shared by Inflate and ExpandLhasa, which both write plain-size bytes into it. It is
        // allocated once, outside the timing.
        std::string out(in.plain.size(), '\0');
        std::vector<double> comp, defl, exp, infl, lha, compRatio, expRatioInfl, expRatioLha;
        // Each round times all five operations back to back, so a change in clock speed or load
        // affects them alike. The ratios come from that round's own times and are then taken as a
        // median, which need not equal the ratio of the median speeds.
        for (int r = 0; r < rounds; ++r) {
            comp.push_back(Time([&] { CompressOurs(in.plain); }, repeat));
            defl.push_back(Time([&] { benchmark::DoNotOptimize(Deflate6(in.plain)); }, repeat));
            exp.push_back(Time([&] { ExpandOurs(in.lzh); }, repeat));
            infl.push_back(Time([&] { Inflate(in.deflated, out); }, repeat));
            lha.push_back(Time([&] { ExpandLhasa(in.lzh, in.plain.size(), out); }, repeat));
            // Peer time over our time, so above 1 means ours is faster. Deflate at 0.004 s and
            // ours at 0.002 s gives 2.00.
            compRatio.push_back(defl.back() / comp.back());
            expRatioInfl.push_back(infl.back() / exp.back());
            expRatioLha.push_back(lha.back() / exp.back());
        }
        const size_t n = in.plain.size();
        using lw::bench::Median;
        std::printf("%-12s %9zu %9zu %9zu | %9.1f %9.1f %7.2f | %9.1f %9.1f %9.1f %7.2f %7.2f\n", in.name, n,
                    in.lzh.size(), in.deflated.size(), MBps(n, Median(comp)), MBps(n, Median(defl)),
                    Median(compRatio), MBps(n, Median(exp)), MBps(n, Median(infl)), MBps(n, Median(lha)),
                    Median(expRatioInfl), Median(expRatioLha));
    }
    std::printf("  ratio columns: speed of ours over the peer's (median of %d interleaved rounds)\n", rounds);
}

void BlowfishSideBySide()
{
    std::printf("\n%-12s %12s %12s\n", "Blowfish", "Encrypt MB/s", "Decrypt MB/s");
    for (size_t n : {size_t(30000), size_t(1) << 20}) {
        const std::string plain = lw::bench::MakeRandom(n, 5);
        std::vector<double> enc, dec;
        const int repeat = n < 100000 ? 40 : 3;
        for (int r = 0; r < 7; ++r) {
            // Each timed call first resets the stream to the plaintext and then encrypts it in
            // place, so every call does the same work. The copy of the bytes is inside the timing.
            lw::TMemoryStream m(plain);
            enc.push_back(Time([&] {
                m.Bytes() = plain;
                lw::EncryptStream(m, "a password of some length");
            }, repeat));
            // Taken after the round's last encryption, which like every other one started from
            // plain.
            const std::string cipher = m.Bytes();
            dec.push_back(Time([&] {
                m.Bytes() = cipher;
                lw::DecryptStream(m, "a password of some length");
            }, repeat));
        }
        std::printf("%-12zu %12.1f %12.1f\n", n, MBps(n, lw::bench::Median(enc)), MBps(n, lw::bench::Median(dec)));
    }
}

void Allocations()
{
    std::printf("\nheap allocations per call (fixed tables only, nothing per symbol)\n");
    for (const Input& in : g_inputs) {
        // Read again after the compress call is counted, so the expand figure holds only
        // LHAExpand's own allocations. Each is one untimed call.
        long before = g_allocations.load();
        CompressOurs(in.plain);
        const long comp = g_allocations.load() - before;
        before = g_allocations.load();
        ExpandOurs(in.lzh);
        const long exp = g_allocations.load() - before;
        std::printf("  %-12s LHACompress %ld, LHAExpand %ld\n", in.name, comp, exp);
    }
}

// --- The same operations as Google Benchmark cases

void BM_LHACompress(benchmark::State& state)
{
    // DenseRange(0, 2) passes 0, 1 and 2, the indices of the three inputs main pushes. main must
    // fill g_inputs before RunSpecifiedBenchmarks.
    const Input& in = g_inputs[state.range(0)];
    for (auto _ : state)
        CompressOurs(in.plain);
    // Throughput counts plain bytes for compression and expansion alike, matching the MB/s columns
    // of the side-by-side table.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.plain.size()));
    state.SetLabel(in.name);
}

void BM_Deflate6(benchmark::State& state)
{
    const Input& in = g_inputs[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(Deflate6(in.plain));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.plain.size()));
    state.SetLabel(in.name);
}

void BM_LHAExpand(benchmark::State& state)
{
    const Input& in = g_inputs[state.range(0)];
    for (auto _ : state)
        ExpandOurs(in.lzh);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.plain.size()));
    state.SetLabel(in.name);
}

void BM_Inflate(benchmark::State& state)
{
    const Input& in = g_inputs[state.range(0)];
    // Allocated once with the plain size before the loop, as Inflate requires.
    std::string out(in.plain.size(), '\0');
    for (auto _ : state)
        Inflate(in.deflated, out);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.plain.size()));
    state.SetLabel(in.name);
}

void BM_LhasaExpand(benchmark::State& state)
{
    const Input& in = g_inputs[state.range(0)];
    std::string out(in.plain.size(), '\0');
    for (auto _ : state)
        ExpandLhasa(in.lzh, in.plain.size(), out);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.plain.size()));
    state.SetLabel(in.name);
}

void BM_EncryptStream(benchmark::State& state)
{
    const std::string plain = lw::bench::MakeRandom(static_cast<size_t>(state.range(0)), 5);
    lw::TMemoryStream m;
    for (auto _ : state) {
        m.Bytes() = plain;
        lw::EncryptStream(m, "a password of some length");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_DecryptStream(benchmark::State& state)
{
    lw::TMemoryStream m(lw::bench::MakeRandom(static_cast<size_t>(state.range(0)), 5));
    // One untimed encryption yields the ciphertext that each iteration restores and decrypts.
    lw::EncryptStream(m, "a password of some length");
    const std::string cipher = m.Bytes();
    for (auto _ : state) {
        m.Bytes() = cipher;
        lw::DecryptStream(m, "a password of some length");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Registration happens during static initialization; the cases only run from main, after the
// inputs exist.
BENCHMARK(BM_LHACompress)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Deflate6)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LHAExpand)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Inflate)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LhasaExpand)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncryptStream)->Arg(30000)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecryptStream)->Arg(30000)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The order here sets the indices that the registered benchmarks use.
    const std::pair<const char*, std::string> sources[] = {
        {"text-30k", lw::bench::MakeText(30000, 1)},
        {"mixed-1M", Mixed(1 << 20)},
        {"random-1M", lw::bench::MakeRandom(1 << 20, 2)},
    };
    for (const auto& [name, plain] : sources) {
        Input in{name, plain, Lzh(plain), Deflate6(plain)};
        std::string check(plain.size(), '\0');
        // Before any timing, lhasa must turn our stream back into exactly the original bytes, or
        // main throws and nothing is measured.
        ExpandLhasa(in.lzh, plain.size(), check);  // the peer reads our stream
        if (check != plain)
            throw std::runtime_error("lhasa disagrees");
        g_inputs.push_back(std::move(in));
    }
    SideBySide();
    BlowfishSideBySide();
    Allocations();
    std::printf("\n");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
