// The disk-image kind of the DOS file tests' volume: the FAT volume of a 2HD FDI made by
// mformat. The tests' own files are put and read back through the volume's operations, so the
// volume the machine holds stays the one on the disk.
#include <algorithm>

#include "machine/disk/fat_internal.h"
#include "machine/disk/image_survey.h"
#include "tests/support/disk_fixture.h"
#include "tests/machine/test_volume.h"

namespace {

// Everything one test volume owns, handed to the operations below as a void pointer. `fat` and
// `vol` are two ways to the same mounted FAT volume, one for the internal FAT calls and one for
// the volume operations. `fat` stays null when the image could not be made.
struct ImageVol {
    disk_fixture::Scratch scratch;
    std::shared_ptr<FatVolume> fat;
    Volume vol;
};

ImageVol& iv(void* v) {
    return *static_cast<ImageVol*>(v);
}

// The name as a path from the root, so the DOS current directory plays no part: "SUB/A.DAT"
// becomes "\SUB\A.DAT".
std::string dos_path(const std::string& name) {
    std::string p = "\\" + name;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

VolNode resolve(ImageVol& v, const std::string& path) {
    VolNode n;
    v.vol.ops->resolve(v.vol.state.get(), path, n);
    return n;
}

// The directory a test names ("" for the top) as a path from the root.
std::string dir_path(const std::string& dir) {
    return dir.empty() ? std::string("\\") : dos_path(dir);
}

// On a failure the ImageVol comes back with `fat` null rather than as a null pointer, and `boot`
// then reports it.
std::shared_ptr<void> make() {
    auto v = std::make_shared<ImageVol>();
    const std::string raw = v->scratch.path("fd.hdm"), fdi = v->scratch.path("game.fdi");
    if (!disk_fixture::make_2hd(raw)) return v;
    disk_fixture::save(fdi, disk_fixture::fdi_of(disk_fixture::load(raw)));
    ImageSurvey m;
    std::string error;
    if (image_survey(fdi, 0, nullptr, nullptr, m, error) && m.volumes[0].fat) {
        v->fat = m.volumes[0].fat;
        v->vol = fat_volume(v->fat);
    }
    return v;
}

bool boot(void* p, MachineConfig cfg, const std::string& dir, std::string* error) {
    ImageVol& v = iv(p);
    std::string why;
    // With `fat` null the second test is not run, so `why` stays empty and the error reads "no
    // image".
    if (!v.fat || !fat_change_dir(*v.fat, dir_path(dir), why)) {
        if (error) *error = why.empty() ? "no image" : why;
        return false;
    }
    cfg.volume = v.vol;
    return machine_boot(cfg, error);
}

void make_dir(void* p, const std::string& name) {
    ImageVol& v = iv(p);
    std::string path, why;
    // Each pass takes a longer prefix of the name: "A/B/C" gives "\A", "\A\B" and "\A\B\C". On the
    // last one `slash` is npos, so substr takes the whole name and the loop ends.
    for (size_t at = 0; at != std::string::npos;) {
        const size_t slash = name.find('/', at);
        path = dos_path(name.substr(0, slash));
        // Levels that exist already are passed over, so files put in the same directory can share
        // it.
        if (resolve(v, path).type == VOL_NONE) fat_make_dir(*v.fat, path, why);
        at = slash == std::string::npos ? slash : slash + 1;
    }
}

void put(void* p, const std::string& name, const std::string& bytes, bool read_only) {
    ImageVol& v = iv(p);
    void* self = v.vol.state.get();
    if (const size_t slash = name.rfind('/'); slash != std::string::npos)
        make_dir(p, name.substr(0, slash));
    const std::string path = dos_path(name);
    // A read-only file of that name loses the flag first, so that it can be replaced. The path is
    // resolved again for each operation, because an earlier node would still carry the old flag.
    if (resolve(v, path).read_only) v.vol.ops->set_read_only(self, resolve(v, path), false);
    VolFileId f = 0;
    if (v.vol.ops->create(self, resolve(v, path), false, f) != 0) return;
    v.vol.ops->write(self, f, 0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    v.vol.ops->close(self, f);
    // The flag goes on last, once the bytes are written and the file is closed.
    if (read_only) v.vol.ops->set_read_only(self, resolve(v, path), true);
}

bool get(void* p, const std::string& name, std::string& bytes) {
    ImageVol& v = iv(p);
    void* self = v.vol.state.get();
    const VolNode n = resolve(v, dos_path(name));
    VolFileId f = 0;
    if (n.type != VOL_FILE || v.vol.ops->open(self, n, 0, f) != 0) return false;
    // One read of at most 1 MiB; `got` then cuts the buffer to what was read, so an empty file
    // gives an empty string.
    bytes.assign(1 << 20, '\0');
    size_t got = 0;
    const bool ok =
        v.vol.ops->read(self, f, 0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), got);
    bytes.resize(got);
    v.vol.ops->close(self, f);
    return ok;
}

std::vector<std::string> list(void* p, const std::string& dir) {
    ImageVol& v = iv(p);
    std::vector<std::string> names;
    // A trailing separator resolves to the directory itself, its first cluster in `where`.
    const VolNode n = resolve(v, dir.empty() ? "\\" : dos_path(dir) + "\\");
    if (n.type != VOL_DIR) return names;
    const uint32_t first = le32(reinterpret_cast<const uint8_t*>(n.where.data()));
    std::vector<uint32_t> sectors;
    if (!dir_sectors(*v.fat, first, sectors)) return names;
    std::vector<uint8_t> buf(v.fat->bps);
    for (uint32_t s : sectors) {
        if (!read_sector(*v.fat, s, buf.data())) break;
        // A directory entry takes 32 bytes, so a sector of 1024 bytes holds 32 of them.
        for (uint32_t i = 0; i < v.fat->bps / 32; i++) {
            const uint8_t* e = &buf[i * 32];
            // No entry after the end mark is in use, so this leaves both loops; the comma sorts
            // the names before they are returned.
            if (e[0] == ENTRY_END) return std::sort(names.begin(), names.end()), names;
            if (e[0] == ENTRY_DELETED || e[0] == '.' || e[11] == ATTR_LONG_NAME ||
                (e[11] & ATTR_LABEL))
                continue;
            names.push_back(entry_name(e));
        }
    }
    // Reached when the directory fills its last sector with no end mark, or when a sector could
    // not be read.
    std::sort(names.begin(), names.end());
    return names;
}

bool is_dir(void* p, const std::string& name) {
    return resolve(iv(p), dos_path(name)).type == VOL_DIR;
}

bool read_only(void* p, const std::string& name) {
    return resolve(iv(p), dos_path(name)).read_only;
}

void set_time(void* p, const std::string& name, const std::tm& local) {
    ImageVol& v = iv(p);
    void* self = v.vol.state.get();
    VolFileId f = 0;
    if (v.vol.ops->open(self, resolve(v, dos_path(name)), 0, f) != 0) return;
    // DOS counts years from 1980 and months from 1, `tm` from 1900 and 0: 15 June 1995 packs as
    // 15, 6, 15, or 0x1ECF. Seconds are stored halved, so 13:45:31 becomes 0x6DAF and reads back
    // as 13:45:30.
    v.vol.ops->set_time(
        self, f, uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday),
        uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2));
    v.vol.ops->close(self, f);
}

std::tm get_time(void* p, const std::string& name) {
    ImageVol& v = iv(p);
    void* self = v.vol.state.get();
    // A file that cannot be opened gives this zeroed time. The weekday, day of the year and
    // daylight-saving fields stay zero in either case.
    std::tm lt{};
    VolFileId f = 0;
    if (v.vol.ops->open(self, resolve(v, dos_path(name)), 0, f) != 0) return lt;
    uint16_t date = 0, time = 0;
    v.vol.ops->get_time(self, f, date, time);
    v.vol.ops->close(self, f);
    lt.tm_year = (date >> 9) + 80;
    lt.tm_mon = ((date >> 5) & 15) - 1;
    lt.tm_mday = date & 31;
    lt.tm_hour = time >> 11;
    lt.tm_min = (time >> 5) & 63;
    lt.tm_sec = (time & 31) * 2;
    return lt;
}

// Slots in the table may be free, so its size is not the answer. The operations above close what
// they open before they return and add nothing to the count.
size_t open_files(void* p) {
    const auto& files = iv(p).fat->files;
    return size_t(
        std::count_if(files.begin(), files.end(), [](const FatOpen& f) { return f.used; }));
}

}  // namespace

// The order must follow the fields of TestVolumeKind: `is_dir` and `read_only` have the same
// signature, so the compiler would accept them swapped.
const TestVolumeKind DISK_IMAGE_VOLUME = {
    "DiskImage", make,   boot,      put,      make_dir, get,
    list,        is_dir, read_only, set_time, get_time, open_files,
};
