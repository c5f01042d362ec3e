// Rewriting the comment of a large picture, next to a plain copy of the same file followed
// by fsync, interleaved in one run; and the peak memory of a rewrite for a small and a
// large picture.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/base/Stream.h"
#include "core/jpeg/TJPGComment.h"
#include "support/BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path g_dir;
std::string g_large;
std::string g_small;
const std::string kComment = std::string(2, '\x26') + std::string(60000, 'A');

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void Rewrite(const std::string& path)
{
    lw::TJPGComment c;
    c.SetFileName(path);
    c.SetComment(kComment);
    c.WriteComment();
}

void PlainCopy(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    const int fd = ::open(to.c_str(), O_WRONLY);
    ::fsync(fd);
    ::close(fd);
}

void SideBySide()
{
    const int rounds = 9;
    std::vector<double> rewrite, copy, ratio;
    const std::string copyPath = (g_dir / "copy.jpg").string();
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        Rewrite(g_large);
        const auto t1 = Clock::now();
        PlainCopy(g_large, copyPath);
        const auto t2 = Clock::now();
        rewrite.push_back(Seconds(t0, t1));
        copy.push_back(Seconds(t1, t2));
        ratio.push_back(rewrite.back() / copy.back());
    }
    std::printf("comment rewrite of a %.1f MB picture, %d interleaved rounds\n",
                double(fs::file_size(g_large)) / 1e6, rounds);
    std::printf("  rewrite (in place)   median %8.2f ms\n", lw::bench::Median(rewrite) * 1e3);
    std::printf("  plain copy + fsync   median %8.2f ms\n", lw::bench::Median(copy) * 1e3);
    std::printf("  ratio rewrite/copy   median %8.3f   (target <= 1.2)\n", lw::bench::Median(ratio));
}

void PeakMemory()
{
    for (const auto& [label, path] : {std::pair{"small", g_small}, std::pair{"large", g_large}}) {
        lw::bench::ResetPeakRss();
        const long before = lw::bench::PeakRssKiB();
        Rewrite(path);
        const long after = lw::bench::PeakRssKiB();
        std::printf("  peak memory, %s picture (%9ju bytes): %ld KiB (grew by %ld KiB during the rewrite)\n", label,
                    static_cast<uintmax_t>(fs::file_size(path)), after, after - before);
    }
}

void BM_RewriteLarge(benchmark::State& state)
{
    for (auto _ : state)
        Rewrite(g_large);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(g_large)));
}
BENCHMARK(BM_RewriteLarge)->Unit(benchmark::kMillisecond);

void BM_ReadCommentLarge(benchmark::State& state)
{
    lw::TJPGComment c;
    c.SetFileName(g_large);
    for (auto _ : state) {
        c.ReadComment();
        benchmark::DoNotOptimize(c.Comment());
    }
}
BENCHMARK(BM_ReadCommentLarge)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    g_dir = fs::temp_directory_path() / ("lanternwick-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    g_large = (g_dir / "large.jpg").string();
    g_small = (g_dir / "small.jpg").string();
    std::printf("generating pictures in %s ...\n", g_dir.c_str());
    lw::bench::WriteJpeg(g_large, 6000, 4000, true, 97);
    lw::bench::WriteJpeg(g_small, 640, 480, false);
    PeakMemory();
    SideBySide();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_dir);
    return 0;
}
