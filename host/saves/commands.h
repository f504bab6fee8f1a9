// `zrsedit --saves | --show | --diff | --export | --import | --history | --restore`: the saves
// of a place read, compared, copied out and in, and put back from the history, without
// starting the editor.
#pragma once
#include "host/options.h"

// main, for a command line with one of the commands: the answer on standard output; exit 0
// (--diff: 1 when the save and its backup differ), or 2 with one line on standard error and
// nothing written.
int saves_command_run(const Options& o);
