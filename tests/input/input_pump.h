// A scripted input pump for tests: hands the machine one step at a time while the editor waits.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>

#include "machine/console.h"
#include "machine/machine.h"
#include "machine/mouse.h"

// Steps run in order, each once the editor has taken in what the one before gave (the key
// queue is empty and a mouse query has seen the last change). When none are left the pump
// ends the wait by throwing InputExhausted.
struct ScriptPump {
    std::deque<std::function<void()>> steps;
    int calls = 0;

    ScriptPump() { mach().pump = InputPump{&ScriptPump::run, this}; }
    ~ScriptPump() { mach().pump = InputPump{}; }
    ScriptPump(const ScriptPump&) = delete;
    ScriptPump& operator=(const ScriptPump&) = delete;

    ScriptPump& then(std::function<void()> step) {
        steps.push_back(std::move(step));
        return *this;
    }
    ScriptPump& idle() {
        return then([] {});
    }
    ScriptPump& key(uint8_t b) {
        return then([b] { console_feed(&b, 1); });
    }
    ScriptPump& bytes(std::initializer_list<uint8_t> bs) {
        return then([v = std::deque<uint8_t>(bs)] {
            for (uint8_t b : v) console_feed(&b, 1);
        });
    }
    ScriptPump& move(int x, int y) {
        return then([x, y] { mouse_host_move(x, y); });
    }
    // Press and release as separate steps, so a poll sees each edge.
    ScriptPump& click(int button) {
        then([button] { mouse_host_button(button, true); });
        return then([button] { mouse_host_button(button, false); });
    }
    size_t left() const { return steps.size(); }

    static void run(void* ctx, bool blocking) {
        auto* self = static_cast<ScriptPump*>(ctx);
        self->calls++;
        Machine& m = mach();
        bool busy = !m.con.queue.empty() || !m.mouse.change_seen;
        if (busy && !blocking) return;
        if (blocking && !m.con.queue.empty()) return;
        if (self->steps.empty()) throw InputExhausted{};
        auto step = std::move(self->steps.front());
        self->steps.pop_front();
        step();
    }
};
