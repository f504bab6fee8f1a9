// The host's own line for a place, or a file in it, that the host would not open as asked:
// one table of reasons by kind of place, in English and in Japanese. The editor's own message
// (a file not found, a disk error) stays as it is; this line says what the host knows of why.
#pragma once
#include <cstdint>
#include <string>

#include "machine/host_refusal.h"

enum class PlaceKind : uint8_t { folder, image };

enum class PlaceRefusal : uint8_t {
    in_use,            // another program holds it (an emulator, the game, a sharing violation)
    no_permission,     // the user may not write it
    read_only_medium,  // a read-only disk, share or mount
    not_found,         // it is not where it was named
    not_game_place,    // no save file in the folder; no disk image known here
};

// The host's refusal as a place refusal; false for none and for reasons the host cannot name.
bool place_refusal_of(HostRefusal why, PlaceRefusal& out);

// The line. `place` is the folder's or image's name; `file` the save file refused in a folder
// ("" for the folder itself, and for an image).
std::string refusal_line(PlaceRefusal why, PlaceKind kind, const std::string& place,
                         const std::string& file, bool japanese);
