/*
 * Feeds a parsed script to the machine whenever the editor asks for input. A request that does not
 * block hands on at most one action, while a blocking one hands on actions until the key queue
 * holds something. The end of the script and a stalled editor both leave through InputExhausted.
 */
#include "host/script/pump.h"

#include <cstdio>
#include <cstring>

#include "host/place/notice.h"
#include "host/script/png.h"
#include "machine/machine.h"

namespace {

// `next` moves on before the delivery, so an action whose drop throws is not handed twice. An
// `end` step is not passed over, so a further call throws again.
void hand(ScriptPump& p) {
    if (p.next >= p.actions.size() || p.actions[p.next].kind == ActionKind::end)
        throw InputExhausted{};
    const ScriptAction& a = p.actions[p.next++];
    pump_deliver(a, p.drop);
    if (a.kind == ActionKind::tick) p.settle = true;
    if (a.kind == ActionKind::shot) {
        std::string error;
        // A screenshot that fails is reported and the script goes on.
        if (!pump_shot(a.file, error))
            std::fprintf(stderr, "zrsedit: script line %d: %s\n", a.line, error.c_str());
    }
}

}  // namespace

void pump_deliver(const ScriptAction& a, void (*drop)(const std::string&, size_t)) {
    switch (a.kind) {
        case ActionKind::key: console_press(a.key); break;
        case ActionKind::bytes:
            console_feed(reinterpret_cast<const uint8_t*>(a.bytes.data()), a.bytes.size());
            break;
        case ActionKind::move: mouse_host_move(a.x, a.y); break;
        case ActionKind::button: mouse_host_button(a.button, a.down); break;
        case ActionKind::tick: machine_tick(a.ticks); break;
        case ActionKind::drop:
            if (drop) drop(a.file, 1);
            break;
        case ActionKind::shot:
        case ActionKind::end: break;
    }
}

// The machine keeps a bare pointer to `p`, so `p` must outlive its use as the pump.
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
    if (p.shot.on) shot_keep(p.shot);
    if (!blocking) {
        // One action at a time, and only once the editor has taken the one before.
        if (p.settle) {
            p.settle = false;
            return;
        }
        // The stall count starts again whenever the last input was taken, so only an unbroken row
        // of waiting requests reaches the limit.
        if (machine_input_taken()) {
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
    // Static, so the picture takes no stack space; all calls share this one buffer.
    static Frame frame;
    screen_capture(frame);
    return png_write(path, frame, error);
}
