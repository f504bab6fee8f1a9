// The headless runner's input pump: hands the script's actions to the machine at the editor's
// input requests, never running ahead of what the editor has taken.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "host/live/frame.h"
#include "host/script/script.h"
#include "machine/display/screen.h"

// Requests in a row at which the editor has still not taken what was handed: in virtual time
// nothing else can change, so the editor waits for input it will never get (a key handed
// while it only follows the mouse, say). The run stops as if the script had run out.
constexpr uint64_t PUMP_STALL_LIMIT = 200000;

struct ScriptPump {
    std::vector<ScriptAction> actions;
    size_t next = 0;  // the next action to hand
    // Set by a tick step: the next request hands nothing, so that the poll in which the ticks
    // arrived ends (drawing a blink that fell due) before a following step, a shot say, is
    // handed.
    bool settle = false;
    // With `shot.on`, the screen is kept at every request before anything is handed, so that
    // `shot.frame` is the last picture the editor showed while it was still taking input.
    ShotFrame shot;
    bool notices = false;  // the session's runs: the host's notices watch the DOS's refusals
    // A drop step: the session's drop (which may throw to start again on the place); null
    // when nothing can be dropped (the step then does nothing).
    void (*drop)(const std::string& place, size_t count) = nullptr;
    uint64_t requests = 0;
    uint64_t stalled = 0;  // requests in a row that found the last action not yet taken
};

// Makes `p` the current machine's input pump (the session and tests, after machine_boot).
void pump_install(ScriptPump& p);

// The pump itself (Machine::pump.fn): `blocking` while the editor waits for a key byte that
// must come. Throws InputExhausted when the script has run out or reached `end`.
void pump_request(void* ctx, bool blocking);

// Gives the machine the input of one action (key, bytes, pointer, button, ticks, a drop through
// `drop`, which may throw); `shot` and `end` give none.
void pump_deliver(const ScriptAction& a, void (*drop)(const std::string&, size_t) = nullptr);

// Writes a screenshot of the current screen; false with the reason.
bool pump_shot(const std::string& path, std::string& error);
