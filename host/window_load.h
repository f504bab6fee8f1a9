// main, for a run with a window: the SDL2 window as the session's front end. One file per
// host: on POSIX the window is a module of its own (zrsedit-window.so, beside the program or
// in its library folder), loaded only now, so that a headless run, --info and --help never
// load SDL and what it brings (X, Wayland, the sound server's client); the Windows exe has
// the window linked in.
#pragma once
#include <string>

#include "host/session/front_end.h"

// The window front end; null with the reason when it cannot be had.
const FrontEnd* window_front_end_load(std::string& error);
