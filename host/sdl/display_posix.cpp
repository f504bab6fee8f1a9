/*
 * Gives 0 for any display, so no DPI is reported.
 */
#include "host/sdl/display.h"

float window_display_dpi(int) {
    return 0;
}
