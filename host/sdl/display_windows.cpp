/*
 * Asks SDL for a display's diagonal DPI, 0 on failure.
 */
#include <SDL.h>

#include "host/sdl/display.h"

float window_display_dpi(int display) {
    float dpi = 0;
    return SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0 ? dpi : 0;
}
