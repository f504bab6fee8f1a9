// The headless runner's input script: parsed once before the editor starts, then handed to
// the machine one atomic action at a time by the pump (host/pump.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/input/console.h"

// One thing the pump hands over in one go. A script step expands into one or more of these:
// `key F1 3` into three presses, `type` into one per character, `click` and `drag` into their
// moves and button changes.
enum class ActionKind {
    key,     // console_press(key)
    bytes,   // console_feed(bytes): a typed character or a `byte` step
    move,    // mouse_host_move(x, y)
    button,  // mouse_host_button(button, down)
    tick,    // machine_tick(ticks)
    shot,    // a screenshot into `file`
    drop,    // host_drop(file): the place `file` as if dropped on the window
    end,     // the script stops here
};

struct ScriptAction {
    ActionKind kind = ActionKind::end;
    int line = 0;  // script line it came from, for messages
    PcKey key = PCKEY_RETURN;
    std::string bytes;
    int x = 0, y = 0;
    int button = 0;  // 0 left, 1 right
    bool down = false;
    uint32_t ticks = 0;
    std::string file;
};

// What a script may expand to: a few kilobytes of `key NAME 65535` or long drags would
// otherwise ask for gigabytes before the editor starts.
constexpr size_t SCRIPT_ACTIONS_MAX = size_t(1) << 20;

// Called by host_run before the machine boots. False with "line N: reason" on the first line
// that is not a step.
bool script_parse(const std::string& text, std::vector<ScriptAction>& actions, std::string& error);

// The longest script file read: an endless stream (a device, a pipe that never ends) would
// otherwise be read until memory runs out. Far above what the action limit lets run.
constexpr size_t SCRIPT_BYTES_MAX = size_t(32) << 20;

// Reads the script file ("-" for standard input). False with the reason.
bool script_read(const std::string& path, std::string& text, std::string& error);
