// One save (the backup, then the save file, as the editor writes them) into a 2HD FDI and into
// a 40 MB HDI, beside the same save into a host folder: the writes that reach the medium, their
// bytes, the syncs, and the wall time per save (median of many; bound 3x the folder's time).
// Inside an image the medium is the image's sectors; in a folder, the host files' writes and
// flushes as the folder kind makes them (one write per DOS write, a flush of each written file
// at its close and of the folder for a file it made). The images once more with their syncs
// counted but not made show that the syncs are the whole of the cost. A dynamic VHD last, put
// back before each save so that every save allocates a block, counted at the image file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/save.h"
#include "host/place/image_volume.h"
#include "machine/disk/device.h"
#include "machine/disk/disk.h"
#include "machine/disk/fat.h"
#include "machine/disk/fat_internal.h"
#include "machine/disk/image_file.h"
#include "machine/machine.h"

namespace {

struct Counts {
    uint64_t writes = 0, bytes = 0, syncs = 0;
};

// ---- the image's sector device, counted

struct CountedDevice {
    SectorDevice inner;
    Counts n;
    bool flush = true;  // false: syncs are counted but not made, to show what they cost
};
CountedDevice& dev_of(void* self) {
    return *static_cast<CountedDevice*>(self);
}
bool c_read(void* self, uint64_t s, uint32_t k, uint8_t* b) {
    return device_read(dev_of(self).inner, s, k, b);
}
bool c_write(void* self, uint64_t s, uint32_t k, const uint8_t* b) {
    CountedDevice& d = dev_of(self);
    d.n.writes++;
    d.n.bytes += uint64_t(k) * d.inner.sector_size;
    return device_write(d.inner, s, k, b);
}
bool c_begin(void* self) {
    return device_begin_write(dev_of(self).inner);
}
void c_end(void* self) {
    device_end_write(dev_of(self).inner);
}
bool c_sync(void* self) {
    dev_of(self).n.syncs++;
    return !dev_of(self).flush || device_sync(dev_of(self).inner);
}
bool c_faulty(void* self, uint64_t s, uint32_t k) {
    return device_faulty(dev_of(self).inner, s, k);
}
constexpr SectorDeviceOps COUNTED_OPS = {c_read, c_write, c_begin, c_end, c_sync, c_faulty};

// ---- the host folder's volume, counted as it reaches the host

struct CountedVolume {
    Volume inner;
    Counts n;
    std::vector<std::pair<VolFileId, int>> flushes;  // per open file: the flushes its close makes
};
CountedVolume& vol_of(void* self) {
    return *static_cast<CountedVolume*>(self);
}
void* in(void* self) {
    return vol_of(self).inner.state.get();
}
const VolumeOps& ops(void* self) {
    return *vol_of(self).inner.ops;
}
void v_resolve(void* self, const std::string& name, VolNode& out) {
    ops(self).resolve(in(self), name, out);
}
uint16_t v_open(void* self, const VolNode& node, int mode, VolFileId& f) {
    return ops(self).open(in(self), node, mode, f);
}
uint16_t v_create(void* self, const VolNode& node, bool ro, VolFileId& f) {
    const uint16_t e = ops(self).create(in(self), node, ro, f);
    if (e == 0) vol_of(self).flushes.emplace_back(f, node.type == VOL_NONE ? 2 : 1);
    return e;
}
bool v_read(void* self, VolFileId f, uint64_t at, uint8_t* b, size_t n, size_t& got) {
    return ops(self).read(in(self), f, at, b, n, got);
}
VolStored v_write(void* self, VolFileId f, uint64_t at, const uint8_t* b, size_t n) {
    CountedVolume& v = vol_of(self);
    v.n.writes++;
    v.n.bytes += n;
    auto it = std::find_if(v.flushes.begin(), v.flushes.end(),
                           [&](const auto& p) { return p.first == f; });
    if (it == v.flushes.end()) v.flushes.emplace_back(f, 1);
    return ops(self).write(in(self), f, at, b, n);
}
VolStored v_set_size(void* self, VolFileId f, uint64_t size) {
    return ops(self).set_size(in(self), f, size);
}
bool v_size(void* self, VolFileId f, uint64_t& size) {
    return ops(self).size(in(self), f, size);
}
bool v_get_time(void* self, VolFileId f, uint16_t& d, uint16_t& t) {
    return ops(self).get_time(in(self), f, d, t);
}
bool v_set_time(void* self, VolFileId f, uint16_t d, uint16_t t) {
    return ops(self).set_time(in(self), f, d, t);
}
bool v_close(void* self, VolFileId f) {
    CountedVolume& v = vol_of(self);
    auto it = std::find_if(v.flushes.begin(), v.flushes.end(),
                           [&](const auto& p) { return p.first == f; });
    if (it != v.flushes.end()) {
        v.n.syncs += uint64_t(it->second);
        v.flushes.erase(it);
    }
    return ops(self).close(in(self), f);
}
uint16_t v_set_read_only(void* self, const VolNode& node, bool ro) {
    return ops(self).set_read_only(in(self), node, ro);
}
uint16_t v_remove(void* self, const VolNode& node) {
    return ops(self).remove(in(self), node);
}
constexpr VolumeOps COUNTED_VOLUME = {v_resolve,  v_open,     v_create,        v_read,
                                      v_write,    v_set_size, v_size,          v_get_time,
                                      v_set_time, v_close,    v_set_read_only, v_remove};

bool sh(const std::string& cmd) {
    return std::system(
               ("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 " + cmd + " >/dev/null 2>&1").c_str()) == 0;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// A 2HD FDI holding `save` as SAVE0.ZRS in its root.
bool make_fdi(const std::string& dir, const std::string& save, const std::string& path) {
    const std::string raw = dir + "/fd.hdm";
    if (!sh("mformat -C -i " + raw + " -t 77 -h 2 -s 8 -S 3 -c 1 -r 6 -L 2 -m 0xFE ::") ||
        !sh("mcopy -i " + raw + " " + save + " ::SAVE0.ZRS"))
        return false;
    std::vector<uint8_t> h(4096, 0);
    put32(h, 4, 0x90);
    put32(h, 8, 4096);
    put32(h, 12, 1232 * 1024);
    put32(h, 16, 1024);
    put32(h, 20, 8);
    put32(h, 24, 2);
    put32(h, 28, 77);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(h.data()), std::streamsize(h.size()));
    out << std::ifstream(raw, std::ios::binary).rdbuf();
    return bool(out);
}

// A 40 MB HDI (17 sectors x 8 heads x 602 cylinders of 512 bytes), one FAT16 partition from
// cylinder 1 with 1024-byte logical sectors, SAVE0.ZRS in \GAME.
constexpr uint64_t HD_CYL = 17 * 8 * 512, HD_BYTES = HD_CYL * 602;
bool make_hdi(const std::string& save, const std::string& path) {
    std::vector<uint8_t> h(4096 + 1024, 0);
    put32(h, 8, 4096);
    put32(h, 12, uint32_t(HD_BYTES));
    put32(h, 16, 512);
    put32(h, 20, 17);
    put32(h, 24, 8);
    put32(h, 28, 602);
    uint8_t* e = &h[4096 + 512];
    e[0] = 0xA0;
    e[1] = 0xA1;
    e[10] = 1;
    e[14] = 601 & 0xFF;
    e[15] = 601 >> 8;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(h.data()), h.size());
    std::filesystem::resize_file(path, 4096 + HD_BYTES);
    const std::string at = path + "@@" + std::to_string(4096 + HD_CYL);
    return sh("mformat -i " + at + " -T " + std::to_string((HD_BYTES - HD_CYL) / 1024) +
              " -h 8 -s 17 -S 3 -H 136 -c 2 -r 96 -m 0xF8 ::") &&
           sh("mmd -i " + at + " ::GAME") &&
           sh("mcopy -i " + at + " " + save + " ::GAME/SAVE0.ZRS");
}

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int SAVES = 101;

struct Result {
    bool ok = false;
    double median_ms = 0;
    Counts per_save;  // of the first save (no backup yet); the later ones are alike
    Counts later;     // of a save over the backup
};

// `SAVES` saves on a machine working on `cfg`'s volume; `counts` is read after each.
Result run(MachineConfig cfg, const Counts* counts) {
    Result r;
    std::string error;
    if (!machine_boot(cfg, &error)) {
        std::fprintf(stderr, "save_bench: %s\n", error.c_str());
        return r;
    }
    SaveImage loaded, edit;
    for (size_t i = 0; i < loaded.bytes.size(); i++) loaded.bytes[i] = uint8_t(i * 7);
    std::vector<double> t;
    Counts before = *counts;
    for (int i = 0; i < SAVES; i++) {
        edit = loaded;
        edit.bytes[200] = uint8_t(i);
        const double t0 = now_ms();
        if (save_write("SAVE0.ZRS", "SAVE0.old", &loaded, &edit) != 0) {
            machine_halt();
            return r;
        }
        t.push_back(now_ms() - t0);
        const Counts now = *counts;
        const Counts d{now.writes - before.writes, now.bytes - before.bytes,
                       now.syncs - before.syncs};
        if (i == 0) r.per_save = d;
        if (i == 1) r.later = d;
        before = now;
        loaded = edit;
    }
    machine_halt();
    std::sort(t.begin(), t.end());
    r.median_ms = t[t.size() / 2];
    r.ok = true;
    return r;
}

void print(const char* name, const Result& r, double folder_ms, bool bound) {
    std::printf("  %-12s %7.3f ms", name, r.median_ms);
    if (bound)
        std::printf("  %5.2fx the folder  bound 3.00x  %-4s", r.median_ms / folder_ms,
                    r.median_ms <= 3 * folder_ms ? "ok" : "OVER");
    else
        std::printf("  %-37s",
                    folder_ms == r.median_ms ? "(baseline)" : "(syncs counted, not made)");
    std::printf(
        "  first save: %llu writes, %llu bytes, %llu syncs; over the backup: %llu, %llu, "
        "%llu\n",
        (unsigned long long)r.per_save.writes, (unsigned long long)r.per_save.bytes,
        (unsigned long long)r.per_save.syncs, (unsigned long long)r.later.writes,
        (unsigned long long)r.later.bytes, (unsigned long long)r.later.syncs);
}

uint64_t be(const std::vector<uint8_t>& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | b[at + i];
    return v;
}

std::vector<uint8_t> load(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

bool mount(const std::string& path, ImageMounted& m) {
    ImageRequest req;
    req.image = path;
    req.dir = "\\SAVEDATA";
    req.dir_given = true;
    std::string error;
    std::vector<std::string> several;
    if (image_volume_open(req, m, error, several)) return true;
    std::fprintf(stderr, "save_bench: %s\n", error.c_str());
    return false;
}

// The demo's dynamic VHD with a filler up to the end of the first block its volume's free
// clusters lie in, so that the next save's new clusters lie in a block not yet allocated; put
// back before each save (outside the time).
bool vhd_allocating(const std::string& dir, double folder_ms) {
    const std::string path = dir + "/game.vhd";
    if (std::system(
            (std::string(ZRS_DEMO_TOOL) + " --image " + path + " >/dev/null 2>&1").c_str()) != 0)
        return false;
    {
        ImageMounted m;
        if (!mount(path, m)) return false;
        const std::vector<uint8_t> file = load(path);
        const uint64_t block = be(file, size_t(be(file, 0x10, 8)) + 32, 4);
        const FatVolume& fv = *m.fat;
        const uint64_t vol_at = 17 * 8 * 512;  // the demo's partition: cylinder 1 on
        const uint64_t at =
            vol_at + (fv.data_start + uint64_t(free_cluster(fv, 2) - 2) * fv.spc) * fv.bps;
        const uint64_t filler = (block - at % block) / cluster_bytes(fv) * cluster_bytes(fv);
        const Volume v = fat_volume(m.fat);
        VolNode n;
        v.ops->resolve(v.state.get(), "\\FILLER.DAT", n);
        VolFileId f = 0;
        const std::vector<uint8_t> bytes(size_t(filler), 0x11);
        if (v.ops->create(v.state.get(), n, false, f) != 0 ||
            v.ops->write(v.state.get(), f, 0, bytes.data(), bytes.size()) != VolStored::all ||
            !v.ops->close(v.state.get(), f))
            return false;
    }
    const std::vector<uint8_t> pristine = load(path);
    std::vector<double> t;
    Result r;
    for (int i = 0; i < SAVES; i++) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(pristine.data()),
                   std::streamsize(pristine.size()));
        ImageMounted m;
        if (!mount(path, m)) return false;
        MachineConfig c;
        c.volume = fat_volume(m.fat);
        std::string error;
        if (!machine_boot(c, &error)) return false;
        SaveImage loaded, edit;
        std::vector<uint8_t> now(SAVE_SIZE);
        size_t got = 0;
        VolNode n;
        c.volume.ops->resolve(c.volume.state.get(), "SAVE0.ZRS", n);
        VolFileId f = 0;
        if (c.volume.ops->open(c.volume.state.get(), n, 0, f) == 0) {
            c.volume.ops->read(c.volume.state.get(), f, 0, loaded.bytes.data(), SAVE_SIZE, got);
            c.volume.ops->close(c.volume.state.get(), f);
        }
        edit = loaded;
        edit.bytes[200] = uint8_t(i);
        // The image put back is on the disk before the time starts: the save's syncs are its own.
        if (!image_file_sync(*m.file)) return false;
        std::vector<ImageFileEvent> log;
        image_file_record(*m.file, &log);
        const double t0 = now_ms();
        const bool saved = save_write("SAVE0.ZRS", "SAVE0.old", &loaded, &edit) == 0;
        t.push_back(now_ms() - t0);
        image_file_record(*m.file, nullptr);
        machine_halt();
        if (!saved) return false;
        Counts k;
        for (const ImageFileEvent& e : log) {
            k.syncs += e.sync;
            k.writes += !e.sync;
            k.bytes += e.bytes.size();
        }
        if (i == 0) r.per_save = r.later = k;
    }
    std::sort(t.begin(), t.end());
    r.median_ms = t[t.size() / 2];
    r.ok = true;
    std::printf("  (a VHD's counts are the image file's, each save allocating a block)\n");
    print("dynamic VHD", r, folder_ms, true);
    return true;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/zrs-save-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl, folder = dir + "/folder", save = dir + "/SAVE0.ZRS";
    std::filesystem::create_directory(folder);
    {
        std::vector<char> b(2326);
        for (size_t i = 0; i < b.size(); i++) b[i] = char(i * 7);
        std::ofstream(save, std::ios::binary).write(b.data(), std::streamsize(b.size()));
    }
    std::filesystem::copy_file(save, folder + "/SAVE0.ZRS");
    const std::string fdi = dir + "/game.fdi", hdi = dir + "/game.hdi";
    bool ok = true;
    std::printf("== A save (backup, then save file) per medium, median of %d saves\n", SAVES);

    auto host = std::make_shared<CountedVolume>();
    host->inner = volume_host(folder);
    MachineConfig cfg;
    cfg.current_dir = folder;
    cfg.volume.ops = &COUNTED_VOLUME;
    cfg.volume.state = host;
    const Result folder_r = run(cfg, &host->n);
    ok = folder_r.ok;
    print("host folder", folder_r, folder_r.median_ms, false);

    for (const auto& [name, path, hard, flush] :
         {std::tuple{"2HD FDI", fdi, false, true}, std::tuple{"40 MB HDI", hdi, true, true},
          std::tuple{"FDI, no sync", fdi, false, false},
          std::tuple{"HDI, no sync", hdi, true, false}}) {
        DiskImage disk;
        std::string error;
        // Each row starts from a fresh image, with no backup yet.
        if (!(hard ? make_hdi(save, path) : make_fdi(dir, save, path)) ||
            !disk_open(path, 0, disk, error)) {
            std::fprintf(stderr, "save_bench: %s: %s\n", name, error.c_str());
            ok = false;
            continue;
        }
        auto counted = std::make_shared<CountedDevice>();
        counted->inner = disk.device;
        counted->flush = flush;
        SectorDevice dev = disk.device;
        dev.ops = &COUNTED_OPS;
        dev.state = counted;
        if (hard) dev = device_slice(dev, HD_CYL / 512, (HD_BYTES - HD_CYL) / 512);
        auto fat = fat_mount(dev, error);
        if (!fat || !fat_change_dir(*fat, hard ? "\\GAME" : "\\", error)) {
            std::fprintf(stderr, "save_bench: %s\n", error.c_str());
            ok = false;
            continue;
        }
        MachineConfig c;
        c.volume = fat_volume(fat);
        const Result r = run(c, &counted->n);
        ok = r.ok && ok;
        print(name, r, folder_r.median_ms, flush);
    }
    if (!vhd_allocating(dir, folder_r.median_ms)) {
        std::fprintf(stderr, "save_bench: the dynamic VHD's row did not run through\n");
        ok = false;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!ok) std::puts("save_bench: a save did not go through");
    return ok ? 0 : 1;
}
