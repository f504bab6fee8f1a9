// The volume the DOS file functions work on. Two kinds stand behind this one record: a folder
// of the host (volume_host.cpp) and a FAT12, FAT16 or FAT32 volume inside a PC-98 disk image
// (machine/disk). The file functions call only the operations below and never ask which kind a
// volume is, so every DOS promise (names matched as DOS matches them, read-only files
// refused, a write stored whole or not at all, a written file flushed on close) is kept by
// each kind for itself.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

// What a DOS name stands for on a volume, as `resolve` found it.
enum VolNodeType : uint8_t {
    VOL_NONE,   // nothing of that name: `missing` says whether the directory on the way exists
    VOL_FILE,   // an ordinary file
    VOL_DIR,    // a directory
    VOL_OTHER,  // something DOS has no name for (a host's named pipe, a device): never opened
};

struct VolNode {
    VolNodeType type = VOL_NONE;
    bool read_only = false;   // the DOS read-only attribute
    bool unreadable = false;  // cannot be opened for reading (a host file without read bits)
    uint16_t missing = 0;     // VOL_NONE: DOS_ERR_FILE_NOT_FOUND or DOS_ERR_PATH_NOT_FOUND
    std::string where;        // the kind's own name for the node (or for the file to create)
    std::string name;  // the last part of the DOS name resolved, as given: for a front end's use
};

// How a write ended. A write that cannot store all its bytes stores none: the kind puts back
// whatever it had changed before it reports.
enum class VolStored { all, disk_full, failed };

// An open file of a volume, numbered by the kind.
using VolFileId = uint32_t;

// The operations of one kind. Each returns 0 (or true) on success, else a DOS error code (or
// false); `self` is the volume's `state`.
struct VolumeOps {
    // A DOS name ('\\' or '/' separators, relative to the volume's current directory; the host
    // kind also takes a host path from its root) as the file functions see it.
    void (*resolve)(void* self, const std::string& dos_name, VolNode& out);
    // Opens the file `node` names: mode 0 read, 1 write, 2 both.
    uint16_t (*open)(void* self, const VolNode& node, int mode, VolFileId& file);
    // Makes the file `node` names (VOL_NONE), or empties it (VOL_FILE, not read-only), open for
    // reading and writing; `read_only` gives a new file the read-only attribute.
    uint16_t (*create)(void* self, const VolNode& node, bool read_only, VolFileId& file);
    // The bytes at `at`; fewer at the end of the file. False on a read error (also damage).
    bool (*read)(void* self, VolFileId file, uint64_t at, uint8_t* buf, size_t n, size_t& got);
    // Stores n bytes at `at`, growing the file as needed (a gap reads as zeros), all or none.
    VolStored (*write)(void* self, VolFileId file, uint64_t at, const uint8_t* buf, size_t n);
    // Cuts or extends the file to `size` bytes (DOS's zero-length write).
    VolStored (*set_size)(void* self, VolFileId file, uint64_t size);
    bool (*size)(void* self, VolFileId file, uint64_t& size);
    // The file's time as DOS packs it (local time).
    bool (*get_time)(void* self, VolFileId file, uint16_t& date, uint16_t& time);
    bool (*set_time)(void* self, VolFileId file, uint16_t date, uint16_t time);
    // Closes the file; when it was written, its bytes and directory entry reach the disk
    // first. False when they could not: the file is closed all the same.
    bool (*close)(void* self, VolFileId file);
    // The read-only attribute of a file (directories are refused by the caller).
    uint16_t (*set_read_only)(void* self, const VolNode& node, bool read_only);
    // Deletes a file.
    uint16_t (*remove)(void* self, const VolNode& node);
};

struct Volume {
    const VolumeOps* ops = nullptr;
    std::shared_ptr<void> state;  // the kind's own record
};

// machine_boot, when the configuration names no volume: the host folder `dir` (the DOS current
// directory).
Volume volume_host(const std::string& dir);

// Tests: the clock by which a host folder's kept listings are judged, and the file times it
// reads as a file system with coarse times would keep them, so that such a file system can be
// played on any host. Null members leave the real ones.
struct HostListingClock {
    int64_t (*now_ns)() = nullptr;               // nanoseconds since 1970, UTC
    int64_t (*file_time)(int64_t ns) = nullptr;  // a file's time as its file system keeps it
};
void volume_host_set_clock(const HostListingClock& clock);
