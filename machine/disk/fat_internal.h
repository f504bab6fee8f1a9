// The FAT volume's own record and the helpers its file operations (fat_volume.cpp) share with
// the mounting and directory code (fat.cpp). Not for use outside machine/disk.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/bytes.h"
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
    SectorDevice dev;    // read-only for good once a change could not be undone
    uint32_t ratio = 1;  // device sectors per logical sector
    uint32_t bps = 0, spc = 0, reserved = 0, fats = 0, root_entries = 0, fat_sectors = 0;
    uint32_t total = 0, root_start = 0, root_sectors = 0, data_start = 0, clusters = 0;
    bool fat16 = false;
    // FAT32: the root is a cluster chain from `root_cluster`; when the FAT is not mirrored
    // (the BPB's ext_flags bit 7), only copy `active_fat` is read and written; the FSInfo
    // sector (0: none) keeps the free count and the next-free hint.
    bool fat32 = false;
    uint32_t root_cluster = 0, fsinfo = 0, active_fat = 0;
    bool mirrored = true;
    uint32_t fat_used = 0;     // the sectors of each FAT copy that map the clusters
    std::vector<uint8_t> fat;  // those sectors of the first copy, as DOS reads them
    // The copies disagreed (a power cut between them): the next change writes each whole.
    bool copies_differ = false;
    uint32_t cwd = 0;  // first cluster of the current directory (0: the root)
    std::vector<FatOpen> files;
};

// What a change writes, in the order a power cut must find them: the data, the FAT copies,
// the directory entries. Each time the kind changes, what came before is synced to the disk.
enum class Phase : uint8_t { none, data, fat, entry };

// One change to the volume, begun with the image locked and the FAT read afresh. Unless
// committed, it puts back the old bytes of every sector it wrote (newest first) and the FAT in
// memory when it goes out of scope.
struct Change {
    FatVolume& vol;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> old;
    std::vector<uint8_t> fat_before;   // the FAT when the change began
    std::vector<uint8_t> fat_on_disk;  // the FAT as the change has written it so far
    Phase last = Phase::none;
    bool copies_differed = false;  // as the volume had it when the change began
    bool begun = false;
    explicit Change(FatVolume& v) : vol(v) {}
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    ~Change();
};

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
// The mark of a cluster that holds no data (0xFF7, 0xFFF7, 0x0FFFFFF7 by FAT width).
uint32_t bad_mark(const FatVolume& v);
// The first free cluster from `from` on that the device can hold data in (0 when none). The free
// ones met before it that it cannot are marked bad in the FAT in memory, so that the change's
// FAT write (after its data) keeps every later change off them.
uint32_t usable_cluster(FatVolume& v, uint32_t from);
// A cluster a file lets go of, in the FAT in memory: free, or bad when the device holds no data
// in it.
void release_cluster(FatVolume& v, uint32_t cluster);
ChainInfo chain_of(const FatVolume& v, uint32_t first, uint32_t size);
// The free clusters, counted up to `enough`.
uint32_t free_clusters(const FatVolume& v, uint32_t enough);
// The first cluster an entry names (FAT32 keeps its high half at byte 20), and setting it.
uint32_t entry_cluster(const FatVolume& v, const uint8_t* entry);
void set_entry_cluster(const FatVolume& v, Entry& e, uint32_t cluster);

// A DOS name component as the 11 bytes of an entry; false when DOS would refuse the name.
bool name83(const std::string& part, Name83& out);
bool same_name(const Name83& a, const uint8_t* entry);
std::string entry_name(const uint8_t* entry);

// The logical sectors of directory `dir` (0: the root); false when its chain is damaged.
bool dir_sectors(const FatVolume& v, uint32_t dir, std::vector<uint32_t>& out);

// An entry of a directory as a walk meets it, with the long-name entries that belong to it
// (those right before it whose checksum is its short name's), wherever their sectors lie.
struct DirItem {
    EntryLoc loc;
    const uint8_t* entry;
    std::vector<EntryLoc> long_name;
};
enum class WalkEnd { end, stopped, unreadable };
// Visits the files and directories of `dir` in order: up to the end mark (0x00), passing
// over deleted entries (0xE5; 0x05 is a name starting with 0xE5), long-name parts and volume
// labels, and "." and ".." unless `dots`. The visitor returns true to stop the walk.
WalkEnd dir_walk(const FatVolume& v, uint32_t dir, bool dots,
                 const std::function<bool(const DirItem&)>& visit);
// Looks `name` up in `dir`: 1 found, 0 not there, -1 the directory cannot be read.
int dir_find(const FatVolume& v, uint32_t dir, const Name83& name, EntryLoc& loc, Entry& e,
             std::vector<EntryLoc>* long_name = nullptr);
bool read_entry(const FatVolume& v, const EntryLoc& loc, Entry& e);

// A change: begin (false: the medium may not be written now; the FAT is then the one on the
// disk, read again), write sectors and entries, then commit. Every write is undone when the
// change ends uncommitted.
bool change_begin(Change& c);
bool change_write(Change& c, Phase phase, uint32_t sector, const uint8_t* buf);
bool change_entry(Change& c, const EntryLoc& loc, const Entry& e);
// Writes the FAT sectors that differ from the disk's, into every copy (every sector of each
// copy when the copies disagreed).
bool change_fat(Change& c);
// Syncs what was written and lets the image go; false (and all undone) when the sync fails.
bool change_commit(Change& c);

// The time DOS stamps on a file written now (local time), into an entry.
void stamp_now(Entry& e);
