// The SDL2 window front end: the planes through the current palette, scaled by a whole
// factor (letterboxed in a resized or full-screen window) and presented only where the screen
// changed; the host keyboard and mouse fed to the machine as PC-98 keys and bus-mouse motion;
// the buzzer through SDL audio; asleep while the editor waits with nothing to do.
#pragma once
#include <string>

#include "host/options.h"
#include "host/pump.h"

// Raised from the input pump when the user closes the window a second time within a few
// seconds (the first close sends ESC, so that the editor's own questions come), and at the
// first close of a scripted run.
struct WindowClosed {};

// Opens the window (scale from the options, or the largest that fits, at most 2). False with
// the reason when there is no display.
bool window_open(const Options& o, std::string& error);

// Makes the window the current machine's input pump. With a script (`script` has actions)
// the input comes from the script alone and the window only shows it; without one, the host
// keyboard and mouse drive the editor and the process sleeps while nothing happens. `script`
// also receives the frames for --shot.
void window_install_pump(ScriptPump& script, bool interactive);

// host_run, at each start of the editor: the title naming the place open.
void window_set_title(const std::string& title);

void window_close();
