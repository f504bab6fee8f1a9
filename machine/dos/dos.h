// DOS of the stand-in (interrupt 0x21): console functions, the files of the current volume,
// interrupt vectors, memory and program exit.
//
// A write stores all its bytes or none: one that the medium stops short (a full disk, the file
// size limit, an I/O error) is undone by the volume before it is reported, so no file is ever
// left half written. A full disk is reported as DOS reports it, a count short of the request
// (here 0), an I/O error with the carry flag. Closing a written file flushes it to the disk.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/dos/volume.h"
#include "machine/regs.h"

// DOS error codes as the DOS documentation names them.
constexpr uint16_t DOS_ERR_FILE_NOT_FOUND = 2;
constexpr uint16_t DOS_ERR_PATH_NOT_FOUND = 3;
constexpr uint16_t DOS_ERR_TOO_MANY_OPEN = 4;
constexpr uint16_t DOS_ERR_ACCESS_DENIED = 5;
constexpr uint16_t DOS_ERR_INVALID_HANDLE = 6;
constexpr uint16_t DOS_ERR_INVALID_ACCESS = 12;

// A file as it was just before a change: its name (the last part, as the program gave it),
// bytes and time as DOS packs it.
struct DosReplaced {
    std::string name;
    std::vector<uint8_t> bytes;
    uint16_t date = 0, time = 0;
};

// The host's keeper of replaced files: before a file it wants is replaced (its first write),
// emptied (0x3C over it), cut (a zero-length write) or deleted (0x41) through these
// functions, `keep` gets it as it was, and the change goes on whatever `keep` does with it.
struct DosReplaceHook {
    bool (*wants)(void* ctx, const std::string& name) = nullptr;
    void (*keep)(void* ctx, const DosReplaced& old) = nullptr;
    void* ctx = nullptr;
};

struct DosFile {
    VolFileId file = 0;    // the volume's open file
    uint64_t pos = 0;      // the file pointer (function 0x42)
    int mode = 0;          // 0 read, 1 write, 2 read and write
    bool written = false;  // a write reached the file: closing flushes it to the disk
    bool created = false;  // made by function 0x3C: closing also flushes its directory entry
    // A file the replace hook wants, opened for writing: its bytes as they were opened, handed
    // to the hook at the first write (a file opened and left unwritten replaces nothing).
    std::shared_ptr<DosReplaced> before;
};

// A disk fault for tests to inject: the n-th call of one file function, counted from when the
// record is set, goes wrong as a failing disk makes it go wrong.
enum DosFaultKind : uint8_t {
    DOS_FAULT_NONE,
    DOS_FAULT_CREATE,     // 0x3C refuses with access denied; nothing is created
    DOS_FAULT_OPEN,       // 0x3D refuses with access denied
    DOS_FAULT_WRITE,      // 0x40: the medium stores `stored` bytes, then reports an I/O error
    DOS_FAULT_DISK_FULL,  // 0x40: the medium stores `stored` bytes, then reports the disk full
    DOS_FAULT_CLOSE,      // 0x3E of a written file: flushing it fails; the handle is freed
};

struct DosFault {
    DosFaultKind kind = DOS_FAULT_NONE;
    uint32_t nth = 1;     // which call of the function, from 1
    uint32_t stored = 0;  // the write faults: bytes the medium stores before it stops
    uint32_t calls = 0;   // calls of the function seen so far
    bool hit = false;     // the fault has happened
};

struct Dos {
    Volume volume;                      // the current drive, its current directory included
    std::string path_env;               // PATH, with the host's separator (empty in an image)
    std::map<uint16_t, DosFile> files;  // handles 5 and up
    uint64_t disk_free = UINT64_MAX;    // bytes that writes may still add (a full disk)
    DosFault fault;                     // none unless a test sets one
    uint32_t calls = 0;
    uint32_t denied = 0;          // calls refused with access denied: the host looks for why
    DosReplaceHook replace_hook;  // none unless the host keeps a history
};

// Raised by function 0x4C: the program ends with this status.
struct DosExit {
    int status;
};

// machine_call_far, for interrupt 0x21.
void dos_int21(Regs& r);

// The host's history and the commands that write saves: the file `node` names as it is now,
// read through `v`; false when it cannot be read whole.
bool dos_read_whole(const Volume& v, const VolNode& node, DosReplaced& out);

// machine_halt: closes every file still open.
void dos_close_all();
