// The web page's front end: the planes through the palette into the page's canvas, keys,
// typed text and the mouse from the page fed to the machine, the buzzer, and the editor's
// waits handed to the browser's event loop (Asyncify) until input comes or a tick that can
// change the picture falls due.
#pragma once
#include <cstdint>

extern "C" {

// The page's keydown handler: KeyboardEvent.code, .key and the modifier bits (host/keys.h).
// 1 when the key is one of the editor's (queued; the page then suppresses the browser's own
// meaning of it), 0 when it is not.
int zrs_web_key(const char* code, const char* key, unsigned mods);

// The page's text input (typed or committed by an input method), UTF-8: its Shift-JIS bytes
// queued; returns how many characters had no Shift-JIS form (the page buzzes).
int zrs_web_text(const char* utf8);

// The page's pointer handlers, in screen pixels: `button` -1 for a move, 0 left, 1 right.
void zrs_web_mouse(int x, int y, int button, int down);

// The page, when the user would leave it: 1 while the editor has a slot open.
int zrs_web_slot_open();

}  // extern "C"
