// What reading key files costs when someone forges them: a container that declares many
// entries (the seal password is public, so anyone can make one) loaded with its bound raised
// to hold them all, in the order a save writes and in the reverse order, next to inserting
// the same entries one by one into the sorted list as a load once did; the same file read as
// a sealed text and imported as a ".pkey" at the program's own bound; and one key added to
// archives of growing size, the whole read-change-write under the key folder's lock.
#include "core/base/HexText.h"
#include "core/base/Stream.h"
#include "core/container/THKStreams.h"
#include "core/keys/KeyStore.h"
#include "core/keys/SealedText.h"
#include "support/BenchSupport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Median wall time of f over rounds runs, in milliseconds.
double MedianMs(int rounds, const std::function<void()>& f)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return lw::bench::Median(times);
}

// A sealed container (compressed, encrypted under the seal password) of n one-byte entries.
std::string SealedImage(size_t n, bool reversed)
{
    lw::TMemoryStream plain;
    plain.Write(lw::THKStreams::Goodbytes.data(), lw::THKStreams::Goodbytes.size());
    plain.WriteInt32LE(static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const size_t k = reversed ? n - 1 - i : i;
        lw::THKStreams::WriteStr("S" + std::to_string(100000 + k), plain);
        plain.WriteInt32LE(1);
        plain.Write("x", 1);
    }
    // Saved through a container of one entry holding the image, then that entry's image put
    // in its place: the container's own compression and encryption, around a forged body.
    lw::THKStreams streams;
    streams.SetMaxEntries(n + 1);
    streams.SetEncrypted(true);
    streams.SetKey(lw::kSealPassword);
    plain.SetPosition(0);
    streams.LoadFromStreamNor(plain);
    lw::TMemoryStream image;
    streams.SaveToStream(image);
    return image.TakeBytes();
}

void LoadingManyEntries()
{
    std::printf("%-28s %8s %10s %12s\n", "container load", "entries", "ms", "us/entry");
    for (const bool reversed : { false, true }) {
        for (const size_t n : { 1000u, 4000u, 16000u, 40000u }) {
            const std::string image = SealedImage(n, reversed);
            const double ms = MedianMs(5, [&] {
                lw::THKStreams streams;
                streams.SetMaxEntries(n);
                streams.SetKey(lw::kSealPassword);
                lw::TMemoryStream source(image);
                streams.LoadFromStream(source);
                if (streams.Count() != n)
                    std::printf("  wrong count %zu\n", streams.Count());
            });
            std::printf("%-28s %8zu %10.2f %12.3f\n", reversed ? "  reversed order" : "  saved order", n, ms,
                1000.0 * ms / static_cast<double>(n));
        }
    }
}

// The cost a load paid before: every entry inserted into the sorted list on its own.
void InsertingOneByOne()
{
    std::printf("\n%-28s %8s %10s %12s\n", "AddStream one by one", "entries", "ms", "us/entry");
    for (const size_t n : { 1000u, 4000u, 16000u, 40000u }) {
        const double ms = MedianMs(3, [&] {
            lw::THKStreams streams;
            streams.SetMaxEntries(n);
            for (size_t i = 0; i < n; ++i) {
                lw::TMemoryStream data(std::string("x"));
                streams.AddStream("S" + std::to_string(100000 + n - 1 - i), &data);
            }
        });
        std::printf("%-28s %8zu %10.2f %12.3f\n", "  reversed order", n, ms, 1000.0 * ms / static_cast<double>(n));
    }
}

void ForgedKeyFile()
{
    const std::string hex = lw::BytesToHex(SealedImage(40000, true));
    std::printf("\nforged sealed text of 40000 entries, %zu bytes as hexadecimal text\n", hex.size());
    const double unseal = MedianMs(9, [&] {
        if (!lw::UnsealText(hex).empty())
            std::printf("  it unsealed\n");
    });
    std::printf("  %-40s %10.3f ms\n", "unseal (refused at the bound)", unseal);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lw-bench-keyfiles";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(dir / "home");
    lw::TKeyStore store(dir / "home");
    const std::string pkey = (dir / "forged.pkey").string();
    {
        lw::TFileStream out(pkey, lw::TFileStream::Mode::Create);
        out.Write(hex);
    }
    const double add = MedianMs(9, [&] {
        if (store.AddPublicKeyFile(pkey).message != lw::Msg::NotPublicKeyFile)
            std::printf("  not refused\n");
    });
    std::printf("  %-40s %10.3f ms\n", "keys add of it as a .pkey (refused)", add);

    std::printf("\n%-28s %8s %10s\n", "one key added to", "keys", "ms");
    for (const size_t n : { 10u, 1000u, 10000u }) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < n; ++i) {
            lines.push_back("User number " + std::to_string(i));
            lines.push_back("user" + std::to_string(i) + "@example.org");
            lines.push_back(std::string(64, "0123456789ABCDEF"[i % 16]) + std::to_string(i));
        }
        const std::string friendKey = (dir / "friend.pkey").string();
        lw::SealTextToFile(friendKey, "Friend\r\nfriend@example.org\r\n" + std::string(64, 'F'));
        // The archive is written afresh before each add, outside the timing.
        std::vector<double> adds;
        for (int round = 0; round < 5; ++round) {
            lw::SealTextToFile(store.ArchivePath().string(), lw::JoinLines(lines));
            const auto start = Clock::now();
            if (!store.AddPublicKeyFile(friendKey).ok())
                std::printf("  add failed\n");
            adds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::printf("  %-26s %8zu %10.2f\n", "an archive of", n, lw::bench::Median(adds));
    }
    std::filesystem::remove_all(dir);
}

} // namespace

int main()
{
    LoadingManyEntries();
    InsertingOneByOne();
    ForgedKeyFile();
    return 0;
}
