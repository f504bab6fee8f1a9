/*
 * Returns the front end linked into the program, leaving the error string untouched.
 */
#include "host/sdl/window.h"
#include "host/window_load.h"

const FrontEnd* window_front_end_load(std::string&) {
    return &window_front_end();
}
