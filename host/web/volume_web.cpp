#include "host/web/volume_web.h"

#include <map>

#include "host/place/image.h"
#include "machine/dos/dos.h"
#include "machine/dos/hostfile.h"

namespace {

// A file as the folder holds it, to put the copy back to after a refused write-back.
struct Held {
    bool exists = false;
    std::vector<uint8_t> bytes;
    int64_t modified = 0;
};

struct Tracked {
    std::string where;
    bool written = false;
    Held before;  // for files opened to write
};

struct WebVolume {
    Volume host;  // the copy: a host folder, or the FAT volume of an image
    WebFolder folder;
    std::string image;  // the copy of the image ("" for a folder)
    std::shared_ptr<FatVolume> fat;
    // The old bytes of the sectors changed since the user's image last took the copy.
    std::shared_ptr<SectorJournal> journal;
    // The copy could not be put back after a refusal: it no longer matches the user's image,
    // so nothing more is written into it.
    bool astray = false;
    std::map<VolFileId, Tracked> files;
    bool slot_open = false;
};

WebVolume& vol(void* self) {
    return *static_cast<WebVolume*>(self);
}
void* inner(void* self) {
    return vol(self).host.state.get();
}
const VolumeOps& ops(void* self) {
    return *vol(self).host.ops;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The editor's save files, in any case.
bool is_save(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return is_save_file_name(name);
}

Held hold(const std::string& path) {
    Held h;
    uint16_t error = 0;
    HostFd fd = host_open(path, HostAccess::read, error);
    if (fd == HOST_NO_FILE) return h;
    uint64_t size = 0;
    size_t got = 0;
    if (host_size(fd, size)) {
        h.bytes.resize(size_t(size));
        h.exists = host_read_at(fd, 0, h.bytes.data(), h.bytes.size(), got) &&
                   got == h.bytes.size() && host_modified(fd, h.modified);
    }
    host_close(fd);
    return h;
}

// The copy back to what the folder holds: the old bytes and time, or no file.
void put_back(const std::string& path, const Held& h) {
    if (!h.exists) {
        host_remove(path);
        return;
    }
    uint16_t error = 0;
    HostFd fd = host_open_truncate(path, error);
    if (fd == HOST_NO_FILE) fd = host_create_new(path, false, error);  // deleted meanwhile
    if (fd == HOST_NO_FILE) return;
    HostWrite result = HostWrite::all;
    host_write_at(fd, 0, h.bytes.data(), h.bytes.size(), result);
    host_set_modified(fd, h.modified);
    host_close(fd);
}

// After a change in the copy: the closed file (or the whole image) goes to the folder; when
// the change failed or the folder refused it, the copy is put back to what the folder holds.
bool send_back(WebVolume& v, const std::string& where, const Held& before, bool done) {
    if (v.image.empty()) {
        Held now = hold(where);
        if (done && now.exists && v.folder.write(base_name(where), now.bytes)) return true;
        put_back(where, before);
        return false;
    }
    Held now = hold(v.image);
    if (done && now.exists && v.folder.write(base_name(v.image), now.bytes)) {
        v.journal->old.clear();
        return true;
    }
    if (!journal_undo(*v.journal) || !fat_reload(*v.fat)) v.astray = true;
    return false;
}

void resolve(void* self, const std::string& dos_name, VolNode& out) {
    ops(self).resolve(inner(self), dos_name, out);
}

uint16_t open(void* self, const VolNode& node, int mode, VolFileId& file) {
    WebVolume& v = vol(self);
    if (is_save(node.name)) v.slot_open = mode != 0;
    if (mode != 0 && v.astray) return DOS_ERR_ACCESS_DENIED;
    Held before = mode != 0 && v.image.empty() ? hold(node.where) : Held{};
    const uint16_t error = ops(self).open(inner(self), node, mode, file);
    if (error == 0) vol(self).files[file] = Tracked{node.where, false, std::move(before)};
    return error;
}

uint16_t create(void* self, const VolNode& node, bool read_only, VolFileId& file) {
    if (vol(self).astray) return DOS_ERR_ACCESS_DENIED;
    Held before = node.type == VOL_FILE && vol(self).image.empty() ? hold(node.where) : Held{};
    const uint16_t error = ops(self).create(inner(self), node, read_only, file);
    // A new or emptied file goes back even when nothing is written into it.
    if (error == 0) vol(self).files[file] = Tracked{node.where, true, std::move(before)};
    return error;
}

bool read(void* self, VolFileId file, uint64_t at, uint8_t* buf, size_t n, size_t& got) {
    return ops(self).read(inner(self), file, at, buf, n, got);
}

void mark_written(void* self, VolFileId file) {
    auto it = vol(self).files.find(file);
    if (it != vol(self).files.end()) it->second.written = true;
}

VolStored write(void* self, VolFileId file, uint64_t at, const uint8_t* buf, size_t n) {
    mark_written(self, file);
    return ops(self).write(inner(self), file, at, buf, n);
}

VolStored set_size(void* self, VolFileId file, uint64_t size) {
    mark_written(self, file);
    return ops(self).set_size(inner(self), file, size);
}

bool size(void* self, VolFileId file, uint64_t& out) {
    return ops(self).size(inner(self), file, out);
}

bool get_time(void* self, VolFileId file, uint16_t& date, uint16_t& time) {
    return ops(self).get_time(inner(self), file, date, time);
}

bool set_time(void* self, VolFileId file, uint16_t date, uint16_t time) {
    return ops(self).set_time(inner(self), file, date, time);
}

// The copy is closed first; then a written file goes back whole, and only a file the folder
// took counts as closed well.
bool close(void* self, VolFileId file) {
    WebVolume& v = vol(self);
    auto it = v.files.find(file);
    bool flushed = ops(self).close(inner(self), file);
    if (it == v.files.end()) return flushed;
    Tracked t = std::move(it->second);
    v.files.erase(it);
    if (!t.written) return flushed;
    return send_back(v, t.where, t.before, flushed);
}

uint16_t set_read_only(void* self, const VolNode& node, bool read_only) {
    return ops(self).set_read_only(inner(self), node, read_only);
}

uint16_t remove(void* self, const VolNode& node) {
    WebVolume& v = vol(self);
    if (!v.image.empty()) {
        if (v.astray) return DOS_ERR_ACCESS_DENIED;
        const uint16_t error = ops(self).remove(inner(self), node);
        if (error != 0) return error;
        return send_back(v, "", Held{}, true) ? 0 : DOS_ERR_ACCESS_DENIED;
    }
    Held before = hold(node.where);
    const uint16_t error = ops(self).remove(inner(self), node);
    if (error != 0 || vol(self).folder.remove(base_name(node.where))) return error;
    put_back(node.where, before);
    return DOS_ERR_ACCESS_DENIED;
}

constexpr VolumeOps WEB_OPS = {resolve, open,     create,   read,  write,         set_size,
                               size,    get_time, set_time, close, set_read_only, remove};

}  // namespace

Volume volume_web(const std::string& dir, WebFolder folder) {
    auto state = std::make_shared<WebVolume>();
    state->host = volume_host(dir);
    state->folder = folder;
    Volume v;
    v.ops = &WEB_OPS;
    v.state = state;
    return v;
}

Volume volume_web_image(std::shared_ptr<FatVolume> fat, std::shared_ptr<SectorJournal> journal,
                        const std::string& image, WebFolder folder) {
    auto state = std::make_shared<WebVolume>();
    state->host = fat_volume(fat);
    state->folder = folder;
    state->image = image;
    state->journal = std::move(journal);
    state->fat = std::move(fat);
    Volume v;
    v.ops = &WEB_OPS;
    v.state = state;
    return v;
}

bool volume_web_slot_open(const Volume& v) {
    return v.ops == &WEB_OPS && static_cast<const WebVolume*>(v.state.get())->slot_open;
}
