// make_demo_saves --image: the floppy containers other emulators use, each holding an empty
// 2HD volume, chosen by the file's extension.
#pragma once
#include <string>

enum class DemoFloppy { none, raw, nfd, vfd, dcp };

// Whether `path` ends in `ext` (".hdi"), in any case.
bool demo_has_extension(const std::string& path, const char* ext);

// The kind a file name's extension asks for: .tfd .xdf .dup .img raw; .nfd NFD r0; .vfd .fdd
// Virtual98 FDD; .dcp .dcu DCP. `none` for any other name (demo_image.h writes .fdi, .hdm and
// .d88 floppies).
DemoFloppy demo_floppy_kind(const std::string& path);
// Those endings, for the usage line.
const char* demo_floppy_kinds();

// Writes the empty floppy `path` of `kind`. False with one line in `error` when the file
// cannot be written.
bool demo_floppy_format(const std::string& path, DemoFloppy kind, std::string& error);
