// Test support: scripted input for the stand-in machine, handed one step at a time while the
// editor waits, and a look at the text cells of a window.
//
//   ScriptedInput in;
//   in.type("12").key(KEY_RETURN);
//   EventCode e = field_edit_number(...);
//
// A step is handed at an input request once the editor has taken what the step before gave:
// the key queue is empty and the mouse queries have seen the last change (a button twice, as
// the script pump waits). A blocking read (a trail byte, the second byte of a function key) is
// handed steps until a byte arrives. When the steps have run out the pump throws
// InputExhausted, so a wait that should have ended shows up as that exception.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "machine/input/console.h"
#include "machine/input/mouse.h"
#include "machine/machine.h"
#include "platform/screen.h"
#include "ui/window/window.h"

struct ScriptedInput {
    std::deque<std::function<void()>> steps;
    int calls = 0;  // input requests seen

    ScriptedInput() { mach().pump = InputPump{&ScriptedInput::request, this}; }
    ~ScriptedInput() {
        if (machine_booted()) mach().pump = InputPump{};
    }
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // Any action at the next request (also used to look at the screen mid-wait).
    ScriptedInput& then(std::function<void()> step) {
        steps.push_back(std::move(step));
        return *this;
    }
    // Raw bytes into the keyboard stream, all in one step.
    ScriptedInput& type(std::string bytes) {
        return then([bytes] {
            console_feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        });
    }
    ScriptedInput& key(uint8_t b) { return type(std::string(1, static_cast<char>(b))); }
    ScriptedInput& bytes(std::initializer_list<uint8_t> bs) {
        return type(std::string(bs.begin(), bs.end()));
    }
    // A request at which nothing is handed (the editor polls once more).
    ScriptedInput& idle() {
        return then([] {});
    }
    // A PC-98 key through the console's current key definitions, n presses.
    ScriptedInput& press(PcKey k, int n = 1) {
        for (int i = 0; i < n; i++) then([k] { console_press(k); });
        return *this;
    }
    ScriptedInput& key(PcKey k, int n = 1) { return press(k, n); }
    ScriptedInput& move(int x, int y) {
        return then([x, y] { mouse_host_move(x, y); });
    }
    ScriptedInput& button(int b, bool down) {
        return then([b, down] { mouse_host_button(b, down); });
    }
    // Press and release as two steps, so a poll sees the press edge. 0 left, 1 right.
    ScriptedInput& click(int b) { return button(b, true).button(b, false); }
    ScriptedInput& click_at(int x, int y, int b) { return move(x, y).click(b); }
    // Left press at (x1, y1), moves to (x2, y2), release.
    ScriptedInput& drag(int x1, int y1, int x2, int y2) {
        return move(x1, y1).button(0, true).move(x2, y2).button(0, false);
    }
    size_t remaining() const { return steps.size(); }
    size_t left() const { return steps.size(); }

    static void request(void* ctx, bool blocking) {
        auto* self = static_cast<ScriptedInput*>(ctx);
        self->calls++;
        if (!machine_input_taken(blocking)) return;
        if (self->steps.empty()) throw InputExhausted{};
        auto step = std::move(self->steps.front());
        self->steps.pop_front();
        step();
    }
};

// The plane bytes of n text cells from (column, row) of an 8-pixel-cell window, all planes,
// line by line: enough to compare what two drawings left on the screen.
inline std::vector<uint8_t> cell_bytes(const Window* w, int column, int row, int n) {
    std::vector<uint8_t> out;
    bool whole = w == screen_window();
    int x0 = w->x / 8 + column + (whole ? 0 : 1);
    int y0 = w->y + w->title_h + row * w->cell_h;
    for (int k = 0; k < 4; ++k)
        for (int y = y0; y < y0 + w->cell_h; ++y)
            for (int c = 0; c < n; ++c) out.push_back(plane(k)[y * 80 + x0 + c]);
    return out;
}

// All four planes, for before/after comparisons.
inline std::vector<uint8_t> planes_copy() {
    std::vector<uint8_t> out;
    for (int k = 0; k < 4; ++k) out.insert(out.end(), plane(k), plane(k) + PLANE_BYTES);
    return out;
}
