// The seam between the session and an interactive front end (the SDL2 window): a plain record
// of the front end's functions. The headless runner is the session's own and needs none.
#pragma once
#include <string>

#include "host/live/frame.h"
#include "host/options.h"
#include "machine/machine.h"

struct FrontEnd {
    // Before the editor starts without DIR where no game is, and at Alt+O: the desktop's
    // chooser, titled `title`; the place picked as an argument that opens it, "" when the
    // user cancels or the host has no dialog to ask with.
    std::string (*ask_place)(const std::string& title);
    // Once the machine has booted the first time; false with the reason (no display).
    bool (*open)(const Options& o, std::string& error);
    // At each start of the editor: the front end becomes the current machine's input pump.
    // `next` is the script's pump when a script drives the run (the front end then only shows
    // it), else empty: the user drives. `shot` keeps the frames for --shot (null without).
    void (*install_pump)(InputPump next, ShotFrame* shot);
    // At each start of the editor: the title naming the place open.
    void (*set_title)(const std::string& title);
    void (*close)();
    // Before the window opens as after: a message box with `line` for the user to read now
    // (a place picked in the dialog that cannot be opened), waiting until it is closed.
    void (*alert)(const std::string& line);
};

// Raised out of the front end's input pump when the user closes it a second time within a
// few seconds (the first close sends ESC, so that the editor's own questions come) with no
// slot's edits at stake, or says to quit without saving them; and at the first close of a
// scripted run: the session ends the run at once.
struct FrontEndClosed {};
