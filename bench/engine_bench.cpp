// HIDE of a 30 000-character message into a large picture, next to a plain copy of the same
// file in the same run; and the peak memory of a HIDE for a small and a large picture.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/app/Engine.h"
#include "support/BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path g_dir;
std::string g_large, g_small, g_text;

bool HideInto(const std::string& picture)
{
    lw::HideRequest r;
    r.picturePath = picture;
    r.message = g_text;
    r.password = "lantern-wick";
    const auto result = lw::Hide(r);
    if (!result.ok())
        std::fprintf(stderr, "hide failed: %s\n", result.reason.c_str());
    return result.ok();
}

void PlainCopy(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    const int fd = ::open(to.c_str(), O_WRONLY);
    ::fsync(fd);
    ::close(fd);
}

void BM_Hide30000IntoLarge(benchmark::State& state)
{
    for (auto _ : state)
        HideInto(g_large);
}
BENCHMARK(BM_Hide30000IntoLarge)->Unit(benchmark::kMillisecond);

void BM_Hide30000IntoSmall(benchmark::State& state)
{
    for (auto _ : state)
        HideInto(g_small);
}
BENCHMARK(BM_Hide30000IntoSmall)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    g_dir = fs::temp_directory_path() / ("lanternwick-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    g_large = (g_dir / "large.jpg").string();
    g_small = (g_dir / "small.jpg").string();
    g_text = lw::bench::MakeText(30000);
    std::printf("generating pictures in %s ...\n", g_dir.c_str());
    lw::bench::WriteJpeg(g_large, 6000, 4000, true, 97);
    lw::bench::WriteJpeg(g_small, 640, 480, false);

    for (const auto& [label, path] : {std::pair{"small", g_small}, std::pair{"large", g_large}}) {
        lw::bench::ResetPeakRss();
        const long before = lw::bench::PeakRssKiB();
        HideInto(path);
        const long after = lw::bench::PeakRssKiB();
        std::printf("peak memory of a HIDE, %s picture (%ju bytes): %ld KiB (grew by %ld KiB)\n", label,
                    static_cast<uintmax_t>(fs::file_size(path)), after, after - before);
    }

    std::vector<double> hide, copy, ratio;
    const std::string copyPath = (g_dir / "copy.jpg").string();
    for (int i = 0; i < 9; ++i) {
        const auto t0 = Clock::now();
        HideInto(g_large);
        const auto t1 = Clock::now();
        PlainCopy(g_large, copyPath);
        const auto t2 = Clock::now();
        hide.push_back(std::chrono::duration<double>(t1 - t0).count());
        copy.push_back(std::chrono::duration<double>(t2 - t1).count());
        ratio.push_back(hide.back() / copy.back());
    }
    std::printf("HIDE of 30 000 characters into a %.1f MB picture, 9 interleaved rounds\n",
                double(fs::file_size(g_large)) / 1e6);
    std::printf("  hide               median %8.2f ms\n", lw::bench::Median(hide) * 1e3);
    std::printf("  plain copy + fsync median %8.2f ms\n", lw::bench::Median(copy) * 1e3);
    std::printf("  ratio hide/copy    median %8.3f   (target <= 1.5)\n", lw::bench::Median(ratio));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_dir);
    return 0;
}
