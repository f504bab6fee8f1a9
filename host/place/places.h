// The places opened last: game folders and images (with the partition and the directory
// inside), newest first, kept in the user's configuration folder so that the chooser can
// offer them first at the next start.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct Place {
    std::string path;        // the folder or image, absolute
    unsigned partition = 0;  // of a hard-disk image; 0 when the image's own search picks it
    std::string inner;       // the directory inside an image ("" for the image's own search)
};

constexpr size_t PLACES_MAX = 8;

// The places file of this user ("" when the host has no configuration folder).
std::string places_file();

// The chooser, before it asks: the places in `file`, newest first, keeping only those whose
// folder or image still exists (the others are left out and forgotten at the next write).
std::vector<Place> places_read(const std::string& file);

// host_run, whenever a place has been opened: `p` first in `file`, an older line of the same
// place and those past PLACES_MAX dropped. False with the reason when the file cannot be
// written (the folder is made as needed).
bool places_remember(const std::string& file, const Place& p, std::string& error);

// The command-line argument that opens `p` (PATH or IMAGE::PATH; the partition apart).
std::string place_arg(const Place& p);

// The window title's NAME for `p`: the last part of its path, and "::PATH" inside an image.
std::string place_name(const Place& p);
