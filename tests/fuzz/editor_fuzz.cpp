// libFuzzer target: the whole editor run in-process on a small game directory, its input made
// from the fuzzer's bytes (keys, any byte into the keyboard stream, malformed Shift-JIS
// included, pointer moves, buttons, ticks). The editor must never crash, overrun or leak, and
// its window stack must hold together whenever it waits for input.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/entry.h"
#include "app/save.h"
#include "machine/input/console.h"
#include "machine/input/mouse.h"
#include "machine/machine.h"
#include "ui/window/window.h"

namespace {

// Requests in a row at which nothing could be handed before the run is given up.
constexpr long STALL_LIMIT = 100000;

std::string game_dir;
std::vector<std::pair<std::string, std::vector<uint8_t>>> saves;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "editor_fuzz: %s\n", what);
        std::abort();
    }
}

struct Feed {
    const uint8_t* p;
    size_t n;
    size_t i = 0;
    bool settle = false;
    long stalled = 0;
};
struct Done {};

void stack_check() {
    int depth = 0;
    for (const Window* w = win_top(); w; w = w->next) {
        check(++depth <= 8, "window stack too deep or cyclic");
        check(w->width > 0 && w->height > 0 && w->x >= 0 && w->y >= 0 && w->x + w->width <= 640 &&
                  w->y + w->height <= 400,
              "a window off the screen");
        check(w->chunk_count >= 1 && w->chunk_count <= WIN_MAX_CHUNKS, "a window without storage");
    }
    check(mach().heap.used <= mach().heap.limit, "heap over its limit");
}

uint8_t next(Feed& f) {
    if (f.i >= f.n) throw Done{};
    return f.p[f.i++];
}

void request(void* ctx, bool blocking) {
    Feed& f = *static_cast<Feed*>(ctx);
    Machine& m = mach();
    if (blocking) {
        if (m.con.queue.empty()) {
            const uint8_t b = next(f);
            console_feed(&b, 1);
        }
        return;
    }
    if (f.settle) {
        f.settle = false;
        return;
    }
    if (!mouse_change_seen() || !m.con.queue.empty()) {
        // Keys wait while a drag follows the mouse: let go of the button, then give up.
        if (++f.stalled == STALL_LIMIT / 2 && m.mouse.left) mouse_host_button(0, false);
        if (f.stalled >= STALL_LIMIT) throw Done{};
        return;
    }
    f.stalled = 0;
    stack_check();
    static const PcKey common[] = {PCKEY_UP,     PCKEY_DOWN, PCKEY_LEFT, PCKEY_RIGHT,
                                   PCKEY_RETURN, PCKEY_ESC,  PCKEY_BS,   PCKEY_DEL,
                                   PCKEY_INS,    PCKEY_F2,   PCKEY_F3,   PCKEY_F7,
                                   PCKEY_F8,     PCKEY_F10,  PCKEY_TAB,  PCKEY_HOME};
    const uint8_t op = next(f);
    const uint8_t a = next(f);
    switch (op % 8) {
        case 0: console_press(PcKey(a % PCKEY_COUNT)); break;
        case 1: console_press(common[a % std::size(common)]); break;
        case 2: console_feed(&a, 1); break;  // any byte at all
        case 3: {
            const uint8_t d = uint8_t('0' + a % 10);  // numbers are what the fields take
            console_feed(&d, 1);
            break;
        }
        case 4: mouse_host_move(a * 640 / 256, next(f) * 400 / 256); break;
        case 5: mouse_host_button(0, a & 1); break;
        case 6: mouse_host_button(1, a & 1); break;
        case 7:
            machine_tick(a % 64 + 1u);
            f.settle = true;
            break;
    }
}

// Three saves with weapons, the other slots missing.
void saves_build() {
    for (int slot = 0; slot < 3; slot++) {
        SaveImage im;
        uint32_t seed = uint32_t(slot + 1);
        for (auto& b : im.bytes) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
        im.bytes[SAVE_LEVEL] = uint8_t(10 + slot);
        for (int k = 1; k <= WEAPON_SLOTS; k++)
            if (k <= 3 + slot * 3)
                *weapon_slot(&im, k) = weapon_catalogue[k - 1];
            else
                weapon_slot(&im, k)->name[0] = 0;
        saves.emplace_back(slot_file_name(slot),
                           std::vector<uint8_t>(im.bytes.begin(), im.bytes.end()));
    }
}

void dir_reset() {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(game_dir, ec))
        std::filesystem::remove_all(e.path(), ec);
    for (auto& [name, bytes] : saves)
        std::ofstream(game_dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void dir_remove() {
    std::error_code ec;
    std::filesystem::remove_all(game_dir, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/zrs-editor-fuzz-XXXXXX";
    check(mkdtemp(tmpl) != nullptr, "no temporary directory");
    game_dir = tmpl;
    std::atexit(dir_remove);
    saves_build();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dir_reset();
    MachineConfig cfg;
    cfg.current_dir = game_dir;
    std::string error;
    check(machine_boot(cfg, &error), "the machine does not boot");
    editor_reset();
    Feed f{data, size};
    mach().pump = InputPump{&request, &f};
    try {
        zrs_main();
        check(win_top() == nullptr, "a window left after the editor ended");
        check(mach().dos.files.empty(), "a file left open after the editor ended");
    } catch (const Done&) {
    } catch (const DosExit&) {
    }
    machine_halt();
    return 0;
}
