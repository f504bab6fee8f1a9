// Shared helpers of the window tests: a booted machine with the graphics BIOS and EMS set up,
// screen snapshots, distinctive contents for the desktop and for each window, and readers of
// the save-under storage.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "machine/machine.h"
#include "platform/ems.h"
#include "platform/lio.h"
#include "platform/screen.h"
#include "tests/support/ui_fixture.h"
#include "ui/input/mouse.h"
#include "ui/window/drag.h"
#include "ui/window/exchange.h"
#include "ui/window/window.h"

namespace wt {

constexpr int LINE = 80;
constexpr int PLANE = 32000;

// All four planes, whatever plane_count says.
using Screen = std::vector<uint8_t>;

inline Screen grab() {
    Screen s(4 * PLANE);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < PLANE; ++i) s[size_t(p * PLANE + i)] = plane(p)[i];
    return s;
}

inline uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

inline uint8_t desktop_byte(int p, int offset) {
    return uint8_t(mix(uint32_t(p * PLANE + offset) ^ 0xD35C7u));
}

// The content of window `id` at its pixel row r and byte column c.
inline uint8_t window_byte(int id, int p, int r, int c) {
    return uint8_t(mix(uint32_t(id) * 0x9E3779B9u + uint32_t((r * 128 + c) * 4 + p) + 1u));
}

inline void paint_desktop() {
    for (int p = 0; p < plane_count(); ++p)
        for (int i = 0; i < PLANE; ++i) plane(p)[i] = desktop_byte(p, i);
}

// The byte cell (row r, byte column c) of w lies in one of its pieces (not in a corner square).
inline bool in_pieces(const Window* w, int r, int c) {
    const int s = w->shadow, b = s / 8;
    if (c >= w->cols - b && r < s) return false;
    if (c < b && r >= w->height - s) return false;
    return true;
}

// Draws window `id`'s content over w's pieces (the corner squares are left alone).
inline void paint_window(const Window* w, int id) {
    for (int r = 0; r < w->height; ++r)
        for (int c = 0; c < w->cols; ++c)
            if (in_pieces(w, r, c))
                for (int p = 0; p < plane_count(); ++p)
                    plane(p)[w->vram_offset + r * LINE + c] = window_byte(id, p, r, c);
}

// Stored row r of w (plane 0 first), read through frame slot 0; valid until the next mapping.
inline const uint8_t* stored_row(Window* w, int r) {
    const uint8_t* chunk = win_chunk_ptr(w, int16_t(r / w->chunk_rows), 0);
    return chunk + (r % w->chunk_rows) * plane_count() * w->cols;
}

// The stored byte of plane p at row r, byte column c.
inline uint8_t stored(Window* w, int p, int r, int c) {
    return stored_row(w, r)[p * w->cols + c];
}

// All stored bytes of w in storage order, read through the frame slot 0.
inline std::vector<uint8_t> storage(Window* w) {
    std::vector<uint8_t> out;
    for (int r = 0; r < w->height; ++r)
        for (int p = 0; p < plane_count(); ++p)
            for (int c = 0; c < w->cols; ++c) out.push_back(stored(w, p, r, c));
    return out;
}

inline std::vector<Window*> stack_list() {
    std::vector<Window*> out;
    for (Window* w = win_top(); w; w = w->next) out.push_back(w);
    return out;
}

// Colour number of a pixel.
inline int pixel(int x, int y) {
    int v = 0;
    for (int p = 0; p < 4; ++p)
        if (plane(p)[y * LINE + x / 8] & (0x80 >> (x % 8))) v |= 1 << p;
    return v;
}

inline void fill_colour(int colour) {
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < PLANE; ++i) plane(p)[i] = (colour >> p) & 1 ? 0xFF : 0x00;
}

// Where two screens differ, as (plane, offset) pairs, at most `limit` of them.
inline std::string screen_diff(const Screen& a, const Screen& b, int limit = 8) {
    std::string out;
    int n = 0;
    for (size_t i = 0; i < a.size() && n < limit; ++i) {
        if (a[i] != b[i]) {
            out += " p" + std::to_string(i / PLANE) + " x" +
                   std::to_string((i % PLANE) % LINE * 8) + " y" +
                   std::to_string((i % PLANE) / LINE);
            ++n;
        }
    }
    return out.empty() ? "none" : out;
}

// A window as the tests drew it: the record and the id of its content.
struct Drawn {
    Window* w;
    int id;
};

// The screen repainted from scratch: `base`, then each window bottom to top over its pieces,
// so that corner squares show what lies beneath.
inline Screen render(const Screen& base, const std::vector<Drawn>& bottom_to_top, size_t count) {
    Screen s = base;
    for (size_t k = 0; k < count && k < bottom_to_top.size(); ++k) {
        const Window* w = bottom_to_top[k].w;
        for (int r = 0; r < w->height; ++r)
            for (int c = 0; c < w->cols; ++c)
                if (in_pieces(w, r, c))
                    for (int p = 0; p < plane_count(); ++p)
                        s[size_t(p * PLANE + w->vram_offset + r * LINE + c)] =
                            window_byte(bottom_to_top[k].id, p, r, c);
    }
    return s;
}

// Checks the screen against the repaint and every window's storage, at its pieces, against
// the repaint of what lies below it. `bottom_to_top` must list the stack's windows.
inline ::testing::AssertionResult matches_model(const Screen& base,
                                                const std::vector<Drawn>& bottom_to_top) {
    std::vector<Window*> order;
    for (auto it = bottom_to_top.rbegin(); it != bottom_to_top.rend(); ++it) order.push_back(it->w);
    if (order != stack_list()) return ::testing::AssertionFailure() << "stack order differs";
    const Screen want = render(base, bottom_to_top, bottom_to_top.size());
    const Screen got = grab();
    if (got != want)
        return ::testing::AssertionFailure() << "screen differs at" << screen_diff(got, want);
    for (size_t k = 0; k < bottom_to_top.size(); ++k) {
        Window* w = bottom_to_top[k].w;
        const Screen below = render(base, bottom_to_top, k);
        for (int r = 0; r < w->height; ++r) {
            const uint8_t* row = stored_row(w, r);
            for (int c = 0; c < w->cols; ++c)
                if (in_pieces(w, r, c))
                    for (int p = 0; p < plane_count(); ++p)
                        if (row[p * w->cols + c] !=
                            below[size_t(p * PLANE + w->vram_offset + r * LINE + c)])
                            return ::testing::AssertionFailure()
                                   << "storage of window " << bottom_to_top[k].id << " (level " << k
                                   << ") differs at row " << r << " column " << c << " plane " << p;
        }
    }
    return ::testing::AssertionSuccess();
}

struct MouseStep {
    int x, y;
    bool left;
};

// Hands one step to the mouse at each state query; once the steps are used up the left
// button goes up. Records the pointer range the driver had at each query.
struct MouseScript {
    std::vector<MouseStep> steps;
    size_t next = 0;
    int queries = 0;
    std::vector<std::array<int, 4>> ranges;

    static void pump(void* ctx, bool) {
        auto* s = static_cast<MouseScript*>(ctx);
        const MouseDriver& d = mach().mouse;
        s->ranges.push_back({d.min_x, d.min_y, d.max_x, d.max_y});
        if (++s->queries > 10000) throw std::runtime_error("the drag does not end");
        if (s->next < s->steps.size()) {
            const MouseStep& st = s->steps[s->next++];
            mouse_host_move(st.x, st.y);
            mouse_host_button(0, st.left);
        } else {
            mouse_host_button(0, false);
        }
    }
};

// A booted machine with the graphics BIOS in sixteen-colour mode and EMS detected.
class WindowTest : public UiTest {
   protected:
    void SetUp() override {
        UiTest::SetUp();
        prepare();
    }
    void prepare() {
        lio_init();
        lio_color(0, 0, 7, 2);
        ems_available_set(ems_detect());
    }
    // Presses the left button at (x, y) and drags w along the steps; the pointer is hidden
    // afterwards so that the planes can be compared.
    void drag(Window* w, int x, int y, std::vector<MouseStep> steps) {
        mouse_host_move(x, y);
        mouse_host_button(0, true);
        pointer_set(int16_t(x), int16_t(y));
        script = MouseScript{};
        script.steps = std::move(steps);
        mach().pump = InputPump{&MouseScript::pump, &script};
        win_drag(w);
        mach().pump = InputPump{};
        mouse_hide();
    }
    MouseScript script;

    void reboot_with(const MachineConfig& c) {
        machine_halt();
        cfg = c;
        reboot();
        prepare();
    }
};

}  // namespace wt
