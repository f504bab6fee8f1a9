// How DOS reads a name, for every kind of volume: components split at either separator, ASCII
// letters matched without case, the bytes of a double-byte (Shift-JIS) character kept as they
// are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The name rules below and the FAT code's 8.3 names: whether a byte starts a double-byte
// character.
bool dos_name_lead(uint8_t b);
// The volumes' name lookups: folds the ASCII letters of n bytes to upper case in place, the
// trail byte of a double-byte character left alone.
void dos_name_fold(uint8_t* p, size_t n);
// The host folder's lookups: the key under which DOS matches a name (two names match when
// their keys are equal).
std::string dos_name_key(const std::string& name);
// The volumes' resolve: whether byte `at` of `name` is a separator, '\\' or '/' that is not the
// second byte of a double-byte character (ソ, 表, 能 end in 0x5C), as DOS reads a path.
bool dos_name_separator_at(const std::string& name, size_t at);
// The volumes' resolve: the components of a name split at its separators, empty ones dropped.
std::vector<std::string> dos_name_split(const std::string& name);
