// The window's default scale needs the display's DPI where the host scales windows by it:
// one file per host (display_posix.cpp, display_windows.cpp).
#pragma once

// window_open and a move to another monitor: the DPI of SDL display `display` (Windows: the
// monitor's scale setting, 96 at 100 %), else 0 (X's figure is the screen's physical size,
// and desktops there scale by other means).
float window_display_dpi(int display);
