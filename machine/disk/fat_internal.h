// The FAT volume's own record and the helpers its file operations (fat_volume.cpp) share with
// the mounting and directory code (fat.cpp). Not for use outside machine/disk.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/disk/fat.h"

using Name83 = std::array<uint8_t, 11>;

constexpr uint8_t ATTR_RO = 0x01, ATTR_LABEL = 0x08, ATTR_DIR = 0x10, ATTR_ARCHIVE = 0x20;
constexpr uint8_t ATTR_LONG_NAME = 0x0F;
constexpr uint8_t ENTRY_END = 0x00, ENTRY_DELETED = 0xE5;

// Where a directory entry lies: its logical sector and its place in it.
struct EntryLoc {
    uint32_t sector = 0;
    uint32_t index = 0;
    bool operator==(const EntryLoc&) const = default;
};

using Entry = std::array<uint8_t, 32>;

// What walking a file's chain found.
struct ChainInfo {
    std::vector<uint32_t> clusters;  // the clusters that can be followed, in order
    bool readable = true;            // the clusters cover the size
    bool sound = true;               // and exactly: the file may be written
};

struct FatOpen {
    bool used = false;
    EntryLoc loc;
    Entry entry{};
    int mode = 0;
    bool written = false;
    bool claims_checked = false;  // no other file shares its clusters
    ChainInfo chain;
};

struct FatVolume {
    SectorDevice dev;
    uint32_t ratio = 1;  // device sectors per logical sector
    uint32_t bps = 0, spc = 0, reserved = 0, fats = 0, root_entries = 0, fat_sectors = 0;
    uint32_t total = 0, root_start = 0, root_sectors = 0, data_start = 0, clusters = 0;
    bool fat16 = false;
    uint32_t fat_used = 0;     // the sectors of each FAT copy that map the clusters
    std::vector<uint8_t> fat;  // those sectors of the first copy, both copies being equal
    uint32_t cwd = 0;          // first cluster of the current directory (0: the root)
    std::vector<FatOpen> files;
};

// One change to the volume: the old bytes of every sector it wrote, put back when it fails.
struct Change {
    FatVolume& vol;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> old;
    std::vector<uint8_t> fat_before;
    bool begun = false;
};

uint16_t le16(const uint8_t* p);
uint32_t le32(const uint8_t* p);
void put16(uint8_t* p, uint16_t v);
void put32(uint8_t* p, uint32_t v);

bool read_sector(const FatVolume& v, uint32_t sector, uint8_t* buf);
uint32_t cluster_sector(const FatVolume& v, uint32_t cluster);
uint32_t cluster_bytes(const FatVolume& v);
uint32_t fat_get(const FatVolume& v, uint32_t cluster);
void fat_set(FatVolume& v, uint32_t cluster, uint32_t value);
uint32_t end_of_chain(const FatVolume& v);
// Whether a FAT entry is an end-of-chain mark.
bool is_end(const FatVolume& v, uint32_t value);
// The cluster a data-area sector lies in.
uint32_t sector_cluster(const FatVolume& v, uint32_t sector);
bool valid_cluster(const FatVolume& v, uint32_t cluster);
// The first free cluster from `from` on; 0 when none.
uint32_t free_cluster(const FatVolume& v, uint32_t from);
ChainInfo chain_of(const FatVolume& v, uint32_t first, uint32_t size);

// A DOS name component as the 11 bytes of an entry; false when DOS would refuse the name.
bool name83(const std::string& part, Name83& out);
bool same_name(const Name83& a, const uint8_t* entry);
std::string entry_name(const uint8_t* entry);

// The logical sectors of directory `dir` (0: the root); false when its chain is damaged.
bool dir_sectors(const FatVolume& v, uint32_t dir, std::vector<uint32_t>& out);
// Looks `name` up in `dir`: 1 found, 0 not there, -1 the directory cannot be read.
int dir_find(const FatVolume& v, uint32_t dir, const Name83& name, EntryLoc& loc, Entry& e);
bool read_entry(const FatVolume& v, const EntryLoc& loc, Entry& e);

// A change: begin (false: the medium may not be written now), write sectors and entries,
// then commit, or roll back to put every sector and the FAT as they were.
bool change_begin(Change& c);
bool change_write(Change& c, uint32_t sector, const uint8_t* buf);
bool change_entry(Change& c, const EntryLoc& loc, const Entry& e);
// Writes the FAT sectors that differ from `fat_before`, into every copy.
bool change_fat(Change& c);
void change_commit(Change& c);
void change_roll_back(Change& c);

// The time DOS stamps on a file written now (local time), into an entry.
void stamp_now(Entry& e);
