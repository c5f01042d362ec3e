// HIDE of a 30 000-character message into a large picture, next to a plain copy of the same
// file in the same run; and the peak memory of a HIDE for a small and a large picture.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/app/Engine.h"
#include "support/BenchSupport.h"

namespace {

lw::bench::Pictures* g_pictures = nullptr;
const std::string g_text = lw::bench::MakeText(30000);

void HideInto(const std::string& picture)
{
    lw::HideRequest r;
    r.picturePath = picture;
    r.message = g_text;
    r.password = "lantern-wick";
    const auto result = lw::Hide(r);
    if (!result.ok())
        std::fprintf(stderr, "hide failed: %s\n", result.reason.c_str());
}

void BM_Hide30000IntoLarge(benchmark::State& state)
{
    for (auto _ : state)
        HideInto(g_pictures->large);
}
BENCHMARK(BM_Hide30000IntoLarge)->Unit(benchmark::kMillisecond);

void BM_Hide30000IntoSmall(benchmark::State& state)
{
    for (auto _ : state)
        HideInto(g_pictures->small);
}
BENCHMARK(BM_Hide30000IntoSmall)->Unit(benchmark::kMillisecond);

// The strong form at the written limits: the derivation is most of the time; target <= 1.5 s.
void BM_HideStrong30000(benchmark::State& state)
{
    for (auto _ : state) {
        lw::HideRequest r;
        r.picturePath = g_pictures->small;
        r.message = g_text;
        r.password = "lantern-wick";
        r.strong = true;
        if (!lw::Hide(r).ok())
            state.SkipWithError("hide failed");
    }
    state.SetLabel("target <= 1.5 s");
}
BENCHMARK(BM_HideStrong30000)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ShowStrong30000(benchmark::State& state)
{
    lw::HideRequest r;
    r.picturePath = g_pictures->small;
    r.message = g_text;
    r.password = "lantern-wick";
    r.strong = true;
    lw::Hide(r);
    for (auto _ : state) {
        lw::ShowRequest s;
        s.picturePath = g_pictures->small;
        s.password = "lantern-wick";
        if (!lw::Show(s).ok())
            state.SkipWithError("show failed");
    }
    state.SetLabel("target <= 1.5 s");
}
BENCHMARK(BM_ShowStrong30000)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv)
{
    lw::bench::Pictures pictures;
    g_pictures = &pictures;
    lw::bench::CompareWithPlainCopy("HIDE of 30 000 characters", pictures, HideInto, "hide in place", "target <= 1.0");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
