// The file list and the weapons editor screens.
#pragma once
#include <cstdint>

#include "app/catalogue.h"
#include "app/save.h"
#include "ui/input/form.h"
#include "ui/window/window.h"

// zrs_main, after the labels are built: the file list until the user quits.
int16_t slot_menu_run();
// The file list, for the slot picked: read, the weapons screen, the save question, write.
int16_t slot_edit(int16_t slot);
// slot_edit: the weapon rows drawn, then weapons_edit, again after every command that fills a
// slot.
int16_t weapons_show(Window* w, SaveImage* image);
// weapons_show: the form and the function-key commands until the screen is left; the slot a
// command filled, or 0.
int16_t weapons_edit(Window* w, SaveImage* image, int16_t count);
// The exchange and add commands: the catalogue window and the keypad; the number picked.
int16_t catalogue_pick(const WeaponRecord* catalogue);

// Not called by the editor; tests read the 27 fields over the three number columns (after the last
// run's link changes).
FormField* weapon_form();
// Not called by the editor; tests read the file list's top-left corner.
void list_pos(int16_t* x, int16_t* y);
// Not called by the editor; the hosts ask it before opening a dropped place: the file list is
// the current screen, waiting for a pick (no slot, question or message is up).
bool file_list_waiting();
// Not called by the editor; the window asks them at a close: a slot is open (its edits are
// neither saved nor dropped yet), its save question is the one up, and what it would save
// differs from the file as read.
bool slot_is_open();
bool slot_save_question_up();
bool slot_changed();

// editor_reset, before each run: the file list back at its place, the form rebuilt on next use.
void screens_reset();
