// The file list and the weapons editor screens.
#pragma once
#include <cstdint>

#include "app/catalogue.h"
#include "app/save.h"
#include "ui/input/form.h"
#include "ui/window/window.h"

int16_t slot_menu_run();
int16_t slot_edit(int16_t slot);
int16_t weapons_show(Window* w, SaveImage* image);
int16_t weapons_edit(Window* w, SaveImage* image, int16_t count);
int16_t catalogue_pick(const WeaponRecord* catalogue);

// The 27 fields over the three number columns (after the last run's link changes).
FormField* weapon_form();
// The file list's top-left corner.
void list_pos(int16_t* x, int16_t* y);

void screens_reset();
