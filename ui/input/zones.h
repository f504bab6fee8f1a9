// Hot zones (runs of text cells that light up under the pointer) and the one wait for input.
#pragma once
#include <cstdint>

#include "ui/input/event.h"
#include "ui/window/window.h"

struct HotZone {
    int16_t column;
    int16_t row;
    int16_t width;  // 0 ends an array
    EventCode code;
};

struct ZoneSet {
    Window* window;
    const HotZone* zones;
    uint16_t mask;
    ZoneSet* next;
};

// fkey_bar_set, menu_select and form_run: the zones of w registered, newest first.
void zones_add(Window* w, const HotZone* zones, int16_t highlight);
// The same callers, when their zones are done: the registration of that array removed.
void zones_remove(const HotZone* zones);
// evt_wait, when a zone lights up or goes out: the cells inverted in the planes of the mask.
void zone_invert(Window* w, int16_t column, int16_t row, int16_t width, uint16_t mask);
// The menu, the field editors, weapons_edit and evt_wait_key: waits for an event, lighting
// the zone under the pointer; a click on a lit zone gives the zone's code.
EventCode evt_wait(Window* w, int16_t caret);
// The dialogs, for their answer: evt_wait at cell (0, 0) of w without a caret.
EventCode evt_wait_key(Window* w);

// menu_select and form_run, after a wait: index of the zone under the pointer when the last wait
// ended, -1 when none.
int16_t hot_zone();
// menu_select, after a wait: the zone array the lit zone belongs to, null when none.
const HotZone* hot_zone_array();
// Not called by the editor; tests read the head of the registrations, newest first.
const ZoneSet* zone_list();

// ui_reset, before each run: no registrations, nothing lit.
void zones_reset();
