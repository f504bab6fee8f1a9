// The session: a place opened, the machine configured and booted on it, the editor run, and
// started again on a place dropped. It names no front end: the headless runner is its own
// (the script's pump), an interactive front end comes as a record (host/session/front_end.h).
#pragma once
#include <cstddef>
#include <string>

#include "host/options.h"
#include "host/session/boot.h"
#include "host/session/front_end.h"

// main: runs the editor on a machine built from the options, in `front` (null: headless).
// Returns the process exit status of the contract.
int host_run(const Options& o, const FrontEnd* front);

// The front end (a drop, the place picked at Alt+O) and the script's drop step, while the
// editor waits for input: opens `place` (a folder, an image, IMAGE::PATH) when the file list
// is the current screen, by throwing PlaceDropped (host/session/boot.h); returns having changed
// nothing, with the buzzer and a notice, while another screen is up or when the place cannot be
// used. `count` is how many places came at once (the first is opened, and a notice says so).
void host_drop(const std::string& place, size_t count = 1);

// The front end at Alt+O on the file list: its chooser, then host_drop of the place picked
// (nothing when cancelled); the buzzer and a notice on any other screen.
void host_choose_and_drop();

// The window at its close button: whether the editor holds a slot not yet saved or dropped,
// whether its question to save it is the one up, and whether it has changes to save.
bool host_slot_open();
bool host_save_question_up();
bool host_slot_changed();
