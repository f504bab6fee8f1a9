// DOS of the stand-in (interrupt 0x21): console functions, files on the host, interrupt
// vectors, memory and program exit.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "machine/regs.h"

// DOS error codes as the DOS documentation names them.
constexpr uint16_t DOS_ERR_FILE_NOT_FOUND = 2;
constexpr uint16_t DOS_ERR_PATH_NOT_FOUND = 3;
constexpr uint16_t DOS_ERR_TOO_MANY_OPEN = 4;
constexpr uint16_t DOS_ERR_ACCESS_DENIED = 5;
constexpr uint16_t DOS_ERR_INVALID_HANDLE = 6;
constexpr uint16_t DOS_ERR_INVALID_ACCESS = 12;

struct DosFile {
    int fd = -1;
    std::string host_path;
    int mode = 0;  // 0 read, 1 write, 2 read and write
};

struct Dos {
    std::string current_dir;            // host directory that stands for the DOS current directory
    std::string path_env;               // PATH, with the host's separator
    std::map<uint16_t, DosFile> files;  // handles 5 and up
    uint64_t disk_free = UINT64_MAX;    // bytes that writes may still add (a full disk)
    uint32_t calls = 0;
};

// Raised by function 0x4C: the program ends with this status.
struct DosExit {
    int status;
};

// machine_call_far, for interrupt 0x21.
void dos_int21(Regs& r);

// The open, create and attribute functions: host path of a DOS name (case-insensitive per
// component, '\\' or '/' separators, relative names from the current directory). When nothing
// matches, the name as it would be created.
std::string dos_host_path(const std::string& dos_name, bool* exists);

// machine_halt: closes every file still open.
void dos_close_all();
