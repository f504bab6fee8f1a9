// Where the character generator's share of start-up goes: the first opening of each default
// font in a process (read, uncompressed, every glyph rendered), which no cache can spare, and
// the reading of character-generator dumps. Each cold iteration opens the font under a new
// link name, so the per-process cache does not answer it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/display/fontrom.h"
#include "machine/machine.h"

namespace {

// A temporary directory of links to the default fonts, one pair per iteration.
struct Links {
    std::string dir;
    int next = 0;
    Links() {
        char tmpl[] = "/tmp/zrs-fontbench-XXXXXX";
        if (mkdtemp(tmpl)) dir = tmpl;
    }
    ~Links() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string link_to(const char* target) {
        std::string p = dir + "/" + std::to_string(next++) + ".pcf.gz";
        if (symlink(target, p.c_str()) != 0) return target;
        return p;
    }
};

// Cold openings grow the cache by one table each; a fixed count keeps that small.
constexpr int COLD_ITERATIONS = 30;

void cold_open(benchmark::State& state, bool ank, bool kanji) {
    Links links;
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        std::string a = ank ? links.link_to(CHARGEN_DEFAULT_ANK) : CHARGEN_DEFAULT_ANK;
        std::string k = kanji ? links.link_to(CHARGEN_DEFAULT_KANJI) : CHARGEN_DEFAULT_KANJI;
        state.ResumeTiming();
        if (!chargen_open(a, k, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
}

void BM_FontsColdOpenBoth(benchmark::State& state) {
    cold_open(state, true, true);
}
BENCHMARK(BM_FontsColdOpenBoth)->Iterations(COLD_ITERATIONS)->Unit(benchmark::kMillisecond);

void BM_FontsColdOpenKanji(benchmark::State& state) {
    cold_open(state, false, true);
}
BENCHMARK(BM_FontsColdOpenKanji)->Iterations(COLD_ITERATIONS)->Unit(benchmark::kMillisecond);

void BM_FontsColdOpenAnk(benchmark::State& state) {
    cold_open(state, true, false);
}
BENCHMARK(BM_FontsColdOpenAnk)->Iterations(COLD_ITERATIONS)->Unit(benchmark::kMillisecond);

// A dump already in memory turned into patterns (the file read itself is one small read).
void dump_parse(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    std::string error;
    for (auto _ : state) {
        FontRom rom;
        if (!fontrom_parse(bytes.data(), bytes.size(), rom, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(rom.kanji.data());
    }
}

void BM_FontRomImageParse(benchmark::State& state) {
    dump_parse(state, std::vector<uint8_t>(FONTROM_IMAGE_BYTES, 0x5A));
}
BENCHMARK(BM_FontRomImageParse)->Unit(benchmark::kMillisecond);

void BM_FontRomPictureParse(benchmark::State& state) {
    std::vector<uint8_t> b(62 + 256 * 2048, 0xA5);
    const uint8_t header[] = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0,
                              0,   0,   8, 0, 0, 0, 8, 0, 0, 1, 0,  1, 0, 0, 0,  0, 0};
    std::copy(std::begin(header), std::end(header), b.begin());
    dump_parse(state, b);
}
BENCHMARK(BM_FontRomPictureParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
