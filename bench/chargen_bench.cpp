// Cost of the character generator as the text drawing pays it: one CRT BIOS font read per
// double-byte glyph drawn, and the font opening that every machine boot repeats.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "machine/machine.h"

namespace {

void BM_KanjiFontRead(benchmark::State& state) {
    if (!machine_boot(MachineConfig{})) {
        state.SkipWithError("fonts not available");
        return;
    }
    std::array<uint8_t, 34> buf{};
    uint16_t cell = 0x21;
    for (auto _ : state) {
        Regs r;
        r.ax = 0x1400;
        r.dx = uint16_t(0x3000 | cell);
        r.ptr = buf.data();
        int86(0x18, r);
        benchmark::DoNotOptimize(buf);
        cell = cell == 0x7E ? 0x21 : uint16_t(cell + 1);
    }
    machine_halt();
}
BENCHMARK(BM_KanjiFontRead);

void BM_ChargenOpenAgain(benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
        bool ok = chargen_open(CHARGEN_DEFAULT_ANK, CHARGEN_DEFAULT_KANJI, error);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_ChargenOpenAgain);

}  // namespace

BENCHMARK_MAIN();
