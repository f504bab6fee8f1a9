// The window front end's picture of a changed frame: the four planes through the palette as
// 640 x 400 32-bit pixels, beside a plain copy of the same 1,024,000 output bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/live/convert.h"

namespace {

constexpr size_t PIXELS = 640 * 400;

// Planes of varied bytes (a busy screen costs as much as any) and the start-up palette.
std::unique_ptr<Planes> busy_planes() {
    auto p = std::make_unique<Planes>();
    uint32_t seed = 7;
    for (auto& plane : *p)
        for (auto& b : plane) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
    return p;
}

std::array<uint16_t, 16> grey_palette() {
    std::array<uint16_t, 16> pal{};
    for (int i = 0; i < 16; i++) pal[size_t(i)] = uint16_t(i * 0x111);
    return pal;
}

// The baseline: a frame already in 32-bit pixels copied to the output.
void BM_CopyFrame(benchmark::State& state) {
    std::vector<uint32_t> src(PIXELS, 0xFF112233u), dst(PIXELS);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), PIXELS * 4);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PIXELS * 4));
}
BENCHMARK(BM_CopyFrame);

void BM_PlanesToArgb(benchmark::State& state) {
    auto planes = busy_planes();
    const auto pal = grey_palette();
    std::vector<uint32_t> dst(PIXELS);
    for (auto _ : state) {
        planes_to_argb(*planes, pal, dst.data());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PIXELS * 4));
}
BENCHMARK(BM_PlanesToArgb);

void BM_PlanesToArgbPortable(benchmark::State& state) {
    auto planes = busy_planes();
    const auto pal = grey_palette();
    std::vector<uint32_t> dst(PIXELS);
    for (auto _ : state) {
        planes_to_argb_portable(*planes, pal, dst.data());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PIXELS * 4));
}
BENCHMARK(BM_PlanesToArgbPortable);

}  // namespace

BENCHMARK_MAIN();
