// make_demo_saves --image: the floppy containers other emulators use, each holding an empty
// 2HD volume, chosen by the file's extension.
#pragma once
#include <string>

enum class DemoFloppy { none, raw, nfd, vfd, dcp, d88 };

// Whether `path` ends in `ext` (".hdi"), in any case.
bool demo_has_extension(const std::string& path, const char* ext);

// The kind a file name's extension asks for: .hdm .tfd .xdf .dup .img raw; .nfd NFD r0; .vfd
// .fdd Virtual98 FDD; .dcp .dcu DCP; .d88 .d98 .88d .98d D88. `none` for any other name.
DemoFloppy demo_floppy_kind(const std::string& path);

// Writes the empty floppy `path` of `kind`. False with one line in `error` when the file
// cannot be written.
bool demo_floppy_format(const std::string& path, DemoFloppy kind, std::string& error);
