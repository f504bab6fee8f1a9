// Runs the editor on a machine built from the options: the headless script runner (and,
// later, the window front end). Returns the process exit status of the contract.
#pragma once
#include "host/options.h"

constexpr int EXIT_OK = 0;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_SCRIPT_RAN_OUT = 3;
constexpr int EXIT_MACHINE = 4;

int host_run(const Options& o);
