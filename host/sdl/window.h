// The SDL2 window front end: the planes through the current palette, scaled by a whole
// factor (letterboxed in a resized or full-screen window) and presented only where the screen
// changed; the host keyboard and mouse fed to the machine as PC-98 keys and bus-mouse motion;
// the buzzer through SDL audio; asleep while the editor waits with nothing to do.
#pragma once
#include <string>

#include "host/live/frame.h"
#include "host/options.h"
#include "host/session/front_end.h"

// main (through window_front_end): the window as the session's front end, with the desktop's
// chooser (host/sdl/chooser.h) to ask for a place.
const FrontEnd& window_front_end();

// Opens the window (scale from the options, or the largest that fits, at most 2). False with
// the reason when there is no display.
bool window_open(const Options& o, std::string& error);

// Makes the window the current machine's input pump. With a script (`next` is its pump) the
// input comes from the script alone and the window only shows it; without one (`next` empty),
// the host keyboard and mouse drive the editor and the process sleeps while nothing happens.
// `shot` receives the frames for --shot in a run the user drives.
void window_install_pump(InputPump next, ShotFrame* shot);

// The session, at each start of the editor: the title naming the place open.
void window_set_title(const std::string& title);

void window_close();

// A message box over the window, or alone before it opens.
void window_alert(const std::string& line);
