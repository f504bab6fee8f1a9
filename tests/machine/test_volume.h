// A volume for the DOS file tests, reached only through these operations, so that one table of
// cases runs over every kind of volume. Names are the stored names, '/' between directories.
#pragma once
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "machine/machine.h"

struct TestVolumeKind {
    const char* name;  // the instantiation's name
    // SetUp of each test: a fresh, empty volume of this kind.
    std::shared_ptr<void> (*make)();
    // Boots a machine on the volume with the rest of `cfg`, the DOS current directory at the
    // directory `dir` ("" for the top).
    bool (*boot)(void* v, MachineConfig cfg, const std::string& dir, std::string* error);
    // A file of these bytes, the directories on the way made; read-only or not.
    void (*put)(void* v, const std::string& name, const std::string& bytes, bool read_only);
    void (*make_dir)(void* v, const std::string& name);
    // The bytes of a file; false when there is none of that name.
    bool (*get)(void* v, const std::string& name, std::string& bytes);
    // The names a directory holds, sorted.
    std::vector<std::string> (*list)(void* v, const std::string& dir);
    bool (*is_dir)(void* v, const std::string& name);
    bool (*read_only)(void* v, const std::string& name);
    // A file's modification time, as local time.
    void (*set_time)(void* v, const std::string& name, const std::tm& local);
    std::tm (*get_time)(void* v, const std::string& name);
    // The files of the volume held open on the host now.
    size_t (*open_files)(void* v);
};

// The kind by its name in a failed case's parameters.
inline void PrintTo(const TestVolumeKind* kind, std::ostream* os) {
    *os << kind->name;
}

// A folder of the host (test_volume_host.cpp).
extern const TestVolumeKind HOST_FOLDER_VOLUME;
