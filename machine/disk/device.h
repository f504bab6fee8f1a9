// Sector devices: what the FAT code sees of a disk. Each container (a raw floppy, FDI, D88,
// HDI, NHD, a partition of a hard disk) is one of these, so the FAT code never knows which
// container it sits on, and tests can hand it a device that fails where they want.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct SectorDeviceOps {
    // Whole sectors from `sector` on; false when any of them cannot be read.
    bool (*read)(void* self, uint64_t sector, uint32_t count, uint8_t* buf);
    bool (*write)(void* self, uint64_t sector, uint32_t count, const uint8_t* buf);
    // Before the first sector of one change is written: false when the medium may not be
    // written now (an image someone else changed, a lock held elsewhere). `end_write` follows
    // every `begin_write` that succeeded.
    bool (*begin_write)(void* self);
    void (*end_write)(void* self);
    // Puts what was written on the disk.
    bool (*sync)(void* self);
    // Whether any of `count` sectors from `sector` on is one the container holds no data in and
    // cannot write: missing, recorded with an error, or in a track it cannot store. Null: none.
    bool (*faulty)(void* self, uint64_t sector, uint32_t count);
};

struct SectorDevice {
    const SectorDeviceOps* ops = nullptr;
    std::shared_ptr<void> state;  // the container's own record
    uint32_t sector_size = 0;     // bytes
    uint64_t sectors = 0;
    bool read_only = false;
};

// The FAT code and the partition reader, for every sector they move: bounds-checked against
// `sectors`, refused on a read-only device.
bool device_read(const SectorDevice& dev, uint64_t sector, uint32_t count, uint8_t* buf);
bool device_write(const SectorDevice& dev, uint64_t sector, uint32_t count, const uint8_t* buf);
bool device_begin_write(const SectorDevice& dev);
void device_end_write(const SectorDevice& dev);
bool device_sync(const SectorDevice& dev);
// The FAT code, for the clusters it would take or let go of: false out of range.
bool device_faulty(const SectorDevice& dev, uint64_t sector, uint32_t count);

// The partition reader: `count` sectors of `whole` from `first` on, as a device of their own.
SectorDevice device_slice(const SectorDevice& whole, uint64_t first, uint64_t count);

// What a device held before the changes not yet taken elsewhere (the web page's copy of an
// image, until the user's file has it): the old bytes of each sector at its first write since
// the journal was last emptied.
struct SectorJournal {
    SectorDevice whole;
    std::map<uint64_t, std::vector<uint8_t>> old;
};
// A device over `whole` that keeps `journal`: a write whose old bytes cannot be read first is
// refused, so nothing is written that could not be put back.
SectorDevice device_journaled(const SectorDevice& whole, std::shared_ptr<SectorJournal> journal);
// The sectors put back as they were (on `whole`, synced), and the journal emptied; false when
// one could not be written back.
bool journal_undo(SectorJournal& journal);
