// The FAT volume as the DOS file functions see it (VolumeOps). A node's `where` is the
// directory's first cluster and the entry's 11-byte name, so a file is found again by name.
#include <algorithm>
#include <cstring>

#include "machine/disk/fat_internal.h"
#include "machine/dos/dos.h"
#include "machine/dos/dos_name.h"

namespace {

FatVolume& vol_of(void* self) {
    return *static_cast<FatVolume*>(self);
}

std::string where_of(uint32_t dir, const Name83& name) {
    std::string w(4, '\0');
    put_le32(reinterpret_cast<uint8_t*>(w.data()), dir);
    w.append(name.begin(), name.end());
    return w;
}

bool parse_where(const std::string& w, uint32_t& dir, Name83& name) {
    if (w.size() != 15) return false;
    dir = le32(reinterpret_cast<const uint8_t*>(w.data()));
    std::copy(w.begin() + 4, w.end(), name.begin());
    return true;
}

// The entry a node names now: 1 found, 0 not there, -1 unreadable.
int find_node(const FatVolume& v, const VolNode& node, uint32_t& dir, Name83& name, EntryLoc& loc,
              Entry& e, std::vector<EntryLoc>* long_name = nullptr) {
    if (!parse_where(node.where, dir, name)) return 0;
    return dir_find(v, dir, name, loc, e, long_name);
}

// The entry a change to a node works on, as find_node found it.
struct Target {
    uint32_t dir = 0;
    Name83 name;
    EntryLoc loc;
    Entry e;
    std::vector<EntryLoc> long_name;  // its long-name entries
    int found = 0;
};

// The start of every change to a node: false when the volume may not be written now (the
// caller says access denied), else the change begun and the node's entry looked up.
bool change_on(Change& ch, const VolNode& node, Target& t) {
    if (ch.vol.dev.read_only || !change_begin(ch)) return false;
    t.found = find_node(ch.vol, node, t.dir, t.name, t.loc, t.e, &t.long_name);
    return true;
}

void fat_resolve(void* self, const std::string& dos_name, VolNode& out) {
    FatVolume& v = vol_of(self);
    out = VolNode{};
    std::string rest = dos_name;
    if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
    uint32_t dir = v.cwd;
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) dir = 0;
    const std::vector<std::string> parts = dos_name_split(rest);
    if (!parts.empty()) out.name = parts.back();
    const bool trailing = !rest.empty() && dos_name_separator_at(rest, rest.size() - 1);
    for (size_t i = 0; i < parts.size(); i++) {
        const bool last = i + 1 == parts.size() && !trailing;
        Name83 n;
        EntryLoc loc;
        Entry e;
        if (!name83(parts[i], n)) {
            out.missing = last ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_PATH_NOT_FOUND;
            return;
        }
        if (dir == 0 && (parts[i] == "." || parts[i] == "..")) {
            if (parts[i] == "..") {
                out.missing = DOS_ERR_PATH_NOT_FOUND;
                return;
            }
            continue;
        }
        const int found = dir_find(v, dir, n, loc, e);
        if (found < 0) {
            out.missing = DOS_ERR_PATH_NOT_FOUND;
            return;
        }
        if (last) {
            out.where = where_of(dir, n);
            if (found == 0) {
                out.missing = DOS_ERR_FILE_NOT_FOUND;
                return;
            }
            out.type = (e[11] & ATTR_DIR) ? VOL_DIR : VOL_FILE;
            out.read_only = e[11] & ATTR_RO;
            return;
        }
        const uint32_t next = entry_cluster(v, e.data());
        const bool dotdot = parts[i] == "..";
        if (found == 0 || !(e[11] & ATTR_DIR) || (next == 0 && !dotdot) ||
            (next != 0 && !valid_cluster(v, next))) {
            out.missing = DOS_ERR_PATH_NOT_FOUND;
            return;
        }
        dir = next;
    }
    out.type = VOL_DIR;
    out.where = where_of(dir, Name83{});
}

uint32_t new_handle(FatVolume& v) {
    for (size_t i = 0; i < v.files.size(); i++)
        if (!v.files[i].used) return uint32_t(i + 1);
    v.files.emplace_back();
    return uint32_t(v.files.size());
}

FatOpen* open_of(FatVolume& v, VolFileId id) {
    if (id == 0 || id > v.files.size() || !v.files[id - 1].used) return nullptr;
    return &v.files[id - 1];
}

uint32_t size_of(const Entry& e) {
    return le32(&e[28]);
}

// After a change to the entry at `loc`: every handle on it sees the new entry.
void refresh(FatVolume& v, const EntryLoc& loc, const Entry& e) {
    for (FatOpen& f : v.files) {
        if (!f.used || !(f.loc == loc)) continue;
        f.entry = e;
        f.chain = chain_of(v, entry_cluster(v, e.data()), size_of(e));
    }
}

uint16_t open_at(FatVolume& v, const EntryLoc& loc, const Entry& e, int mode, VolFileId& id) {
    id = new_handle(v);
    FatOpen& f = v.files[id - 1];
    f = FatOpen{};
    f.used = true;
    f.loc = loc;
    f.entry = e;
    f.mode = mode;
    f.chain = chain_of(v, entry_cluster(v, e.data()), size_of(e));
    return 0;
}

uint16_t fat_open(void* self, const VolNode& node, int mode, VolFileId& id) {
    FatVolume& v = vol_of(self);
    uint32_t dir = 0;
    Name83 n;
    EntryLoc loc;
    Entry e;
    const int found = find_node(v, node, dir, n, loc, e);
    if (found < 0) return DOS_ERR_ACCESS_DENIED;
    if (found == 0) return DOS_ERR_FILE_NOT_FOUND;
    if (e[11] & ATTR_DIR) return DOS_ERR_ACCESS_DENIED;
    if (mode != 0 && (v.dev.read_only || (e[11] & ATTR_RO))) return DOS_ERR_ACCESS_DENIED;
    return open_at(v, loc, e, mode, id);
}

// Whether any other file or directory of the volume claims one of `chain`'s clusters. Walks
// every directory once (bounded as the save search is); a damaged directory is passed over.
bool shared_clusters(const FatVolume& v, const EntryLoc& self, const std::vector<uint32_t>& chain) {
    if (chain.empty()) return false;
    std::vector<bool> mine(v.clusters + 2, false);
    for (uint32_t c : chain) mine[c] = true;
    std::vector<uint32_t> todo{0}, seen{0}, sectors;
    constexpr size_t DIRS_MAX = 4096;
    bool shared = false;
    while (!todo.empty() && !shared) {
        const uint32_t dir = todo.back();
        todo.pop_back();
        if (!dir_sectors(v, dir, sectors)) continue;
        for (size_t i = 0; dir != 0 && i < sectors.size(); i += v.spc)
            if (mine[sector_cluster(v, sectors[i])]) return true;
        dir_walk(v, dir, false, [&](const DirItem& it) {
            const uint8_t* p = it.entry;
            if (it.loc == self) return false;
            const uint32_t first = entry_cluster(v, p);
            if (p[11] & ATTR_DIR) {
                if (valid_cluster(v, first) && seen.size() < DIRS_MAX &&
                    std::find(seen.begin(), seen.end(), first) == seen.end()) {
                    seen.push_back(first);
                    todo.push_back(first);
                }
                return false;
            }
            for (uint32_t c : chain_of(v, first, le32(&p[28])).clusters) shared = shared || mine[c];
            return shared;
        });
    }
    return shared;
}

// A file may be written only when its chain is whole and its own.
bool writable_chain(FatVolume& v, FatOpen& f) {
    if (!f.chain.sound) return false;
    if (!f.claims_checked) {
        if (shared_clusters(v, f.loc, f.chain.clusters)) return false;
        f.claims_checked = true;
    }
    return true;
}

// With a change begun: whether the file a handle works on is still the one it read, its entry
// and its chain on the disk as they were. Another program that rewrote it in the meantime
// leaves the handle nothing it may write from.
bool handle_current(FatVolume& v, FatOpen& f) {
    Entry now;
    if (!read_entry(v, f.loc, now) || now != f.entry) return false;
    const ChainInfo chain = chain_of(v, entry_cluster(v, now.data()), size_of(now));
    return chain.clusters == f.chain.clusters && chain.sound == f.chain.sound;
}

// A file's bytes after a write: `buf` over [at, at + n), its old bytes below the smaller of
// its old size and `size`, zeros elsewhere up to `size`.
struct NewBytes {
    uint64_t size = 0, at = 0;
    const uint8_t* buf = nullptr;
    size_t n = 0;
};

// The new bytes of the sector at file position `pos` (a multiple of the sector size).
bool fill_sector(const FatVolume& v, const FatOpen& f, const NewBytes& nb, uint64_t pos,
                 uint8_t* sec) {
    std::fill(sec, sec + v.bps, 0);
    const uint64_t end = pos + v.bps;
    const uint64_t keep = std::min<uint64_t>({size_of(f.entry), nb.size, end});
    const bool covered = nb.at <= pos && nb.at + nb.n >= std::min<uint64_t>(end, nb.size);
    if (pos < keep && !covered) {
        const uint32_t cb = cluster_bytes(v);
        const size_t k = size_t(pos / cb);
        if (k >= f.chain.clusters.size()) return false;
        if (!read_sector(v, cluster_sector(v, f.chain.clusters[k]) + uint32_t(pos % cb) / v.bps,
                         sec))
            return false;
        std::fill(sec + (keep - pos), sec + v.bps, 0);
    }
    const uint64_t lo = std::max(pos, nb.at), hi = std::min<uint64_t>(end, nb.at + nb.n);
    if (lo < hi) std::memcpy(sec + (lo - pos), nb.buf + (lo - nb.at), size_t(hi - lo));
    return true;
}

// The entry of a file whose bytes now lie in `chain`, as DOS leaves it after a write.
Entry written_entry(const FatVolume& v, const FatOpen& f, const std::vector<uint32_t>& chain,
                    uint64_t size) {
    Entry e = f.entry;
    set_entry_cluster(v, e, chain.empty() ? 0 : chain[0]);
    put_le32(&e[28], uint32_t(size));
    e[11] |= ATTR_ARCHIVE;
    stamp_now(e);
    return e;
}

// Links `chain` (first to last) in the FAT in memory, from its `from`-th cluster on.
void link_chain(FatVolume& v, const std::vector<uint32_t>& chain, size_t from) {
    for (size_t i = std::max<size_t>(from, 1); i < chain.size(); i++)
        fat_set(v, chain[i - 1], chain[i]);
    if (chain.size() > from) fat_set(v, chain.back(), end_of_chain(v));
}

// The file's new bytes in free clusters, both FAT copies, the entry switched to the new chain
// in one sector write, then the old chain freed: a stop anywhere leaves the old file or the
// new one, and at worst lost clusters.
bool copy_on_write(Change& ch, FatOpen& f, const NewBytes& nb, const std::vector<uint32_t>& fresh,
                   const Entry& e) {
    FatVolume& v = ch.vol;
    std::vector<uint8_t> sec(v.bps);
    const uint32_t cb = cluster_bytes(v);
    for (uint64_t pos = 0; pos < nb.size; pos += v.bps) {
        const uint32_t sector = cluster_sector(v, fresh[pos / cb]) + uint32_t(pos % cb) / v.bps;
        if (!fill_sector(v, f, nb, pos, sec.data()) ||
            !change_write(ch, Phase::data, sector, sec.data()))
            return false;
    }
    link_chain(v, fresh, 0);
    if (!change_fat(ch) || !change_entry(ch, f.loc, e)) return false;
    for (uint32_t c : f.chain.clusters) release_cluster(v, c);
    return change_fat(ch);
}

// Where the volume has no room for a copy: the file's own clusters are written over. Growing,
// the data, the FAT, then the entry; cutting, the entry first, then the freed clusters, so
// that a stop half-way loses clusters rather than leaving a file reaching free ones.
bool in_place(Change& ch, FatOpen& f, const NewBytes& nb, const std::vector<uint32_t>& chain,
              const Entry& e) {
    FatVolume& v = ch.vol;
    const uint32_t cb = cluster_bytes(v);
    const size_t had = f.chain.clusters.size();
    if (nb.size < size_of(f.entry)) {
        if (!change_entry(ch, f.loc, e)) return false;
        for (size_t i = chain.size(); i < had; i++) release_cluster(v, f.chain.clusters[i]);
        if (!chain.empty()) fat_set(v, chain.back(), end_of_chain(v));
        return change_fat(ch);
    }
    std::vector<uint8_t> sec(v.bps);
    const uint64_t from = std::min<uint64_t>(nb.at, size_of(f.entry));
    for (uint64_t pos = from - from % v.bps; pos < nb.at + nb.n; pos += v.bps) {
        const uint32_t sector = cluster_sector(v, chain[pos / cb]) + uint32_t(pos % cb) / v.bps;
        if (!fill_sector(v, f, nb, pos, sec.data()) ||
            !change_write(ch, Phase::data, sector, sec.data()))
            return false;
    }
    link_chain(v, chain, had);
    return change_fat(ch) && change_entry(ch, f.loc, e);
}

// Gives the file the bytes `nb` describes, as one change.
VolStored store(FatVolume& v, FatOpen& f, const NewBytes& nb) {
    if (v.dev.read_only || f.mode == 0) return VolStored::failed;
    if (nb.size > 0xFFFFFFFFull) return VolStored::disk_full;
    Change ch(v);
    if (!change_begin(ch) || !handle_current(v, f) || !writable_chain(v, f))
        return VolStored::failed;
    const uint32_t cb = cluster_bytes(v);
    const size_t need = size_t((nb.size + cb - 1) / cb), had = f.chain.clusters.size();
    const size_t free = free_clusters(v, uint32_t(need));
    const bool copy = free >= need;
    if (!copy && free + had < need) return VolStored::disk_full;
    std::vector<uint32_t> chain;
    if (!copy) chain = f.chain.clusters;
    chain.resize(std::min(chain.size(), need));
    // Free clusters the device holds no data in are passed over and marked bad (the count above
    // took them as free); with too few left, the change is refused and undone.
    for (uint32_t c = 2; chain.size() < need; c++) {
        if ((c = usable_cluster(v, c)) == 0) return VolStored::failed;
        chain.push_back(c);
    }
    const Entry e = written_entry(v, f, chain, nb.size);
    const bool done = copy ? copy_on_write(ch, f, nb, chain, e) : in_place(ch, f, nb, chain, e);
    if (!done || !change_commit(ch)) return VolStored::failed;
    refresh(v, f.loc, e);
    f.claims_checked = true;
    f.written = true;
    return VolStored::all;
}

VolStored fat_set_size(void* self, VolFileId id, uint64_t size) {
    FatVolume& v = vol_of(self);
    FatOpen* f = open_of(v, id);
    if (!f) return VolStored::failed;
    return store(v, *f, NewBytes{size, size, nullptr, 0});
}

VolStored fat_write(void* self, VolFileId id, uint64_t at, const uint8_t* buf, size_t n) {
    FatVolume& v = vol_of(self);
    FatOpen* f = open_of(v, id);
    if (!f) return VolStored::failed;
    if (n == 0) return VolStored::all;
    const uint64_t size = std::max<uint64_t>(size_of(f->entry), at + n);
    return store(v, *f, NewBytes{size, at, buf, n});
}

bool fat_read(void* self, VolFileId id, uint64_t at, uint8_t* buf, size_t n, size_t& got) {
    FatVolume& v = vol_of(self);
    got = 0;
    FatOpen* f = open_of(v, id);
    if (!f) return false;
    const uint32_t size = size_of(f->entry);
    if (at >= size) return true;
    n = size_t(std::min<uint64_t>(n, size - at));
    const uint32_t cb = cluster_bytes(v);
    std::vector<uint8_t> sec(v.bps);
    while (got < n) {
        const uint64_t pos = at + got;
        const size_t k = size_t(pos / cb);
        if (k >= f->chain.clusters.size()) return false;  // the size runs past the chain
        const uint32_t sector =
            cluster_sector(v, f->chain.clusters[k]) + uint32_t(pos % cb) / v.bps;
        if (!read_sector(v, sector, sec.data())) return false;
        const size_t off = size_t(pos % v.bps), take = std::min<size_t>(n - got, v.bps - off);
        std::memcpy(buf + got, sec.data() + off, take);
        got += take;
    }
    return true;
}

bool fat_size(void* self, VolFileId id, uint64_t& size) {
    FatOpen* f = open_of(vol_of(self), id);
    if (!f) return false;
    size = size_of(f->entry);
    return true;
}

bool fat_get_time(void* self, VolFileId id, uint16_t& date, uint16_t& time) {
    FatOpen* f = open_of(vol_of(self), id);
    if (!f) return false;
    time = le16(&f->entry[22]);
    date = le16(&f->entry[24]);
    return true;
}

bool fat_set_time(void* self, VolFileId id, uint16_t date, uint16_t time) {
    FatVolume& v = vol_of(self);
    FatOpen* f = open_of(v, id);
    if (!f || v.dev.read_only || !f->chain.sound) return false;
    Change ch(v);
    if (!change_begin(ch) || !handle_current(v, *f)) return false;
    Entry e = f->entry;
    put_le16(&e[22], time);
    put_le16(&e[24], date);
    if (!change_entry(ch, f->loc, e) || !change_commit(ch)) return false;
    refresh(v, f->loc, e);
    f->written = true;
    return true;
}

// Each change reached the disk when it was committed: a close has nothing left to flush.
bool fat_close(void* self, VolFileId id) {
    FatOpen* f = open_of(vol_of(self), id);
    if (!f) return false;
    *f = FatOpen{};
    return true;
}

// A free entry of `dir`, growing a subdirectory by one zeroed cluster when it is full (the
// root of FAT12/16 cannot grow; FAT32's is a chain like any other). False when there is none
// to be had.
bool free_entry(FatVolume& v, Change& ch, uint32_t dir, EntryLoc& loc) {
    std::vector<uint32_t> sectors;
    if (!dir_sectors(v, dir, sectors)) return false;
    std::vector<uint8_t> buf(v.bps);
    for (uint32_t s : sectors) {
        if (!read_sector(v, s, buf.data())) return false;
        for (uint32_t i = 0; i < v.bps / 32; i++) {
            if (buf[i * 32] == ENTRY_END || buf[i * 32] == ENTRY_DELETED) {
                loc = {s, i};
                return true;
            }
        }
    }
    if (dir == 0 && !v.fat32) return false;
    const uint32_t c = usable_cluster(v, 2);
    if (c == 0) return false;
    std::fill(buf.begin(), buf.end(), 0);
    for (uint32_t s = 0; s < v.spc; s++)
        if (!change_write(ch, Phase::data, cluster_sector(v, c) + s, buf.data())) return false;
    // The new cluster's end mark first, then the link to it: the directory never reaches a
    // free cluster. Its chain was walked whole above: its last sector is in its last cluster.
    fat_set(v, c, end_of_chain(v));
    if (!change_fat(ch)) return false;
    fat_set(v, sector_cluster(v, sectors.back()), c);
    if (!change_fat(ch)) return false;
    loc = {cluster_sector(v, c), 0};
    return true;
}

uint16_t fat_create(void* self, const VolNode& node, bool read_only, VolFileId& id) {
    FatVolume& v = vol_of(self);
    Change ch(v);
    Target t;
    if (!change_on(ch, node, t)) return DOS_ERR_ACCESS_DENIED;
    auto& [dir, n, loc, e, long_name, found] = t;
    if (found < 0 || node.where.empty()) return DOS_ERR_ACCESS_DENIED;
    if (found == 1) {
        // Emptied: the entry lets go of the chain in one write, then the chain is freed.
        if (e[11] & (ATTR_DIR | ATTR_RO)) return DOS_ERR_ACCESS_DENIED;
        const ChainInfo chain = chain_of(v, entry_cluster(v, e.data()), size_of(e));
        if (!chain.sound || shared_clusters(v, loc, chain.clusters)) return DOS_ERR_ACCESS_DENIED;
        e[11] = uint8_t((e[11] & ~ATTR_RO) | ATTR_ARCHIVE | (read_only ? ATTR_RO : 0));
        set_entry_cluster(v, e, 0);
        put_le32(&e[28], 0);
        stamp_now(e);
        if (!change_entry(ch, loc, e)) return DOS_ERR_ACCESS_DENIED;
        for (uint32_t c : chain.clusters) release_cluster(v, c);
        if (!change_fat(ch)) return DOS_ERR_ACCESS_DENIED;
    } else {
        if (!free_entry(v, ch, dir, loc)) return DOS_ERR_ACCESS_DENIED;
        e.fill(0);
        std::copy(n.begin(), n.end(), e.begin());
        e[11] = uint8_t(ATTR_ARCHIVE | (read_only ? ATTR_RO : 0));
        stamp_now(e);
        if (!change_entry(ch, loc, e)) return DOS_ERR_ACCESS_DENIED;
    }
    if (!change_commit(ch)) return DOS_ERR_ACCESS_DENIED;
    refresh(v, loc, e);
    open_at(v, loc, e, 2, id);
    FatOpen& f = v.files[id - 1];
    f.written = true;
    f.claims_checked = true;
    return 0;
}

uint16_t fat_set_read_only(void* self, const VolNode& node, bool read_only) {
    FatVolume& v = vol_of(self);
    Change ch(v);
    Target t;
    if (!change_on(ch, node, t)) return DOS_ERR_ACCESS_DENIED;
    auto& [dir, n, loc, e, long_name, found] = t;
    if (found == 0) return DOS_ERR_FILE_NOT_FOUND;
    if (found < 0 || (e[11] & ATTR_DIR)) return DOS_ERR_ACCESS_DENIED;
    e[11] = uint8_t(read_only ? (e[11] | ATTR_RO) : (e[11] & ~ATTR_RO));
    if (!change_entry(ch, loc, e) || !change_commit(ch)) return DOS_ERR_ACCESS_DENIED;
    refresh(v, loc, e);
    return 0;
}

// Marks the entry at `loc` and its long-name entries deleted: the long-name parts in other
// sectors first, then the sector of the entry itself (with any parts it holds) in one write,
// so that a stop between leaves the file whole, only without its long name.
bool delete_entry(Change& ch, const EntryLoc& loc, const std::vector<EntryLoc>& long_name) {
    FatVolume& v = ch.vol;
    std::vector<uint32_t> sectors;
    for (const EntryLoc& l : long_name)
        if (l.sector != loc.sector &&
            std::find(sectors.begin(), sectors.end(), l.sector) == sectors.end())
            sectors.push_back(l.sector);
    sectors.push_back(loc.sector);
    std::vector<uint8_t> buf(v.bps);
    for (uint32_t s : sectors) {
        if (!read_sector(v, s, buf.data())) return false;
        for (const EntryLoc& l : long_name)
            if (l.sector == s) buf[l.index * 32] = ENTRY_DELETED;
        if (s == loc.sector) buf[loc.index * 32] = ENTRY_DELETED;
        if (!change_write(ch, Phase::entry, s, buf.data())) return false;
    }
    return true;
}

uint16_t fat_remove(void* self, const VolNode& node) {
    FatVolume& v = vol_of(self);
    Change ch(v);
    Target t;
    if (!change_on(ch, node, t)) return DOS_ERR_ACCESS_DENIED;
    auto& [dir, n, loc, e, long_name, found] = t;
    if (found == 0) return DOS_ERR_FILE_NOT_FOUND;
    if (found < 0 || (e[11] & (ATTR_DIR | ATTR_RO))) return DOS_ERR_ACCESS_DENIED;
    // A handle still open on the file would write its entry back over freed clusters.
    for (const FatOpen& f : v.files)
        if (f.used && f.loc == loc) return DOS_ERR_ACCESS_DENIED;
    const ChainInfo chain = chain_of(v, entry_cluster(v, e.data()), size_of(e));
    if (!chain.sound || shared_clusters(v, loc, chain.clusters)) return DOS_ERR_ACCESS_DENIED;
    // The entry first, then the clusters it held (a stop between loses clusters, no more).
    if (!delete_entry(ch, loc, long_name)) return DOS_ERR_ACCESS_DENIED;
    for (uint32_t c : chain.clusters) release_cluster(v, c);
    if (!change_fat(ch) || !change_commit(ch)) return DOS_ERR_ACCESS_DENIED;
    return 0;
}

constexpr VolumeOps FAT_OPS = {
    fat_resolve, fat_open,     fat_create,   fat_read,  fat_write,         fat_set_size,
    fat_size,    fat_get_time, fat_set_time, fat_close, fat_set_read_only, fat_remove,
};

}  // namespace

bool fat_make_dir(FatVolume& v, const std::string& path, std::string& error) {
    error = "cannot make the directory " + path;
    if (v.dev.read_only) return false;
    Change ch(v);
    if (!change_begin(ch)) return false;
    VolNode node;
    fat_resolve(&v, path, node);
    uint32_t parent = 0;
    Name83 n;
    if (node.type != VOL_NONE || node.missing != DOS_ERR_FILE_NOT_FOUND ||
        !parse_where(node.where, parent, n))
        return false;
    const uint32_t c = usable_cluster(v, 2);
    if (c == 0) return error = "no room for the directory " + path, false;
    Entry e{};
    std::copy(n.begin(), n.end(), e.begin());
    e[11] = ATTR_DIR;
    stamp_now(e);
    set_entry_cluster(v, e, c);
    // The new cluster holds "." and ".." and nothing else.
    std::vector<uint8_t> first(v.bps, 0);
    Entry dot = e, dotdot = e;
    std::fill(dot.begin(), dot.begin() + 11, ' ');
    std::fill(dotdot.begin(), dotdot.begin() + 11, ' ');
    dot[0] = dotdot[0] = dotdot[1] = '.';
    set_entry_cluster(v, dotdot, parent);
    std::copy(dot.begin(), dot.end(), first.begin());
    std::copy(dotdot.begin(), dotdot.end(), first.begin() + 32);
    const std::vector<uint8_t> zeros(v.bps, 0);
    EntryLoc loc;
    for (uint32_t s = 0; s < v.spc; s++)
        if (!change_write(ch, Phase::data, cluster_sector(v, c) + s,
                          s == 0 ? first.data() : zeros.data()))
            return false;
    fat_set(v, c, end_of_chain(v));
    if (!change_fat(ch) || !free_entry(v, ch, parent, loc) || !change_entry(ch, loc, e) ||
        !change_commit(ch))
        return false;
    error.clear();
    return true;
}

Volume fat_volume(std::shared_ptr<FatVolume> vol) {
    Volume v;
    v.ops = &FAT_OPS;
    v.state = std::move(vol);
    return v;
}
