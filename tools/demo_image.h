// make_demo_saves --image: an empty, formatted disk image of our own making, a 2HD FDI or a
// 40 MB HDI with one DOS partition, ready for the FAT code to fill.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes the empty image `path`: a hard disk when `hard_disk`, else a 2HD floppy. False with
// one line in `error` when the file cannot be written.
bool demo_image_format(const std::string& path, bool hard_disk, std::string& error);

// The floppy containers of demo_floppy.h: the first sectors of an empty 2HD volume (boot
// sector, both FATs, the root directory) of 1232 sectors of 1024 bytes; the rest is empty.
std::vector<uint8_t> demo_floppy_volume();
