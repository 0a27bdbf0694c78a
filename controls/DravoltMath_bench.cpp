// The arithmetic of one gradient face: a 25 x 25 button computes 26 colours
// per paint, each with the x87 control word checked.
#include <benchmark/benchmark.h>

#include "DravoltMath.h"

static void BM_GradientFace25(benchmark::State& state) {
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i <= 25; ++i) sum += dravolt::GradientColor(0xFFFFFF, 0x000000, 25, i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GradientFace25);

static void BM_FaceOrigins(benchmark::State& state) {
    dravolt::FaceMetrics m;
    m.W = 25; m.H = 25; m.TW = 11; m.TH = 19; m.S = 1;
    for (auto _ : state) {
        m.Layout = static_cast<TButtonLayout>((m.Layout + 1) & 3);
        benchmark::DoNotOptimize(dravolt::ComputeFaceOrigins(m));
    }
}
BENCHMARK(BM_FaceOrigins);

BENCHMARK_MAIN();
