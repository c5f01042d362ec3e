// Rewriting the comment of a large picture, next to a plain copy of the same file followed
// by fsync, interleaved in one run; and the peak memory of a rewrite for a small and a
// large picture.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/jpeg/TJPGComment.h"
#include "support/BenchSupport.h"

namespace {

lw::bench::Pictures* g_pictures = nullptr;
const std::string kComment = "&&" + std::string(60000, 'A');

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
    lw::bench::CompareWithPlainCopy("comment rewrite (60 000-byte comment)", pictures, Rewrite, "rewrite in place",
                                    "target <= 1.0");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
