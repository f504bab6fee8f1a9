// Runs the editor on a machine built from the options: the headless script runner and the
// window front end. Returns the process exit status of the contract.
#pragma once
#include <string>

#include "host/options.h"

constexpr int EXIT_OK = 0;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_SCRIPT_RAN_OUT = 3;
constexpr int EXIT_MACHINE = 4;

int host_run(const Options& o);

// Thrown by host_drop out of an input pump: the editor is left where it waits, put back as
// after a yes to its quit question, and the machine starts again on the place dropped.
struct PlaceDropped {};

// The window front end (a drop, the place picked at Alt+O) and the script's drop step, while
// the editor waits for input: opens `place` (a folder, an image, IMAGE::PATH) when the file
// list is the current screen, by throwing PlaceDropped; returns having changed nothing, with
// the buzzer and a notice, while another screen is up or when the place cannot be used.
// `count` is how many places came at once (the first is opened, and a notice says so).
void host_drop(const std::string& place, size_t count = 1);

// The window front end at Alt+O on the file list: the desktop's chooser, then host_drop of
// the place picked (nothing when cancelled); the buzzer and a notice on any other screen.
void host_choose_and_drop();
