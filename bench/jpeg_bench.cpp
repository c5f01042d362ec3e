// Rewriting the comment of a large picture, next to a plain copy of the same file followed
// by fsync, interleaved in one run; and the peak memory of a rewrite for a small and a
// large picture.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/jpeg/TJPGComment.h"
#include "support/BenchSupport.h"

namespace {

lw::bench::Pictures* g_pictures = nullptr;
const std::string kComment = std::string(2, '\x26') + std::string(60000, 'A');

void Rewrite(const std::string& path)
{
    lw::TJPGComment c;
    c.SetFileName(path);
    c.SetComment(kComment);
    c.WriteComment();
}

void BM_RewriteLarge(benchmark::State& state)
{
    for (auto _ : state)
        Rewrite(g_pictures->large);
}
BENCHMARK(BM_RewriteLarge)->Unit(benchmark::kMillisecond);

void BM_ReadCommentLarge(benchmark::State& state)
{
    lw::TJPGComment c;
    c.SetFileName(g_pictures->large);
    for (auto _ : state) {
        c.ReadComment();
        benchmark::DoNotOptimize(c.Comment());
    }
}
BENCHMARK(BM_ReadCommentLarge)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    lw::bench::Pictures pictures;
    g_pictures = &pictures;
    const std::string& large = pictures.large;
    const std::string copy = (pictures.dir / "copy.jpg").string();

    std::printf("comment rewrite (60 000-byte comment)\n");
    lw::bench::PrintPeakMemory("small", pictures.small, [&] { Rewrite(pictures.small); });
    lw::bench::PrintPeakMemory("large", large, [&] { Rewrite(large); });
    lw::bench::PrintInterleaved("rewrite in place", [&] { Rewrite(large); }, "plain copy + fsync",
                                [&] { lw::bench::PlainCopyAndSync(large, copy); }, 9, "target <= 1.2");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
