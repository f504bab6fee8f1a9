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

void zones_add(Window* w, const HotZone* zones, int16_t highlight);
void zones_remove(const HotZone* zones);
void zone_invert(Window* w, int16_t column, int16_t row, int16_t width, uint16_t mask);
EventCode evt_wait(Window* w, int16_t caret);
EventCode evt_wait_key(Window* w);

// Index of the zone under the pointer when the last wait ended, -1 when none.
int16_t hot_zone();
// The zone array the lit zone belongs to, null when none.
const HotZone* hot_zone_array();
// Head of the registrations, newest first.
const ZoneSet* zone_list();

void zones_reset();
