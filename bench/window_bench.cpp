// Cost of the window manager's screen work: opening and closing a window (save-under and
// restore), raising a covered window (one exchange), moving a window, and the desktop fill.
// The *Area benchmarks take each operation over window sizes from a small box to nearly the
// whole screen; the fitted slope (time per byte of window storage, all planes) shows the cost
// follows the window's area, not the screen's.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <iterator>

#include "machine/machine.h"
#include "platform/ems.h"
#include "platform/screen.h"
#include "ui/window/drag.h"
#include "ui/window/exchange.h"
#include "ui/window/frame.h"
#include "ui/window/window.h"

namespace {

// A machine with four planes; EMS usable when `ems` is set.
bool boot(benchmark::State& state, bool ems) {
    if (!machine_boot(MachineConfig{})) {
        state.SkipWithError("the machine does not boot");
        return false;
    }
    window_reset();
    ems_reset();
    screen_reset();
    plane_count_set(4);
    ems_available_set(ems ? ems_detect() : 0);
    return true;
}

void end() {
    while (Window* w = win_top()) win_close(w);
    machine_halt();
}

// The list window of the editor: 60 columns, 5 rows of 18 lines, with a shadow.
void BM_OpenClose(benchmark::State& state) {
    if (!boot(state, state.range(0) != 0)) return;
    for (auto _ : state) {
        Window* w = win_open(-1, -1, 60, 5, 8, 18, 20, 1);
        benchmark::DoNotOptimize(w);
        win_close(w);
    }
    end();
}
BENCHMARK(BM_OpenClose)->ArgName("ems")->Arg(0)->Arg(1);

// Two overlapping windows raised in turn: every raise exchanges with the other one.
void BM_RaiseCovered(benchmark::State& state) {
    if (!boot(state, state.range(0) != 0)) return;
    Window* a = win_open(80, 80, 60, 5, 8, 18, 20, 1);
    Window* b = win_open(200, 150, 40, 6, 8, 18, 20, 1);
    bool which = false;
    for (auto _ : state) {
        win_raise(which ? b : a);
        which = !which;
    }
    end();
}
BENCHMARK(BM_RaiseCovered)->ArgName("ems")->Arg(0)->Arg(1);

// The top window moved back and forth by 24 pixels, each place overlapping the last.
void BM_Move(benchmark::State& state) {
    if (!boot(state, state.range(0) != 0)) return;
    win_open(0, 0, 70, 20, 8, 16, 20, 0);
    Window* w = win_open(80, 80, 60, 5, 8, 18, 20, 1);
    int16_t step = 24;
    for (auto _ : state) {
        win_move(w, int16_t(w->x + step), int16_t(w->y + step));
        step = int16_t(-step);
    }
    end();
}
BENCHMARK(BM_Move)->ArgName("ems")->Arg(0)->Arg(1);

void BM_DesktopFill(benchmark::State& state) {
    if (!boot(state, false)) return;
    std::array<uint8_t, 128> tile{};
    for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint8_t(i * 37);
    for (auto _ : state) {
        pattern_fill(0, 0, 639, 399, 64, tile.data());
        benchmark::ClobberMemory();
    }
    end();
}
BENCHMARK(BM_DesktopFill);

// Window sizes in 8 x 16 cells, shadow included: a message box up to most of the screen, each
// small enough that a second one shifted by a quarter of it still lies on the screen.
constexpr int16_t AREA_SIZES[][2] = {{10, 2}, {20, 5}, {30, 8}, {40, 11}, {56, 16}};

void area_args(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < int(std::size(AREA_SIZES)); i++) b->Arg(i);
    b->Complexity(benchmark::oN);
}

// Bytes of screen a window covers, over four planes: the unit of the slope, also shown per
// size as the time per byte.
int64_t area_bytes(benchmark::State& state, const Window* w) {
    const int64_t n = int64_t(w->cols) * w->height * 4;
    state.SetComplexityN(n);
    state.counters["bytes"] = double(n);
    state.counters["per_byte"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    return n;
}

void BM_SaveUnderArea(benchmark::State& state) {
    if (!boot(state, false)) return;
    const auto* sz = AREA_SIZES[state.range(0)];
    Window* w = win_alloc(0, 16, sz[0], sz[1], 8, 16, 0, 8, 0);
    for (auto _ : state) {
        win_save_under(w);
        benchmark::ClobberMemory();
    }
    area_bytes(state, w);
    win_free(w);
    end();
}
BENCHMARK(BM_SaveUnderArea)->Apply(area_args);

void BM_RestoreArea(benchmark::State& state) {
    if (!boot(state, false)) return;
    const auto* sz = AREA_SIZES[state.range(0)];
    Window* w = win_alloc(0, 16, sz[0], sz[1], 8, 16, 0, 8, 0);
    win_save_under(w);
    for (auto _ : state) {
        win_restore(w);
        benchmark::ClobberMemory();
    }
    area_bytes(state, w);
    win_free(w);
    end();
}
BENCHMARK(BM_RestoreArea)->Apply(area_args);

// Two windows of the size, the second shifted by a quarter of it, raised in turn: each raise
// exchanges the overlap.
void BM_ExchangeArea(benchmark::State& state) {
    if (!boot(state, false)) return;
    const auto* sz = AREA_SIZES[state.range(0)];
    Window* a = win_open(0, 16, sz[0], sz[1], 8, 16, 0, 1);
    Window* b =
        win_open(int16_t(sz[0] * 2 & ~7), int16_t(16 + sz[1] * 4), sz[0], sz[1], 8, 16, 0, 1);
    bool which = false;
    for (auto _ : state) {
        win_raise(which ? b : a);
        which = !which;
    }
    area_bytes(state, a);
    end();
}
BENCHMARK(BM_ExchangeArea)->Apply(area_args);

// The window moved back and forth by one drag step's worth (8 pixels each way) over a desktop
// window.
void BM_MoveArea(benchmark::State& state) {
    if (!boot(state, false)) return;
    const auto* sz = AREA_SIZES[state.range(0)];
    win_open(0, 0, 79, 24, 8, 16, 0, 0);
    Window* w = win_open(0, 16, sz[0], sz[1], 8, 16, 0, 1);
    int16_t step = 8;
    for (auto _ : state) {
        win_move(w, int16_t(w->x + step), int16_t(w->y + step));
        step = int16_t(-step);
    }
    area_bytes(state, w);
    end();
}
BENCHMARK(BM_MoveArea)->Apply(area_args);

}  // namespace

BENCHMARK_MAIN();
