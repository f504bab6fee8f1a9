// make_demo_saves --image: an empty, formatted disk image of our own making, of the container
// kind its name's ending picks, ready for the FAT code to fill: a 2HD floppy, or a hard disk
// with one DOS partition over all but its first cylinder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The endings known, for the usage line.
const char* demo_image_kinds();
bool demo_image_known(const std::string& path);
bool demo_image_hard_disk(const std::string& path);

// Writes the empty image `path`; a hard disk of about `mb` MB (0: 40). False with one line in
// `error` when the name is of no kind known here or the file cannot be written.
bool demo_image_format(const std::string& path, uint32_t mb, std::string& error);

// The floppy containers of demo_floppy.h: the first sectors of an empty 2HD volume (boot
// sector, both FATs, the root directory) of 1232 sectors of 1024 bytes; the rest is empty.
std::vector<uint8_t> demo_floppy_volume();
