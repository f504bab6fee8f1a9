// The host-folder volume: a folder of the host stands for the DOS current directory, its files
// for DOS files. Names are matched as DOS matches them, the write permission bits stand for the
// read-only attribute, and a write is stored whole or undone, all through the host-file calls.
#include <algorithm>
#include <chrono>
#include <map>
#include <unordered_map>
#include <vector>

#include "machine/dos/dos.h"
#include "machine/dos/dos_name.h"
#include "machine/dos/dos_time.h"
#include "machine/dos/hostfile.h"
#include "machine/dos/volume.h"

namespace {

struct OpenFile {
    HostFd fd = HOST_NO_FILE;
    std::string path;
    bool readable = true;  // false for a write-only host handle (a file without read bits)
    bool written = false;  // closing flushes its bytes
    bool created = false;  // closing also flushes its directory entry
};

struct HostVolume {
    std::string dir;  // the DOS current directory
    std::map<VolFileId, OpenFile> files;
    VolFileId next_id = 1;
    // The file last opened for reading and writing (the slot's save file), held against a
    // second editor until a file is opened for reading only (the file list read again) or
    // another for reading and writing.
    HostFd held = HOST_NO_FILE;
    std::string held_path;
    uint32_t kept_out = 0;  // opens refused because another held the file
    ~HostVolume() { host_release(held); }
};

HostVolume& vol(void* self) {
    return *static_cast<HostVolume*>(self);
}

OpenFile* file_of(void* self, VolFileId id) {
    auto& files = vol(self).files;
    auto it = files.find(id);
    return it == files.end() ? nullptr : &it->second;
}

VolFileId add_file(void* self, OpenFile f) {
    HostVolume& v = vol(self);
    VolFileId id = v.next_id++;
    v.files.emplace(id, std::move(f));
    return id;
}

// ---- names ----

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool is_dir(const std::string& path) {
    HostStat st;
    return host_stat(path, true, st) && st.kind == HostNodeKind::dir;
}

// A directory's entries as last read. Looking a missing name up in a large directory (a PATH
// entry such as /usr/bin) would otherwise read the whole directory at every lookup. The exact
// name is always tried first, so only the case-folded matches are kept. The listings describe
// the host's directories, not one volume, so every volume of the process shares them.
struct Listing {
    uint64_t device, inode;
    int64_t modified_ns, changed_ns;
    std::unordered_map<std::string, std::string> first_match;  // key -> first name in order
};

// Directories are few (the game's and those on PATH); the bound only guards memory.
constexpr size_t LISTINGS_MAX = 256;
std::unordered_map<std::string, Listing> listings;

HostListingClock listing_clock;

int64_t now_ns() {
    using namespace std::chrono;
    if (listing_clock.now_ns) return listing_clock.now_ns();
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// A directory's status with its times as its file system keeps them.
bool dir_stat(const std::string& path, HostStat& st) {
    if (!host_stat(path, true, st)) return false;
    if (listing_clock.file_time) {
        st.modified_ns = listing_clock.file_time(st.modified_ns);
        st.changed_ns = listing_clock.file_time(st.changed_ns);
    }
    return true;
}

int64_t whole_seconds(int64_t ns) {
    return ns >= 0 ? ns / 1000000000 : (ns + 1) / 1000000000 - 1;
}

// Whether a listing read now may be kept: only when the directory last changed well before
// now, since a change within the same clock step would leave its times as they are (FAT keeps
// two-second steps).
bool settled(const HostStat& st) {
    const int64_t last = std::max(st.modified_ns, st.changed_ns);
    return whole_seconds(now_ns()) - whole_seconds(last) >= 2;
}

// The kept listing of `dir` while the directory is unchanged, else null.
const Listing* kept_listing(const std::string& dir, const HostStat& st) {
    auto it = listings.find(dir);
    if (it == listings.end()) return nullptr;
    const Listing& l = it->second;
    if (l.device == st.device && l.inode == st.inode && l.modified_ns == st.modified_ns &&
        l.changed_ns == st.changed_ns)
        return &l;
    listings.erase(it);
    return nullptr;
}

// The first entry of `dir` in name order whose key is `key`, read from the directory itself;
// keeps the whole listing when the directory has settled.
std::string scan_for(const std::string& dir, const HostStat& st, const std::string& key) {
    std::vector<std::string> names;
    if (!host_list_dir(dir, names)) return {};
    const bool keep = settled(st);
    Listing l{st.device, st.inode, st.modified_ns, st.changed_ns, {}};
    std::string match;
    for (std::string& name : names) {
        std::string k = dos_name_key(name);
        if (k == key && (match.empty() || name < match)) match = name;
        if (keep) {
            auto [it, fresh] = l.first_match.try_emplace(std::move(k), name);
            if (!fresh && name < it->second) it->second = std::move(name);
        }
    }
    if (keep) {
        if (listings.size() >= LISTINGS_MAX) listings.clear();
        listings[dir] = std::move(l);
    }
    return match;
}

// The entry of `dir` that a DOS name component stands for: the exact name when it exists,
// else the first case-insensitive match in name order; empty when none. `exact` tells whether
// the exact name was there, with its own (not followed) status in `st`.
std::string find_component(const std::string& dir, const std::string& name, HostStat& st,
                           bool& exact) {
    exact = host_stat(join(dir, name), false, st);
    if (exact) return name;
    const std::string where = dir.empty() ? "." : dir;
    if (!dir_stat(where, st) || st.kind != HostNodeKind::dir) return {};
    const std::string key = dos_name_key(name);
    if (const Listing* l = kept_listing(where, st)) {
        auto it = l->first_match.find(key);
        return it == l->first_match.end() ? std::string() : it->second;
    }
    return scan_for(where, st, key);
}

// The error for a name that resolved to nothing: the file is missing, or a directory on the way.
uint16_t missing_error(const std::string& path) {
    size_t slash = path.rfind('/'), root_length = 0;
    std::string parent = ".";
    if (host_path_is_absolute(path, root_length) && slash < root_length)
        parent.assign(path, 0, root_length);
    else if (slash != std::string::npos)
        parent.assign(path, 0, slash);
    return is_dir(parent) ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_PATH_NOT_FOUND;
}

void resolve(void* self, const std::string& dos_name, VolNode& out) {
    out = VolNode{};
    // A host path starting at the root is not taken from the current directory; its
    // components still match as DOS matches them (an exact name always wins).
    const std::string& cwd = vol(self).dir;
    size_t root_length = 0;
    std::string path = cwd.empty() ? "." : cwd;
    if (host_path_is_absolute(dos_name, root_length)) {
        path = dos_name.substr(0, root_length);
        std::replace(path.begin(), path.end(), '\\', '/');
        if (path.back() != '/') path += '/';
    }
    bool found = false;
    bool known = false;  // `st` already holds the last component's status
    HostStat st;
    std::vector<std::string> parts = dos_name_split(dos_name.substr(root_length));
    if (!parts.empty()) out.name = parts.back();
    found = !parts.empty();
    for (const std::string& part : parts) {
        known = false;
        if (found && part != "." && part != "..") {
            bool exact = false;
            std::string match = find_component(path, part, st, exact);
            if (!match.empty()) {
                path = join(path, match);
                known = exact && st.kind != HostNodeKind::link;
                continue;
            }
            found = false;  // from here on the name is used as given (a file to create)
        }
        path = join(path, part);
    }
    if (found && !known) found = host_stat(path, true, st);
    if (!found) {
        out.missing = missing_error(path);
    } else {
        // DOS knows files and directories only; anything else the host has (a named pipe,
        // whose opening would wait for a writer, a device) is no file to open.
        out.type = st.kind == HostNodeKind::file  ? VOL_FILE
                   : st.kind == HostNodeKind::dir ? VOL_DIR
                                                  : VOL_OTHER;
        out.read_only = st.no_write_bits;
        out.unreadable = st.no_read_bits;
    }
    out.where = std::move(path);
}

// ---- files ----

// Whether the name is a link to a file (symbolic, or one of the file's several names).
bool linked(const std::string& path) {
    HostStat st;
    return host_stat(path, false, st) && (st.kind == HostNodeKind::link || st.names > 1);
}

// A file that is a link made a file of its own: a copy of its bytes written beside it, on the
// disk, then renamed over the link. The file the link led to is left as it was.
uint16_t own_file(const std::string& path) {
    if (!linked(path)) return 0;
    uint16_t error = 0;
    const HostFd from = host_open(path, HostAccess::read, error);
    if (from == HOST_NO_FILE) return error;
    const std::string beside = path + ".zrsedit-new";
    host_remove(beside);  // left by a run that stopped half-way
    const HostFd to = host_create_new(beside, false, error);
    bool copied = to != HOST_NO_FILE;
    std::vector<uint8_t> buf(1 << 16);
    for (uint64_t at = 0; copied;) {
        size_t got = 0;
        HostWrite result = HostWrite::all;
        copied = host_read_at(from, at, buf.data(), buf.size(), got) &&
                 host_write_at(to, at, buf.data(), got, result) == got;
        if (got < buf.size()) break;
        at += got;
    }
    host_close(from);
    if (to == HOST_NO_FILE) return error;
    copied = host_flush(to) && host_close(to) && copied;
    if (!copied || (error = host_rename_over(beside, path)) != 0) {
        host_remove(beside);
        return error ? error : DOS_ERR_ACCESS_DENIED;
    }
    return 0;
}

void release_hold(HostVolume& v) {
    host_release(v.held);
    v.held = HOST_NO_FILE;
    v.held_path.clear();
}

// The hold that an open in `mode` takes or lets go of; false when another editor, or another
// program's lock, holds the file.
bool hold_for(HostVolume& v, const std::string& path, int mode) {
    if (mode == 0) {
        release_hold(v);
        return true;
    }
    if (mode != 2 || (v.held != HOST_NO_FILE && v.held_path == path)) return true;
    release_hold(v);
    bool elsewhere = false;
    v.held = host_hold(path, elsewhere);
    if (v.held != HOST_NO_FILE) v.held_path = path;
    if (elsewhere) v.kept_out++;
    return !elsewhere;
}

uint16_t open(void* self, const VolNode& node, int mode, VolFileId& id) {
    if (node.type == VOL_FILE && !hold_for(vol(self), node.where, mode))
        return DOS_ERR_ACCESS_DENIED;
    // A file opened only to be written (the editor's backup, which it never reads) is written
    // as a file of its own, never through a link into another file. A file also read (a save
    // file) is edited where its link leads.
    uint16_t error = mode == 1 ? own_file(node.where) : 0;
    if (error != 0) return error;
    // A write-only handle still reads on the host where it may, so that a failed write can
    // put back the bytes it overwrote.
    OpenFile f{HOST_NO_FILE, node.where};
    f.fd = host_open(node.where, mode == 0 ? HostAccess::read : HostAccess::read_write, error);
    if (f.fd == HOST_NO_FILE && mode == 1) {
        f.fd = host_open(node.where, HostAccess::write, error);
        f.readable = false;
    }
    if (f.fd == HOST_NO_FILE) return error;
    id = add_file(self, std::move(f));
    return 0;
}

uint16_t create(void* self, const VolNode& node, bool read_only, VolFileId& id) {
    uint16_t error = 0;
    OpenFile f{HOST_NO_FILE, node.where};
    // A link is replaced, never emptied through: its file may be another one the user keeps.
    const bool fresh =
        node.type == VOL_NONE || (linked(node.where) && host_remove(node.where) == 0);
    f.fd = fresh ? host_create_new(node.where, read_only, error)
                 : host_open_truncate(node.where, error);
    if (f.fd == HOST_NO_FILE) return error;
    f.created = true;
    id = add_file(self, std::move(f));
    return 0;
}

bool read(void* self, VolFileId id, uint64_t at, uint8_t* buf, size_t n, size_t& got) {
    OpenFile* f = file_of(self, id);
    return f && host_read_at(f->fd, at, buf, n, got);
}

// Stores the n bytes at `at`, or nothing: when the host stops short, the bytes it overwrote
// are put back and the file is cut to its old size, so that a failed write never leaves a file
// half old and half new. Only the bytes it did store are put back, so that a limit the write
// ran into does not stop the undo as well.
VolStored write(void* self, VolFileId id, uint64_t at, const uint8_t* buf, size_t n) {
    OpenFile* f = file_of(self, id);
    uint64_t size = 0;
    if (!f || !host_size(f->fd, size)) return VolStored::failed;
    // Only a write-only host handle (a file without read permission) cannot read them back;
    // its undo can only cut the file back.
    std::vector<uint8_t> before;
    if (f->readable) {
        before.resize(at < size ? size_t(std::min<uint64_t>(n, size - at)) : 0);
        size_t got = 0;
        if (!host_read_at(f->fd, at, before.data(), before.size(), got)) return VolStored::failed;
    }
    HostWrite result = HostWrite::all;
    const size_t put = host_write_at(f->fd, at, buf, n, result);
    if (put == n) {
        f->written = true;
        return VolStored::all;
    }
    const size_t restore = std::min(put, before.size());
    HostWrite undo = HostWrite::all;
    bool undone = host_write_at(f->fd, at, before.data(), restore, undo) == restore &&
                  (at + n <= size || host_set_size(f->fd, size));
    if (!undone) return VolStored::failed;
    return result == HostWrite::disk_full ? VolStored::disk_full : VolStored::failed;
}

VolStored set_size(void* self, VolFileId id, uint64_t size) {
    OpenFile* f = file_of(self, id);
    if (!f || !host_set_size(f->fd, size)) return VolStored::failed;
    f->written = true;
    return VolStored::all;
}

bool size(void* self, VolFileId id, uint64_t& out) {
    OpenFile* f = file_of(self, id);
    return f && host_size(f->fd, out);
}

bool get_time(void* self, VolFileId id, uint16_t& date, uint16_t& time) {
    OpenFile* f = file_of(self, id);
    int64_t t = 0;
    if (!f || !host_modified(f->fd, t)) return false;
    dos_time_pack(t, date, time);
    return true;
}

bool set_time(void* self, VolFileId id, uint16_t date, uint16_t time) {
    OpenFile* f = file_of(self, id);
    return f && host_set_modified(f->fd, dos_time_unpack(date, time));
}

// Puts a written file's bytes, and the directory entry of a file made by this handle, on the
// disk, as DOS writes its buffers out when a file is closed; false when the disk refused.
bool close(void* self, VolFileId id) {
    OpenFile* f = file_of(self, id);
    if (!f) return false;
    bool flushed = true;
    if (f->written) {
        flushed = host_flush(f->fd);
        if (f->created) flushed = host_flush_entry(f->path) && flushed;
    }
    flushed = host_close(f->fd) && flushed;
    vol(self).files.erase(id);
    return flushed;
}

uint16_t set_read_only(void*, const VolNode& node, bool read_only) {
    return host_set_read_only(node.where, read_only);
}

uint16_t remove(void*, const VolNode& node) {
    return host_remove(node.where);
}

constexpr VolumeOps HOST_OPS = {
    resolve, open,     create,   read,  write,         set_size,
    size,    get_time, set_time, close, set_read_only, remove,
};

}  // namespace

void volume_host_set_clock(const HostListingClock& clock) {
    listing_clock = clock;
    listings.clear();
}

uint32_t volume_host_kept_out(const Volume& v) {
    return v.ops == &HOST_OPS ? static_cast<const HostVolume*>(v.state.get())->kept_out : 0;
}

Volume volume_host(const std::string& dir) {
    host_files_init();
    auto state = std::make_shared<HostVolume>();
    state->dir = dir;
    return Volume{&HOST_OPS, state};
}
