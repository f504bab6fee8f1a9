// Every subsystem below the save editor back to its start: the platform state, glyphs and
// text, windows, mouse, events, zones and the caret. The editor's own reset and the tests
// call it before a run on a fresh machine.
#pragma once

// editor_reset, and the test fixture before each test.
void ui_reset();
