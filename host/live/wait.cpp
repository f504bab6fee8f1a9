#include "host/live/wait.h"

#include "machine/machine.h"

namespace {

void sleep_once(LivePump& p, const LiveFront& f, uint32_t ticks, bool blocking) {
    if (f.bound) ticks = f.bound(ticks);
    live_sleeping(p, ticks);
    live_woke(p, f.sleep(ticks, blocking));
}

}  // namespace

void live_request(LivePump& p, const LiveFront& f, bool blocking) {
    f.take_events(blocking);
    // Input handed and not yet taken, or the editor still drawing what came: it runs on.
    if (live_run_on(p, blocking)) return;
    // The editor has polled with nothing to do: show the picture, then sleep (no busy loop).
    live_shown(p, f.present());
    f.sound();
    if (!blocking) {
        sleep_once(p, f, live_poll_sleep_ticks(p), false);
        return;
    }
    while (!live_input_pending(blocking)) {
        sleep_once(p, f, IDLE_SLOW_TICKS, true);
        if (f.between) f.between();
        machine_clock_poll();
        f.present();
        f.sound();
    }
}
