// Question and message boxes, the long-message window and the number keypad.
#pragma once
#include <cstdint>

int16_t confirm_quit();
int16_t confirm_save();
int16_t msg_box(const char* text);
int16_t ask_yes_no(const char* text);
int16_t msg_window(int16_t mode, const char* text);
int16_t keypad_pick(const char* title);
void keypad_pos(int16_t* x, int16_t* y);

void dialogs_reset();
