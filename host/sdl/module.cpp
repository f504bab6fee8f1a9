// The entry of the window module (zrsedit-window.so) that the POSIX program loads for a run
// with a window (host/window_load.h).
#include "host/sdl/window.h"

extern "C" __attribute__((visibility("default"))) const FrontEnd* zrs_window_front_end() {
    return &window_front_end();
}
