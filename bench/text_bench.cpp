// Cost of text drawing as the editor's windows pay it: a row of a weapon list (single-byte
// glyphs), a row of double-byte text, and a row drawn with an attribute.
#include <benchmark/benchmark.h>

#include "machine/machine.h"
#include "platform/screen.h"
#include "ui/input/reset.h"
#include "ui/text/glyph.h"
#include "ui/text/text.h"
#include "ui/window/window.h"

namespace {

Window* boot(benchmark::State& state) {
    if (!machine_boot(MachineConfig{})) {
        state.SkipWithError("the machine does not boot");
        return nullptr;
    }
    ui_reset();
    plane_count_set(4);
    font_load("ank.fnt");  // none in the current directory: the ROM's glyphs
    Window* w = win_open(120, 48, 52, 12, 8, 18, 22, 1);
    if (!w) state.SkipWithError("no window");
    return w;
}

void end() {
    while (Window* w = win_top()) win_close(w);
    machine_halt();
}

// 50 characters, as a weapon row of the editor.
constexpr char ROW[] = " 1  BEAM RIFLE              BMRF   40    -1   10   ";
// 24 double-byte characters (48 bytes).
constexpr char KANJI_ROW[] =
    "\x8C\xBB\x8D\xDD\x82\xCC\x95\xDB\x97L\x95\x90\x8A\xED\x92\xC7\x89\xC1\x95\x90\x8A\xED"
    "\x8C\xBB\x8D\xDD\x82\xCC\x95\xDB\x97L\x95\x90\x8A\xED\x92\xC7\x89\xC1\x95\x90\x8A\xED"
    "\x8C\xBB\x8D\xDD\x82\xCC";

void BM_TextRow(benchmark::State& state) {
    Window* w = boot(state);
    if (!w) return;
    txt_set_colors(w, 0, 7);
    txt_set_attr(w, uint16_t(state.range(0)), 3);
    for (auto _ : state) {
        txt_print_at(w, 0, 2, ROW);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sizeof ROW - 1));
    end();
}
// Plain, and underlined (the title line's attribute).
BENCHMARK(BM_TextRow)->ArgName("attr")->Arg(0)->Arg(ATTR_UNDERLINE);

void BM_KanjiRow(benchmark::State& state) {
    Window* w = boot(state);
    if (!w) return;
    txt_set_colors(w, 0, 7);
    for (auto _ : state) {
        txt_print_at(w, 0, 1, KANJI_ROW);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t((sizeof KANJI_ROW - 1) / 2));
    end();
}
BENCHMARK(BM_KanjiRow);

}  // namespace

BENCHMARK_MAIN();
