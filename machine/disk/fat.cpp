// The FAT volume: the boot sector's layout, the FAT in memory, cluster chains, directories,
// the undo log of a change, and the search for the save files' directory.
#include <algorithm>
#include <ctime>
#include <deque>

#include "machine/disk/fat_internal.h"
#include "machine/dos/dos_name.h"
#include "machine/dos/hostfile.h"

bool read_sector(const FatVolume& v, uint32_t sector, uint8_t* buf) {
    return sector < v.total && device_read(v.dev, uint64_t(sector) * v.ratio, v.ratio, buf);
}

uint32_t cluster_sector(const FatVolume& v, uint32_t cluster) {
    return v.data_start + (cluster - 2) * v.spc;
}

uint32_t cluster_bytes(const FatVolume& v) {
    return v.spc * v.bps;
}

// FAT32 entries are 28 bits; the top 4 are reserved and kept as they are.
constexpr uint32_t FAT32_MASK = 0x0FFFFFFF;

uint32_t fat_get(const FatVolume& v, uint32_t cluster) {
    if (v.fat32) return le32(&v.fat[size_t(cluster) * 4]) & FAT32_MASK;
    if (v.fat16) return le16(&v.fat[size_t(cluster) * 2]);
    const size_t at = cluster + cluster / 2;
    const uint16_t pair = le16(&v.fat[at]);
    return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
}

void fat_set(FatVolume& v, uint32_t cluster, uint32_t value) {
    if (v.fat32) {
        uint8_t* p = &v.fat[size_t(cluster) * 4];
        return put_le32(p, (le32(p) & ~FAT32_MASK) | (value & FAT32_MASK));
    }
    if (v.fat16) return put_le16(&v.fat[size_t(cluster) * 2], uint16_t(value));
    const size_t at = cluster + cluster / 2;
    uint16_t pair = le16(&v.fat[at]);
    pair = (cluster & 1) ? uint16_t((pair & 0x000F) | (value << 4))
                         : uint16_t((pair & 0xF000) | (value & 0xFFF));
    put_le16(&v.fat[at], pair);
}

uint32_t end_of_chain(const FatVolume& v) {
    return v.fat32 ? FAT32_MASK : v.fat16 ? 0xFFFF : 0xFFF;
}

bool is_end(const FatVolume& v, uint32_t value) {
    return value >= (v.fat32 ? 0x0FFFFFF8u : v.fat16 ? 0xFFF8u : 0xFF8u);
}

uint32_t sector_cluster(const FatVolume& v, uint32_t sector) {
    return (sector - v.data_start) / v.spc + 2;
}

bool valid_cluster(const FatVolume& v, uint32_t cluster) {
    return cluster >= 2 && cluster < v.clusters + 2;
}

uint32_t free_cluster(const FatVolume& v, uint32_t from) {
    for (uint32_t c = std::max<uint32_t>(from, 2); c < v.clusters + 2; c++)
        if (fat_get(v, c) == 0) return c;
    return 0;
}

uint32_t bad_mark(const FatVolume& v) {
    return v.fat32 ? 0x0FFFFFF7 : v.fat16 ? 0xFFF7 : 0xFF7;
}

namespace {

bool cluster_faulty(const FatVolume& v, uint32_t cluster) {
    return device_faulty(v.dev, uint64_t(cluster_sector(v, cluster)) * v.ratio, v.spc * v.ratio);
}

}  // namespace

uint32_t usable_cluster(FatVolume& v, uint32_t from) {
    for (uint32_t c = free_cluster(v, from); c != 0; c = free_cluster(v, c + 1)) {
        if (!cluster_faulty(v, c)) return c;
        fat_set(v, c, bad_mark(v));
    }
    return 0;
}

void release_cluster(FatVolume& v, uint32_t cluster) {
    fat_set(v, cluster, cluster_faulty(v, cluster) ? bad_mark(v) : 0);
}

uint32_t free_clusters(const FatVolume& v, uint32_t enough) {
    uint32_t n = 0;
    for (uint32_t c = 2; c < v.clusters + 2 && n < enough; c++)
        if (fat_get(v, c) == 0) n++;
    return n;
}

uint32_t entry_cluster(const FatVolume& v, const uint8_t* entry) {
    return (v.fat32 ? uint32_t(le16(&entry[20])) << 16 : 0) | le16(&entry[26]);
}

void set_entry_cluster(const FatVolume& v, Entry& e, uint32_t cluster) {
    put_le16(&e[26], uint16_t(cluster));
    if (v.fat32) put_le16(&e[20], uint16_t(cluster >> 16));
}

ChainInfo chain_of(const FatVolume& v, uint32_t first, uint32_t size) {
    ChainInfo info;
    const uint64_t need = (uint64_t(size) + cluster_bytes(v) - 1) / cluster_bytes(v);
    if (first == 0) {
        info.readable = info.sound = size == 0;
        return info;
    }
    uint32_t c = first;
    bool ended = false;
    std::vector<bool> seen(v.clusters + 2, false);
    // Stops at the end mark, or at damage: a start of 1, a link to 0 (free), past the last
    // cluster, a bad-cluster mark (past the last cluster too), a cluster met again (a loop).
    while (valid_cluster(v, c) && !seen[c]) {
        seen[c] = true;
        info.clusters.push_back(c);
        const uint32_t next = fat_get(v, c);
        if (is_end(v, next)) {
            ended = true;
            break;
        }
        c = next;
    }
    info.readable = info.clusters.size() >= need;
    info.sound = ended && info.clusters.size() == need;
    if (!ended) info.clusters.resize(std::min<uint64_t>(info.clusters.size(), need));
    return info;
}

namespace {

bool forbidden(uint8_t c) {
    return c < 0x20 || std::string_view("\"*+,/:;<=>?[\\]|").find(char(c)) != std::string::npos;
}

}  // namespace

bool name83(const std::string& part, Name83& out) {
    out.fill(' ');
    if (part == "." || part == "..") {
        std::copy(part.begin(), part.end(), out.begin());
        return true;
    }
    const size_t dot = part.find('.');
    const std::string base = part.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : part.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string::npos) return false;
    // DOS cuts a longer name to 8 + 3 bytes, never in the middle of a double-byte character.
    auto put = [](const std::string& s, uint8_t* to, size_t room) {
        size_t n = 0;
        for (size_t i = 0; i < s.size() && n < room; i++) {
            const uint8_t c = uint8_t(s[i]);
            if (dos_name_lead(c) && i + 1 < s.size()) {
                if (n + 2 > room) break;
                to[n++] = c;
                to[n++] = uint8_t(s[++i]);
                continue;
            }
            if (forbidden(c) || c == ' ') return false;
            to[n++] = c;
        }
        return true;
    };
    if (!put(base, out.data(), 8) || !put(ext, out.data() + 8, 3)) return false;
    dos_name_fold(out.data(), 8);
    dos_name_fold(out.data() + 8, 3);
    if (out[0] == ENTRY_DELETED) out[0] = 0x05;  // how DOS stores a name starting with 0xE5
    return true;
}

bool same_name(const Name83& a, const uint8_t* entry) {
    Name83 b;
    std::copy(entry, entry + 11, b.begin());
    dos_name_fold(b.data(), 8);
    dos_name_fold(b.data() + 8, 3);
    return a == b;
}

std::string entry_name(const uint8_t* e) {
    std::string base(reinterpret_cast<const char*>(e), 8),
        ext(reinterpret_cast<const char*>(e) + 8, 3);
    if (!base.empty() && uint8_t(base[0]) == 0x05) base[0] = char(ENTRY_DELETED);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    return ext.empty() ? base : base + "." + ext;
}

bool dir_sectors(const FatVolume& v, uint32_t dir, std::vector<uint32_t>& out) {
    out.clear();
    if (dir == 0 && !v.fat32) {
        for (uint32_t s = 0; s < v.root_sectors; s++) out.push_back(v.root_start + s);
        return true;
    }
    // A directory's size is its chain (FAT32's root too): walk to the end mark, refusing any
    // damage on the way.
    uint32_t c = dir == 0 ? v.root_cluster : dir;
    std::vector<bool> seen(v.clusters + 2, false);
    while (true) {
        if (!valid_cluster(v, c) || seen[c]) return false;
        seen[c] = true;
        for (uint32_t s = 0; s < v.spc; s++) out.push_back(cluster_sector(v, c) + s);
        const uint32_t next = fat_get(v, c);
        if (is_end(v, next)) return true;
        c = next;
    }
}

bool read_entry(const FatVolume& v, const EntryLoc& loc, Entry& e) {
    std::vector<uint8_t> buf(v.bps);
    if (!read_sector(v, loc.sector, buf.data())) return false;
    std::copy_n(buf.begin() + loc.index * 32, 32, e.begin());
    return true;
}

namespace {

// The checksum of a short name that each of its long-name entries carries at byte 13.
uint8_t short_name_sum(const uint8_t* entry) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; i++) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + entry[i]);
    return sum;
}

}  // namespace

WalkEnd dir_walk(const FatVolume& v, uint32_t dir, bool dots,
                 const std::function<bool(const DirItem&)>& visit) {
    std::vector<uint32_t> sectors;
    if (!dir_sectors(v, dir, sectors)) return WalkEnd::unreadable;
    std::vector<uint8_t> buf(v.bps);
    // The long-name entries met since the last other entry, with their checksums.
    std::vector<std::pair<EntryLoc, uint8_t>> run;
    DirItem item;
    for (uint32_t s : sectors) {
        if (!read_sector(v, s, buf.data())) return WalkEnd::unreadable;
        for (uint32_t i = 0; i < v.bps / 32; i++) {
            const uint8_t* p = &buf[i * 32];
            if (p[0] == ENTRY_END) return WalkEnd::end;
            if (p[0] != ENTRY_DELETED && p[11] == ATTR_LONG_NAME) {
                run.emplace_back(EntryLoc{s, i}, p[13]);
                continue;
            }
            const bool skip = p[0] == ENTRY_DELETED || (p[11] & ATTR_LABEL) ||
                              (!dots && p[0] == '.' && (p[1] == ' ' || p[1] == '.'));
            if (!skip) {
                const uint8_t sum = short_name_sum(p);
                item.loc = {s, i};
                item.entry = p;
                item.long_name.clear();
                for (const auto& [loc, lsum] : run)
                    if (lsum == sum) item.long_name.push_back(loc);
                if (visit(item)) return WalkEnd::stopped;
            }
            run.clear();
        }
    }
    return WalkEnd::end;
}

int dir_find(const FatVolume& v, uint32_t dir, const Name83& name, EntryLoc& loc, Entry& e,
             std::vector<EntryLoc>* long_name) {
    const WalkEnd end = dir_walk(v, dir, true, [&](const DirItem& it) {
        if (!same_name(name, it.entry)) return false;
        loc = it.loc;
        std::copy_n(it.entry, 32, e.begin());
        if (long_name) *long_name = it.long_name;
        return true;
    });
    return end == WalkEnd::stopped ? 1 : end == WalkEnd::end ? 0 : -1;
}

// ---- changes

namespace {

// Puts back every sector the change wrote, newest first, and the FAT in memory. A volume
// whose undo fails is left read-only: what it holds is no longer known.
void roll_back(Change& c) {
    FatVolume& v = c.vol;
    bool undone = true;
    // Undone kind by kind, each synced before the one written before it is put back: an entry
    // back on the old chain before that chain's clusters are marked as they were.
    for (auto it = c.old.rbegin(); it != c.old.rend(); ++it) {
        if (it != c.old.rbegin() && it->phase != std::prev(it)->phase)
            undone = device_sync(v.dev) && undone;
        undone = device_write(v.dev, uint64_t(it->sector) * v.ratio, v.ratio, it->bytes.data()) &&
                 undone;
    }
    if (!c.old.empty()) undone = device_sync(v.dev) && undone;
    if (!undone) {
        v.dev.read_only = true;
        if (v.stopped == FatStop::none) v.stopped = FatStop::undo_failed;
    }
    c.old.clear();
    v.fat = c.fat_before;
    v.copies_differ = c.copies_differed;
}

// The FAT sectors in use of copy `copy` as the disk holds them now.
bool read_fat(const FatVolume& v, uint32_t copy, std::vector<uint8_t>& out) {
    out.resize(size_t(v.fat_used) * v.bps);
    // One read of the run: it is taken at every change, twice or more.
    const uint32_t first = v.reserved + copy * v.fat_sectors;
    return uint64_t(first) + v.fat_used <= v.total &&
           device_read(v.dev, uint64_t(first) * v.ratio, v.fat_used * v.ratio, out.data());
}

// The copy DOS reads: the first, or FAT32's active one when the copies are not mirrored.
uint32_t first_copy(const FatVolume& v) {
    return v.mirrored ? 0 : v.active_fat;
}

// Whether any other mirrored copy differs from `first` (or cannot be read).
bool later_copies_differ(const FatVolume& v, const std::vector<uint8_t>& first) {
    if (!v.mirrored) return false;
    std::vector<uint8_t> copy;
    for (uint32_t k = 1; k < v.fats; k++)
        if (!read_fat(v, k, copy) || copy != first) return true;
    return false;
}

// FSInfo's three signatures (its lead, its middle, its trail).
constexpr uint32_t FSINFO_LEAD = 0x41615252, FSINFO_MIDDLE = 0x61417272, FSINFO_TRAIL = 0xAA550000;
constexpr uint32_t FSINFO_UNKNOWN = 0xFFFFFFFF;

bool fsinfo_signed(const uint8_t* p) {
    return le32(p) == FSINFO_LEAD && le32(p + 484) == FSINFO_MIDDLE &&
           le32(p + 508) == FSINFO_TRAIL;
}

// FAT32's FSInfo sector made to say what the FAT in memory says: its free clusters and the
// first of them as the next-free hint (unknown when there is none).
bool fsinfo_write(Change& c, Phase phase) {
    FatVolume& v = c.vol;
    if (v.fsinfo == 0) return true;
    std::vector<uint8_t> buf(v.bps);
    if (!read_sector(v, v.fsinfo, buf.data()) || !fsinfo_signed(buf.data())) return false;
    const uint32_t free = free_clusters(v, v.clusters), next = free_cluster(v, 2);
    const uint32_t hint = next ? next : FSINFO_UNKNOWN;
    if (le32(&buf[488]) == free && le32(&buf[492]) == hint) return true;
    put_le32(&buf[488], free);
    put_le32(&buf[492], hint);
    return change_write(c, phase, v.fsinfo, buf.data());
}

}  // namespace

Change::~Change() {
    if (!begun) return;
    roll_back(*this);
    device_end_write(vol.dev);
}

bool fat_reload(FatVolume& v) {
    std::vector<uint8_t> now;
    if (!read_fat(v, 0, now)) return false;
    v.fat = std::move(now);
    v.copies_differ = later_copies_differ(v, v.fat);
    for (FatOpen& f : v.files) f.claims_checked = false;
    return true;
}

bool change_begin(Change& c) {
    FatVolume& v = c.vol;
    if (!device_begin_write(v.dev)) return false;
    // Another program may have written the volume without the image file showing it (an
    // emulator keeping it open): the FAT is taken from the disk, never from memory.
    std::vector<uint8_t> now;
    if (!read_fat(v, first_copy(v), now)) {
        device_end_write(v.dev);
        return false;
    }
    if (now != v.fat) {
        v.fat = std::move(now);
        v.copies_differ = v.copies_differ || later_copies_differ(v, v.fat);
        for (FatOpen& f : v.files) f.claims_checked = false;
    }
    c.fat_before = c.fat_on_disk = v.fat;
    c.copies_differed = v.copies_differ;
    c.begun = true;
    return true;
}

namespace {

// Whether a write of kind `next` after one of kind `last` relies on it being on the disk: all
// but the data and the FAT of clusters nothing reaches yet, which may land in any order.
bool relies_on(Phase last, Phase next) {
    const auto unreached = [](Phase p) { return p == Phase::data || p == Phase::fat; };
    return last != Phase::none && last != next && !(unreached(last) && unreached(next));
}

}  // namespace

namespace {

// Another program wrote the volume while this change was being written (it took no lock, as
// an emulator may not): the change stops where it is, undoing nothing over the other's
// writes, and the volume takes no more changes.
bool others_wrote(Change& c) {
    FatVolume& v = c.vol;
    v.dev.read_only = true;
    v.stopped = FatStop::other_writer;
    c.old.clear();
    return false;
}

// Whether the FAT on the disk is still the one the change planned on and has written so far.
bool fat_as_planned(const Change& c) {
    std::vector<uint8_t> now;
    return read_fat(c.vol, first_copy(c.vol), now) && now == c.fat_on_disk;
}

// Whether every sector the change wrote still holds what it wrote.
bool writes_as_left(const Change& c) {
    std::vector<uint8_t> now(c.vol.bps);
    for (const auto& [sector, bytes] : c.wrote)
        if (!read_sector(c.vol, sector, now.data()) || now != bytes) return false;
    return true;
}

}  // namespace

FatStop fat_stopped(const FatVolume& v) {
    return v.stopped;
}

bool change_barrier(Change& c) {
    if (!c.unsynced) return true;
    if (!device_sync(c.vol.dev)) return false;
    c.unsynced = false;
    return true;
}

bool change_write(Change& c, Phase phase, uint32_t sector, const uint8_t* buf) {
    FatVolume& v = c.vol;
    if (!c.begun) return false;
    // What the earlier kind wrote reaches the disk before this kind may rely on it.
    if (relies_on(c.last, phase) && !change_barrier(c)) return false;
    c.last = phase;
    std::vector<uint8_t> old(v.bps);
    if (!read_sector(v, sector, old.data())) return false;
    c.old.push_back({sector, phase, std::move(old)});
    c.unsynced = true;
    if (!device_write(v.dev, uint64_t(sector) * v.ratio, v.ratio, buf)) return false;
    c.wrote[sector].assign(buf, buf + v.bps);
    return true;
}

bool change_entry(Change& c, const EntryLoc& loc, const Entry& e) {
    std::vector<uint8_t> buf(c.vol.bps);
    if (!read_sector(c.vol, loc.sector, buf.data())) return false;
    std::copy(e.begin(), e.end(), buf.begin() + loc.index * 32);
    return change_write(c, Phase::entry, loc.sector, buf.data());
}

bool change_fat(Change& c, Phase phase) {
    FatVolume& v = c.vol;
    // The FAT this change planned on, read back just before it is written over.
    if (!c.begun) return false;
    if (!fat_as_planned(c)) return others_wrote(c);
    const bool whole = v.copies_differ;
    for (uint32_t s = 0; s < v.fat_used; s++) {
        const size_t at = size_t(s) * v.bps;
        const auto from = v.fat.begin() + long(at);
        if (!whole && std::equal(from, from + v.bps, c.fat_on_disk.begin() + long(at))) continue;
        for (uint32_t k = 0; k < v.fats; k++)
            if ((v.mirrored || k == v.active_fat) &&
                !change_write(c, phase, v.reserved + k * v.fat_sectors + s, &*from))
                return false;
    }
    c.fat_on_disk = v.fat;
    v.copies_differ = false;
    return fsinfo_write(c, phase);
}

bool change_commit(Change& c) {
    FatVolume& v = c.vol;
    if (!c.begun) return false;
    if (c.last != Phase::release && !change_barrier(c)) return false;
    // What the change relied on and wrote, read back once it is on the disk: another program's
    // writes meanwhile are said and stop the volume rather than being taken for its own.
    if (!fat_as_planned(c) || !writes_as_left(c)) return others_wrote(c);
    c.old.clear();
    c.begun = false;
    device_end_write(v.dev);
    return true;
}

void stamp_now(Entry& e) {
    std::tm tm{};
    host_local_time(int64_t(std::time(nullptr)), tm);
    const int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
    put_le16(&e[22], uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2));
    put_le16(&e[24], uint16_t((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday));
}

// ---- mounting

namespace {

bool power_of_two(uint32_t n) {
    return n && (n & (n - 1)) == 0;
}

// A 2HD floppy written without a BPB: its layout is the usual one.
void two_hd_layout(FatVolume& v) {
    v.bps = 1024;
    v.spc = 1;
    v.reserved = 1;
    v.fats = 2;
    v.root_entries = 192;
    v.total = 1232;
    v.fat_sectors = 2;
    v.fat32 = false;
    v.root_cluster = v.fsinfo = 0;
}

constexpr uint64_t FAT_BYTES_MAX = 16u << 20;

// 77 cylinders of 2HD, and the raw files that carry 80 (160 tracks).
constexpr uint64_t TWO_HD_BYTES = 1232 * 1024, TWO_HD_160_TRACKS_BYTES = 1280 * 1024;

std::string layout_fault(const FatVolume& v, uint64_t device_bytes) {
    if (v.bps == 0) return "0 bytes per sector";
    if (!power_of_two(v.bps) || v.bps < 128 || v.bps > 4096)
        return std::to_string(v.bps) + " bytes per sector";
    if (v.spc == 0) return "0 sectors per cluster";
    if (!power_of_two(v.spc)) return std::to_string(v.spc) + " sectors per cluster";
    if (v.fats == 0 || v.fats > 4) return std::to_string(v.fats) + " FATs";
    if (v.reserved == 0) return "0 reserved sectors";
    if (v.fat_sectors == 0) return "0 sectors per FAT";
    if (v.root_entries == 0 && !v.fat32) return "no room for a root directory";
    if (v.bps < v.dev.sector_size || v.bps % v.dev.sector_size)
        return std::to_string(v.bps) + "-byte sectors on a disk of " +
               std::to_string(v.dev.sector_size) + "-byte sectors";
    if (uint64_t(v.total) * v.bps > device_bytes) return "total sectors beyond the image";
    return {};
}

}  // namespace

std::shared_ptr<FatVolume> fat_mount(const SectorDevice& dev, std::string& error) {
    auto vol = std::make_shared<FatVolume>();
    FatVolume& v = *vol;
    v.dev = dev;
    const uint64_t device_bytes = dev.sectors * dev.sector_size;
    if (dev.sector_size == 0 || device_bytes < 512) return error = "the volume is empty", nullptr;
    std::vector<uint8_t> boot(std::max<uint32_t>(dev.sector_size, 512));
    const uint32_t boot_count = uint32_t(boot.size() / dev.sector_size);
    if (!device_read(dev, 0, boot_count, boot.data()))
        return error = "the boot sector cannot be read", nullptr;
    // Only these bytes are trusted: older PC-98 boot sectors keep other things around them.
    v.bps = le16(&boot[0x0B]);
    v.spc = boot[0x0D];
    v.reserved = le16(&boot[0x0E]);
    v.fats = boot[0x10];
    v.root_entries = le16(&boot[0x11]);
    v.total = le16(&boot[0x13]);
    if (v.total == 0) v.total = le32(&boot[0x20]);
    v.fat_sectors = le16(&boot[0x16]);
    // FAT32's BPB: no 16-bit FAT size, total or fixed root; the FAT32 fields follow at 0x24.
    v.fat32 = v.fat_sectors == 0 && v.root_entries == 0 && le16(&boot[0x13]) == 0 &&
              le32(&boot[0x24]) != 0;
    uint16_t ext_flags = 0, version = 0;
    if (v.fat32) {
        v.fat_sectors = le32(&boot[0x24]);
        ext_flags = le16(&boot[0x28]);
        version = le16(&boot[0x2A]);
        v.root_cluster = le32(&boot[0x2C]);
        v.fsinfo = le16(&boot[0x30]);
    }
    std::string fault = layout_fault(v, device_bytes);
    if (!fault.empty() &&
        (device_bytes == TWO_HD_BYTES || device_bytes == TWO_HD_160_TRACKS_BYTES) &&
        dev.sector_size <= 1024) {
        // No BPB: a 2HD disk whose FAT starts with the 2HD media byte takes the usual layout.
        std::vector<uint8_t> fat0(1024);
        const uint32_t per = 1024 / dev.sector_size;
        if (device_read(dev, per, per, fat0.data()) && fat0[0] == 0xFE && fat0[1] == 0xFF &&
            fat0[2] == 0xFF) {
            two_hd_layout(v);
            fault = layout_fault(v, device_bytes);
        }
    }
    if (!fault.empty()) return error = "FAT volume: " + fault, nullptr;
    v.ratio = v.bps / dev.sector_size;
    if (uint64_t(v.fats) * v.fat_sectors + v.reserved >= v.total)
        return error = "FAT volume: its FATs fill it", nullptr;
    v.root_start = v.reserved + v.fats * v.fat_sectors;
    v.root_sectors = (v.root_entries * 32 + v.bps - 1) / v.bps;
    v.data_start = v.root_start + v.root_sectors;
    if (v.data_start >= v.total) return error = "FAT volume: no room for data", nullptr;
    v.clusters = (v.total - v.data_start) / v.spc;
    if (v.clusters == 0) return error = "FAT volume: no clusters", nullptr;
    if (v.fat32) {
        if (version != 0)
            return error = "FAT volume: FAT32 version " + std::to_string(version), nullptr;
        if (!valid_cluster(v, v.root_cluster))
            return error = "FAT volume: the root directory's cluster is past the volume", nullptr;
        v.mirrored = (ext_flags & 0x80) == 0;
        v.active_fat = ext_flags & 0x0F;
        if (!v.mirrored && v.active_fat >= v.fats)
            return error = "FAT volume: its active FAT is past its FAT copies", nullptr;
    } else if (v.clusters >= 65525) {
        return error = "FAT volume: more clusters than a FAT16 can count", nullptr;
    }
    v.fat16 = !v.fat32 && v.clusters >= 4085;
    const uint64_t fat_bytes = uint64_t(v.fat_sectors) * v.bps;
    const uint64_t fat_need = v.fat32   ? (uint64_t(v.clusters) + 2) * 4
                              : v.fat16 ? (uint64_t(v.clusters) + 2) * 2
                                        : ((uint64_t(v.clusters) + 2) * 3 + 1) / 2;
    if (fat_bytes < fat_need) return error = "FAT volume: the FAT is too small", nullptr;
    // The FAT is held in memory: a FAT32 of 4M clusters (16 GB in 4 KB clusters) is past any
    // PC-98 disk, and a header claiming more must not take the host's memory.
    if (fat_need > FAT_BYTES_MAX)
        return error = "FAT volume: a FAT of " + std::to_string(fat_need >> 20) +
                       " MB is more than is read here",
               nullptr;
    // Only the sectors that map clusters are held (a FAT may be larger than its volume needs).
    // Copies that disagree (a power cut between them) are read as DOS reads them, by the first;
    // the next change writes every copy whole.
    v.fat_used = uint32_t((fat_need + v.bps - 1) / v.bps);
    if (!read_fat(v, first_copy(v), v.fat))
        return error = "FAT volume: the FAT cannot be read", nullptr;
    v.copies_differ = later_copies_differ(v, v.fat);
    std::vector<uint32_t> root;
    std::vector<uint8_t> buf(v.bps);
    // An FSInfo sector without its signatures is none: it is left as it is.
    if (v.fsinfo != 0 && !(v.fsinfo < v.reserved && read_sector(v, v.fsinfo, buf.data()) &&
                           fsinfo_signed(buf.data())))
        v.fsinfo = 0;
    if (!dir_sectors(v, 0, root))
        return error = "FAT volume: the root directory's chain is damaged", nullptr;
    for (uint32_t s : root)
        if (!read_sector(v, s, buf.data()))
            return error = "FAT volume: the root directory cannot be read", nullptr;
    return vol;
}

bool fat_change_dir(FatVolume& v, const std::string& path, std::string& error) {
    uint32_t dir = 0;
    std::string part;
    std::vector<uint32_t> sectors;
    auto step = [&]() {
        if (part.empty() || part == ".") return true;
        Name83 n;
        EntryLoc loc;
        Entry e;
        if (!name83(part, n) || dir_find(v, dir, n, loc, e) != 1 || !(e[11] & ATTR_DIR)) {
            error = "no directory " + path + " in the image";
            return false;
        }
        const uint32_t next = entry_cluster(v, e.data());
        // Only ".." stands for the root with cluster 0; another directory doing so is damage.
        if (next == 0 ? part != ".." : !valid_cluster(v, next)) {
            error = "directory " + path + " in the image is damaged";
            return false;
        }
        dir = next;
        part.clear();
        return true;
    };
    for (const std::string& p : dos_name_split(path)) {
        part = p;
        if (!step()) return false;
    }
    std::vector<uint8_t> buf(v.bps);
    bool readable = dir_sectors(v, dir, sectors);
    for (size_t i = 0; readable && i < sectors.size(); i++)
        readable = read_sector(v, sectors[i], buf.data());
    if (!readable) {
        error = "directory " + path + " in the image is damaged";
        return false;
    }
    v.cwd = dir;
    return true;
}

bool fat_cwd_holds(FatVolume& v, const std::function<bool(const std::string&)>& wanted) {
    bool holds = false;
    dir_walk(v, v.cwd, false, [&](const DirItem& it) {
        holds = !(it.entry[11] & ATTR_DIR) && wanted(entry_name(it.entry));
        return holds;
    });
    return holds;
}

std::vector<std::string> fat_find_dirs_holding(
    FatVolume& v, const std::function<bool(const std::string&)>& wanted) {
    // Deep or wide enough for any game installation, small enough to end quickly on a
    // damaged or hostile volume.
    constexpr size_t DEPTH_MAX = 16, ENTRIES_MAX = 200000, DIRS_MAX = 4096;
    std::vector<std::string> found;
    std::vector<uint32_t> seen{0};
    struct Todo {
        uint32_t dir;
        std::string path;
        size_t depth;
    };
    std::deque<Todo> todo{{0, "", 0}};
    size_t entries = 0;
    while (!todo.empty() && entries < ENTRIES_MAX) {
        Todo t = todo.front();
        todo.pop_front();
        bool saves = false;
        // A damaged directory holds no saves.
        dir_walk(v, t.dir, false, [&](const DirItem& it) {
            const uint8_t* p = it.entry;
            if (++entries >= ENTRIES_MAX) return true;
            if (p[11] & ATTR_DIR) {
                const uint32_t c = entry_cluster(v, p);
                if (valid_cluster(v, c) && t.depth + 1 <= DEPTH_MAX && seen.size() < DIRS_MAX &&
                    std::find(seen.begin(), seen.end(), c) == seen.end()) {
                    seen.push_back(c);
                    todo.push_back({c, t.path + "\\" + entry_name(p), t.depth + 1});
                }
                return false;
            }
            saves = saves || wanted(entry_name(p));
            return false;
        });
        if (saves) found.push_back(t.path.empty() ? "\\" : t.path);
    }
    return found;
}
