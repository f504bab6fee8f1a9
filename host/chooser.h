// The system's own chooser for a game folder or disk image, for a start without DIR in a
// folder that holds no save file and for Alt+O: one file per host (chooser_posix.cpp,
// chooser_windows.cpp).
#pragma once
#include <string>

// Shows the chooser titled `title` and waits for it; the place picked as a UTF-8 path, or ""
// when the user cancelled or this desktop has no chooser.
std::string choose_place(const std::string& title);
