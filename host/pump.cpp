#include "host/pump.h"

#include <cstdio>
#include <cstring>

#include "host/notice.h"
#include "host/png.h"
#include "host/run.h"
#include "machine/machine.h"

namespace {

// Everything the captured picture depends on, to skip converting an unchanged screen again
// (the editor asks for input far more often than it draws).
void raw_state(const Machine& m, std::vector<uint8_t>& out) {
    out.clear();
    for (const auto& plane : m.planes) out.insert(out.end(), plane.begin(), plane.end());
    for (uint16_t v : m.lio.palette) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t(v >> 8));
    }
    const MouseDriver& d = m.mouse;
    out.push_back(d.shown);
    if (d.shown) {
        for (int16_t v : {d.saved_x, d.saved_y}) {
            out.push_back(uint8_t(v & 0xFF));
            out.push_back(uint8_t(uint16_t(v) >> 8));
        }
        out.insert(out.end(), d.saved.begin(), d.saved.end());
    }
}

void capture(ScriptPump& p) {
    static std::vector<uint8_t> now;
    raw_state(mach(), now);
    if (p.captured && now == p.raw) return;
    p.raw.swap(now);
    screen_capture(p.frame);
    p.captured = true;
}

void hand(ScriptPump& p) {
    if (p.next >= p.actions.size() || p.actions[p.next].kind == ActionKind::end)
        throw InputExhausted{};
    const ScriptAction& a = p.actions[p.next++];
    pump_deliver(a);
    if (a.kind == ActionKind::tick) p.settle = true;
    if (a.kind == ActionKind::shot) {
        std::string error;
        if (!pump_shot(a.file, error))
            std::fprintf(stderr, "zrsedit: script line %d: %s\n", a.line, error.c_str());
    }
}

}  // namespace

// Everything handed before has been taken: the console queue is empty and the last change of
// the mouse has been seen by the state queries it needs, two for a button, so that a press
// is not released before the poll busy with the other button's change has let it through
// (without a driver nobody can see it).
bool pump_all_taken() {
    const Machine& m = mach();
    return m.con.queue.empty() && (!m.mouse.installed || mouse_change_seen());
}

void pump_deliver(const ScriptAction& a) {
    switch (a.kind) {
        case ActionKind::key: console_press(a.key); break;
        case ActionKind::bytes:
            console_feed(reinterpret_cast<const uint8_t*>(a.bytes.data()), a.bytes.size());
            break;
        case ActionKind::move: mouse_host_move(a.x, a.y); break;
        case ActionKind::button: mouse_host_button(a.button, a.down); break;
        case ActionKind::tick: machine_tick(a.ticks); break;
        case ActionKind::drop: host_drop(a.file); break;
        case ActionKind::shot:
        case ActionKind::end: break;
    }
}

void pump_install(ScriptPump& p) {
    Machine& m = mach();
    m.pump.fn = pump_request;
    m.pump.ctx = &p;
}

void pump_request(void* ctx, bool blocking) {
    ScriptPump& p = *static_cast<ScriptPump*>(ctx);
    Machine& m = mach();
    p.requests++;
    if (p.notices) notice_watch_refusals();
    if (p.capture) capture(p);
    if (!blocking) {
        // One action at a time, and only once the editor has taken the one before.
        if (p.settle) {
            p.settle = false;
            return;
        }
        if (pump_all_taken()) {
            p.stalled = 0;
            hand(p);
        } else if (++p.stalled >= PUMP_STALL_LIMIT) {
            std::fprintf(stderr,
                         "zrsedit: the editor does not take the input of script line %d; "
                         "stopping\n",
                         p.next > 0 ? p.actions[p.next - 1].line : 0);
            throw InputExhausted{};
        }
        return;
    }
    // The editor cannot go on without a key byte: hand on whatever comes before the next
    // key, so mouse or tick steps in between never stall the run.
    p.stalled = 0;
    while (m.con.queue.empty()) hand(p);
}

bool pump_shot(const std::string& path, std::string& error) {
    static Frame frame;
    screen_capture(frame);
    return png_write(path, frame, error);
}
