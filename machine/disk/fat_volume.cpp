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
    put32(reinterpret_cast<uint8_t*>(w.data()), dir);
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
              Entry& e) {
    if (!parse_where(node.where, dir, name)) return 0;
    return dir_find(v, dir, name, loc, e);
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
    const bool trailing = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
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
        const uint32_t next = le16(&e[26]);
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

uint32_t first_cluster(const Entry& e) {
    return le16(&e[26]);
}
uint32_t size_of(const Entry& e) {
    return le32(&e[28]);
}

// After a change to the entry at `loc`: every handle on it sees the new entry.
void refresh(FatVolume& v, const EntryLoc& loc, const Entry& e) {
    for (FatOpen& f : v.files) {
        if (!f.used || !(f.loc == loc)) continue;
        f.entry = e;
        f.chain = chain_of(v, first_cluster(e), size_of(e));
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
    f.chain = chain_of(v, first_cluster(e), size_of(e));
    return 0;
}

uint16_t fat_open(void* self, const VolNode& node, int mode, VolFileId& id) {
    FatVolume& v = vol_of(self);
    uint32_t dir;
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
    std::vector<uint8_t> buf(v.bps);
    constexpr size_t DIRS_MAX = 4096;
    while (!todo.empty()) {
        const uint32_t dir = todo.back();
        todo.pop_back();
        if (!dir_sectors(v, dir, sectors)) continue;
        for (size_t i = 0; dir != 0 && i < sectors.size(); i += v.spc)
            if (mine[sector_cluster(v, sectors[i])]) return true;
        for (uint32_t s : sectors) {
            if (!read_sector(v, s, buf.data())) break;
            for (uint32_t i = 0; i < v.bps / 32; i++) {
                const uint8_t* p = &buf[i * 32];
                if (p[0] == ENTRY_END) break;
                if (p[0] == ENTRY_DELETED || p[0] == '.' || p[11] == ATTR_LONG_NAME ||
                    (p[11] & ATTR_LABEL) || (EntryLoc{s, i} == self))
                    continue;
                const uint32_t first = le16(&p[26]);
                if (p[11] & ATTR_DIR) {
                    if (valid_cluster(v, first) && seen.size() < DIRS_MAX &&
                        std::find(seen.begin(), seen.end(), first) == seen.end()) {
                        seen.push_back(first);
                        todo.push_back(first);
                    }
                    continue;
                }
                const ChainInfo other = chain_of(v, first, le32(&p[28]));
                for (uint32_t c : other.clusters)
                    if (mine[c]) return true;
            }
        }
    }
    return false;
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

// Stores `n` bytes at `at` (zeros between the old end and `at`), growing the chain first-fit.
VolStored write_range(FatVolume& v, FatOpen& f, uint64_t at, const uint8_t* buf, size_t n,
                      const VolWriteFault* fault) {
    if (v.dev.read_only || f.mode == 0 || !writable_chain(v, f)) return VolStored::failed;
    const uint32_t old_size = size_of(f.entry);
    const uint64_t end = std::max<uint64_t>(old_size, at + n);
    if (end > 0xFFFFFFFFull) return VolStored::disk_full;
    const uint32_t cb = cluster_bytes(v);
    const size_t need = size_t((end + cb - 1) / cb);
    std::vector<uint32_t> chain = f.chain.clusters;
    for (uint32_t c = 2; chain.size() < need; c++) {
        c = free_cluster(v, c);
        if (c == 0) return VolStored::disk_full;
        chain.push_back(c);
    }
    Change ch{v, {}, {}, false};
    if (!change_begin(ch)) return VolStored::failed;
    VolStored fail = VolStored::failed;
    auto give_up = [&]() {
        change_roll_back(ch);
        return fail;
    };
    // Data first.
    const uint64_t from = std::min<uint64_t>(at, old_size);
    uint64_t budget = fault ? fault->stored : UINT64_MAX;
    std::vector<uint8_t> sec(v.bps);
    for (uint64_t pos = from - from % v.bps; pos < at + n; pos += v.bps) {
        const uint32_t sector = cluster_sector(v, chain[pos / cb]) + uint32_t(pos % cb) / v.bps;
        if (!read_sector(v, sector, sec.data())) return give_up();
        const uint64_t lo = std::max(pos, from), hi = std::min<uint64_t>(pos + v.bps, at + n);
        bool cut = false;
        for (uint64_t p = lo; p < hi; p++) {
            if (p < at) {
                sec[p - pos] = 0;
                continue;
            }
            if (budget == 0) {
                cut = true;
                break;
            }
            sec[p - pos] = buf[p - at];
            budget--;
        }
        if (!change_write(ch, sector, sec.data())) return give_up();
        if (cut) {
            fail = fault->disk_full ? VolStored::disk_full : VolStored::failed;
            return give_up();
        }
    }
    if (fault) {
        // The medium took every byte and then reported the fault.
        fail = fault->disk_full ? VolStored::disk_full : VolStored::failed;
        return give_up();
    }
    // Then the FAT, then the entry.
    for (size_t i = std::max<size_t>(f.chain.clusters.size(), 1); i < chain.size(); i++)
        fat_set(v, chain[i - 1], chain[i]);
    if (chain.size() > f.chain.clusters.size()) fat_set(v, chain.back(), end_of_chain(v));
    if (!change_fat(ch)) return give_up();
    Entry e = f.entry;
    if (!chain.empty()) put16(&e[26], uint16_t(chain[0]));
    put32(&e[28], uint32_t(end));
    e[11] |= ATTR_ARCHIVE;
    stamp_now(e);
    if (!change_entry(ch, f.loc, e)) return give_up();
    change_commit(ch);
    refresh(v, f.loc, e);
    f.claims_checked = true;
    f.written = true;
    return VolStored::all;
}

// Cuts the file at `loc` to `size` bytes: the entry first, then the freed clusters, so that
// a cut stopped half-way leaves lost clusters rather than a file reaching free ones.
bool cut_to(Change& ch, const EntryLoc& loc, Entry& e, const ChainInfo& chain, uint32_t size) {
    FatVolume& v = ch.vol;
    const uint32_t cb = cluster_bytes(v);
    const size_t keep = size_t((uint64_t(size) + cb - 1) / cb);
    put32(&e[28], size);
    if (keep == 0) put16(&e[26], 0);
    e[11] |= ATTR_ARCHIVE;
    stamp_now(e);
    if (!change_entry(ch, loc, e)) return false;
    for (size_t i = keep; i < chain.clusters.size(); i++) fat_set(v, chain.clusters[i], 0);
    if (keep > 0 && keep < chain.clusters.size())
        fat_set(v, chain.clusters[keep - 1], end_of_chain(v));
    return change_fat(ch);
}

VolStored fat_set_size(void* self, VolFileId id, uint64_t size) {
    FatVolume& v = vol_of(self);
    FatOpen* f = open_of(v, id);
    if (!f) return VolStored::failed;
    if (size >= size_of(f->entry)) return write_range(v, *f, size, nullptr, 0, nullptr);
    if (v.dev.read_only || f->mode == 0 || !writable_chain(v, *f)) return VolStored::failed;
    Change ch{v, {}, {}, false};
    if (!change_begin(ch)) return VolStored::failed;
    Entry e = f->entry;
    if (!cut_to(ch, f->loc, e, f->chain, uint32_t(size))) {
        change_roll_back(ch);
        return VolStored::failed;
    }
    change_commit(ch);
    refresh(v, f->loc, e);
    f->written = true;
    return VolStored::all;
}

VolStored fat_write(void* self, VolFileId id, uint64_t at, const uint8_t* buf, size_t n,
                    const VolWriteFault* fault) {
    FatVolume& v = vol_of(self);
    FatOpen* f = open_of(v, id);
    if (!f) return VolStored::failed;
    if (n == 0 && !fault) return VolStored::all;
    return write_range(v, *f, at, buf, n, fault);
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

// Writes one changed entry as a change of its own.
bool store_entry(FatVolume& v, const EntryLoc& loc, const Entry& e) {
    Change ch{v, {}, {}, false};
    if (!change_begin(ch)) return false;
    if (!change_entry(ch, loc, e)) {
        change_roll_back(ch);
        return false;
    }
    change_commit(ch);
    refresh(v, loc, e);
    return true;
}

bool fat_set_time(void* self, VolFileId id, uint16_t date, uint16_t time) {
    FatVolume& v = vol_of(self);
    FatOpen* f = open_of(v, id);
    if (!f || v.dev.read_only || !f->chain.sound) return false;
    Entry e = f->entry;
    put16(&e[22], time);
    put16(&e[24], date);
    if (!store_entry(v, f->loc, e)) return false;
    f->written = true;
    return true;
}

bool fat_close(void* self, VolFileId id) {
    FatVolume& v = vol_of(self);
    FatOpen* f = open_of(v, id);
    if (!f) return false;
    const bool flushed = !f->written || device_sync(v.dev);
    *f = FatOpen{};
    return flushed;
}

// A free entry of `dir`, growing a subdirectory by one zeroed cluster when it is full (the
// root cannot grow). False when there is none to be had.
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
    if (dir == 0) return false;
    const uint32_t c = free_cluster(v, 2);
    if (c == 0) return false;
    std::fill(buf.begin(), buf.end(), 0);
    for (uint32_t s = 0; s < v.spc; s++)
        if (!change_write(ch, cluster_sector(v, c) + s, buf.data())) return false;
    // The directory's chain was walked whole above: its last sector is in its last cluster.
    fat_set(v, sector_cluster(v, sectors.back()), c);
    fat_set(v, c, end_of_chain(v));
    if (!change_fat(ch)) return false;
    loc = {cluster_sector(v, c), 0};
    return true;
}

uint16_t fat_create(void* self, const VolNode& node, bool read_only, VolFileId& id) {
    FatVolume& v = vol_of(self);
    if (v.dev.read_only) return DOS_ERR_ACCESS_DENIED;
    uint32_t dir = 0;
    Name83 n;
    EntryLoc loc;
    Entry e;
    const int found = find_node(v, node, dir, n, loc, e);
    if (found < 0 || node.where.empty()) return DOS_ERR_ACCESS_DENIED;
    Change ch{v, {}, {}, false};
    if (found == 1) {
        if (e[11] & (ATTR_DIR | ATTR_RO)) return DOS_ERR_ACCESS_DENIED;
        const ChainInfo chain = chain_of(v, first_cluster(e), size_of(e));
        if (!chain.sound || shared_clusters(v, loc, chain.clusters)) return DOS_ERR_ACCESS_DENIED;
        if (!change_begin(ch)) return DOS_ERR_ACCESS_DENIED;
        e[11] = uint8_t((e[11] & ~ATTR_RO) | ATTR_ARCHIVE | (read_only ? ATTR_RO : 0));
        if (!cut_to(ch, loc, e, chain, 0)) {
            change_roll_back(ch);
            return DOS_ERR_ACCESS_DENIED;
        }
    } else {
        if (!change_begin(ch)) return DOS_ERR_ACCESS_DENIED;
        if (!free_entry(v, ch, dir, loc)) {
            change_roll_back(ch);
            return DOS_ERR_ACCESS_DENIED;
        }
        e.fill(0);
        std::copy(n.begin(), n.end(), e.begin());
        e[11] = uint8_t(ATTR_ARCHIVE | (read_only ? ATTR_RO : 0));
        stamp_now(e);
        if (!change_entry(ch, loc, e)) {
            change_roll_back(ch);
            return DOS_ERR_ACCESS_DENIED;
        }
    }
    change_commit(ch);
    refresh(v, loc, e);
    open_at(v, loc, e, 2, id);
    FatOpen& f = v.files[id - 1];
    f.written = true;
    f.claims_checked = true;
    return 0;
}

uint16_t fat_set_read_only(void* self, const VolNode& node, bool read_only) {
    FatVolume& v = vol_of(self);
    uint32_t dir;
    Name83 n;
    EntryLoc loc;
    Entry e;
    const int found = find_node(v, node, dir, n, loc, e);
    if (found == 0) return DOS_ERR_FILE_NOT_FOUND;
    if (found < 0 || v.dev.read_only || (e[11] & ATTR_DIR)) return DOS_ERR_ACCESS_DENIED;
    e[11] = uint8_t(read_only ? (e[11] | ATTR_RO) : (e[11] & ~ATTR_RO));
    return store_entry(v, loc, e) ? 0 : DOS_ERR_ACCESS_DENIED;
}

uint16_t fat_remove(void* self, const VolNode& node) {
    FatVolume& v = vol_of(self);
    uint32_t dir;
    Name83 n;
    EntryLoc loc;
    Entry e;
    const int found = find_node(v, node, dir, n, loc, e);
    if (found == 0) return DOS_ERR_FILE_NOT_FOUND;
    if (found < 0 || v.dev.read_only || (e[11] & (ATTR_DIR | ATTR_RO)))
        return DOS_ERR_ACCESS_DENIED;
    const ChainInfo chain = chain_of(v, first_cluster(e), size_of(e));
    if (!chain.sound || shared_clusters(v, loc, chain.clusters)) return DOS_ERR_ACCESS_DENIED;
    Change ch{v, {}, {}, false};
    if (!change_begin(ch)) return DOS_ERR_ACCESS_DENIED;
    // The entry first, then the clusters it held (a stop between loses clusters, no more).
    Entry gone = e;
    gone[0] = ENTRY_DELETED;
    bool done = change_entry(ch, loc, gone);
    for (size_t i = 0; done && i < chain.clusters.size(); i++) fat_set(v, chain.clusters[i], 0);
    done = done && change_fat(ch) && device_sync(v.dev);
    if (!done) {
        change_roll_back(ch);
        return DOS_ERR_ACCESS_DENIED;
    }
    change_commit(ch);
    return 0;
}

constexpr VolumeOps FAT_OPS = {
    fat_resolve, fat_open,     fat_create,   fat_read,  fat_write,         fat_set_size,
    fat_size,    fat_get_time, fat_set_time, fat_close, fat_set_read_only, fat_remove,
};

}  // namespace

bool fat_make_dir(FatVolume& v, const std::string& path, std::string& error) {
    VolNode node;
    fat_resolve(&v, path, node);
    uint32_t parent;
    Name83 n;
    if (node.type != VOL_NONE || node.missing != DOS_ERR_FILE_NOT_FOUND ||
        !parse_where(node.where, parent, n) || v.dev.read_only)
        return error = "cannot make the directory " + path, false;
    const uint32_t c = free_cluster(v, 2);
    if (c == 0) return error = "no room for the directory " + path, false;
    Entry e{};
    std::copy(n.begin(), n.end(), e.begin());
    e[11] = ATTR_DIR;
    stamp_now(e);
    put16(&e[26], uint16_t(c));
    // The new cluster holds "." and ".." and nothing else.
    std::vector<uint8_t> first(v.bps, 0);
    Entry dot = e, dotdot = e;
    std::fill(dot.begin(), dot.begin() + 11, ' ');
    std::fill(dotdot.begin(), dotdot.begin() + 11, ' ');
    dot[0] = dotdot[0] = dotdot[1] = '.';
    put16(&dotdot[26], uint16_t(parent));
    std::copy(dot.begin(), dot.end(), first.begin());
    std::copy(dotdot.begin(), dotdot.end(), first.begin() + 32);
    const std::vector<uint8_t> zeros(v.bps, 0);
    Change ch{v, {}, {}, false};
    EntryLoc loc;
    bool done = change_begin(ch);
    for (uint32_t s = 0; done && s < v.spc; s++)
        done = change_write(ch, cluster_sector(v, c) + s, s == 0 ? first.data() : zeros.data());
    if (done) {
        fat_set(v, c, end_of_chain(v));
        done = change_fat(ch) && free_entry(v, ch, parent, loc) && change_entry(ch, loc, e) &&
               device_sync(v.dev);
    }
    if (!done) {
        change_roll_back(ch);
        return error = "cannot make the directory " + path, false;
    }
    change_commit(ch);
    return true;
}

Volume fat_volume(std::shared_ptr<FatVolume> vol) {
    Volume v;
    v.ops = &FAT_OPS;
    v.state = std::move(vol);
    return v;
}

bool fat_reload(FatVolume& v) {
    bool done = true;
    for (uint32_t s = 0; done && s < v.fat_used; s++)
        done = read_sector(v, v.reserved + s, v.fat.data() + size_t(s) * v.bps);
    return done;
}
