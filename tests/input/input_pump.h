// The input tests' name for the shared scripted input (tests/support/script_pump.h).
#pragma once
#include "tests/support/script_pump.h"

using ScriptPump = ScriptedInput;
