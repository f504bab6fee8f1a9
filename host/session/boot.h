// The start of every run, native or in the page: the machine's configuration for a place, and
// the editor run to its end on the booted machine, every way it can end caught.
#pragma once
#include <string>
#include <vector>

#include "host/options.h"
#include "host/place/image_volume.h"
#include "machine/machine.h"

// Thrown by host_drop out of an input pump: the editor is left where it waits, put back as
// after a yes to its quit question, and the machine starts again on the place dropped.
struct PlaceDropped {};

// The machine for the options' DIR (`image`: the image volume it opened, else a folder): the
// host's PATH, the fonts and the character-generator dump, the mouse and the EMS asked for,
// and a real clock only for a run a user drives.
MachineConfig session_config(const Options& o, const ImageMounted* image);

// Runs the editor on the booted machine; returns its exit status. `again` is set when a place
// was dropped: the editor then still has to be put back.
int session_run_editor(bool& again);

// host_run, before a window run asks for a place: whether the fonts the machine will load can
// be read; false with the paths of those that cannot in `missing`.
bool session_fonts_present(const Options& o, std::vector<std::string>& missing);
