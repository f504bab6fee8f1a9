/*
 * Runs each module's own reset in turn; zones_reset only forgets its nodes without freeing them,
 * so their heap must already have been released.
 */
#include "ui/input/reset.h"

#include "platform/ems.h"
#include "platform/lio.h"
#include "platform/screen.h"
#include "ui/input/caret.h"
#include "ui/input/event.h"
#include "ui/input/mouse.h"
#include "ui/input/zones.h"
#include "ui/text/glyph.h"
#include "ui/text/text.h"
#include "ui/window/window.h"

void ui_reset() {
    glyph_reset();
    text_reset();
    window_reset();
    mouse_reset_state();
    event_reset();
    zones_reset();
    caret_reset();
    ems_reset();
    lio_reset();
    screen_reset();
}
