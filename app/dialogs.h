// Question and message boxes, the long-message window and the number keypad.
#pragma once
#include <cstdint>

// The file list, on cancel, the quit key or a click on no window: asks whether to end the
// program.
int16_t confirm_quit();
// slot_edit, when the weapons screen is left: asks whether to write the file.
int16_t confirm_save();
// The save files and the commands, on an error or a refusal: the text until acknowledged.
int16_t msg_box(const char* text);
// Not called by the editor; tests use it: a question answered yes or no.
int16_t ask_yes_no(const char* text);
// Not called by the editor; tests use it: the long-message window.
int16_t msg_window(int16_t mode, const char* text);
// The exchange command (the slot) and catalogue_pick (the catalogue number): a number from the
// keypad, which may be dragged.
int16_t keypad_pick(const char* title);
// Not called by the editor; tests read where the keypad was last left.
void keypad_pos(int16_t* x, int16_t* y);

// editor_reset, before each run: the keypad back at its first place, no long-message window.
void dialogs_reset();
