// Cost of the window manager's screen work: opening and closing a window (save-under and
// restore), raising a covered window (one exchange), moving a window, and the desktop fill.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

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

}  // namespace

BENCHMARK_MAIN();
