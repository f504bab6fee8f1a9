// The SDL2 window front end: the planes through the current palette, scaled by an integer
// factor and presented only when the screen changed; the host keyboard and mouse fed to the
// machine as PC-98 keys and bus-mouse motion; the buzzer through SDL audio.
#pragma once
#include <string>

#include "host/options.h"
#include "host/pump.h"

// Raised from the input pump when the user closes the window a second time (the first close
// asks the editor to quit, as f10 does).
struct WindowClosed {};

// Opens the window (scale from the options, or the largest that fits, at most 2). False with
// the reason when there is no display.
bool window_open(const Options& o, std::string& error);

// Makes the window the current machine's input pump. With a script (`script` has actions)
// the input comes from the script alone and the window only shows it; without one, the host
// keyboard and mouse drive the editor and the process sleeps while nothing happens. `script`
// also receives the frames for --shot.
void window_install_pump(ScriptPump& script, bool interactive);

void window_close();
