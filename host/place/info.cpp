// `zrsedit --info`: the container, its geometry, the partitions, the FAT volumes and the save
// directories, as the editor would see them, printed from the records the image code fills.
#include "host/place/info.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "host/place/image.h"
#include "host/place/image_volume.h"
#include "machine/disk/disk.h"
#include "machine/disk/fat_info.h"
#include "machine/disk/partition.h"
#include "machine/dos/hostfile.h"

namespace {

// Just the low eight bits are printed, so 0x1A1 would come out as "0xA1" and the text fits the
// buffer for any value.
std::string hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
    return b;
}

// The top bit is dropped before the match, so 0x21 and 0xA1 get the same name. The name is wording
// alone: whether a partition is mounted hangs on Partition::fat, not on this table.
const char* sid_name(uint8_t sid) {
    switch (sid & 0x7F) {
        case 0x01: return "FAT12";
        case 0x11: return "FAT16 (under 32 MB)";
        case 0x21: return "FAT16 (32 MB or more)";
        case 0x61: return "FAT32";
        default: return "not DOS";
    }
}

std::string volume_line(const FatVolume& vol) {
    const FatInfo i = fat_info(vol);
    return "  FAT" + std::to_string(i.bits) + ", " + std::to_string(i.bytes_per_sector) +
           " bytes per sector, " + std::to_string(i.bytes_per_cluster) + " bytes per cluster, " +
           std::to_string(i.free_clusters * i.bytes_per_cluster) + " bytes free of " +
           std::to_string(i.clusters * i.bytes_per_cluster) + "\n";
}

// Returns the usage status, so that a caller can end with `return refuse(...)`.
int refuse(const std::string& line) {
    std::fprintf(stderr, "zrsedit: %s\n", line.c_str());
    return EXIT_USAGE;
}

// A folder: the save files the editor's file list finds in it.
int folder_info(const std::string& dir) {
    std::vector<std::string> names;
    if (!host_list_dir(dir, names)) return refuse("'" + dir + "' cannot be read");
    std::string out = dir + ": a folder\n";
    int found = 0;
    // The slot number drives the outer loop, so the files come out in slot order whatever order
    // the host lists them in. On a host that tells case apart, "save1.zrs" and "SAVE1.ZRS" both
    // match slot 1 and count as two.
    for (int n = 0; n <= 9; n++) {
        const std::string want = "SAVE" + std::to_string(n) + ".ZRS";
        for (const std::string& name : names) {
            std::string upper = name;
            // Names may hold bytes above 0x7F, and std::toupper is undefined for a negative char,
            // hence the cast.
            for (char& c : upper) c = char(std::toupper(uint8_t(c)));
            if (upper != want) continue;
            struct stat st {};
            // stat follows links, so a link to a regular file is listed; a directory of that name,
            // or a file gone since the listing, is passed over.
            if (::stat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            std::tm t{};
            host_local_time(int64_t(st.st_mtime), t);
            char when[32];
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &t);
            out += "  " + name + "  " + std::to_string(uint64_t(st.st_size)) + " bytes  " + when +
                   "\n";
            found++;
        }
    }
    out += found ? std::to_string(found) + " save file(s)\n" : "no save files\n";
    std::fputs(out.c_str(), stdout);
    return EXIT_OK;
}

// A mounted volume with the options that lead to it. These are gathered over all disks first and
// searched for saves afterwards, so the shared pointer has to keep the volume once the loop's own
// DiskImage is gone.
struct Found {
    std::string prefix;  // "--partition N " / "--disk N " where the image needs it
    std::shared_ptr<FatVolume> fat;
};

// One disk of the image: its container line (named "disk N" when the file holds several),
// its partitions and volumes into `out`, its FAT volumes into `places`. False with the
// refusal line in `error`.
bool disk_report(const std::string& image, const DiskImage& disk, const std::string& disk_prefix,
                 const std::string& head, std::string& out, std::vector<Found>& places,
                 std::string& error) {
    const SectorDevice& dev = disk.device;
    // A raw floppy is read in units smaller than its sectors: its geometry tells their size.
    const uint64_t bytes = dev.sectors * dev.sector_size,
                   chs = uint64_t(disk.cylinders) * disk.heads * disk.track_sectors;
    // With 77 cylinders, 2 heads and 8 sectors a track, chs is 1232; 1261568 bytes divide evenly
    // into 1024 each, whatever unit the device reads in. A geometry of zero, or one that does not
    // divide the size evenly, falls back to the device's own unit.
    const uint64_t sector = chs && bytes % chs == 0 ? bytes / chs : dev.sector_size;
    out += head + ": " + disk.kind + ", " + std::to_string(disk.cylinders) + " cylinders x " +
           std::to_string(disk.heads) + " heads x " + std::to_string(disk.track_sectors) +
           " sectors, " + std::to_string(sector) + "-byte sectors (" + std::to_string(bytes) +
           " bytes" + (dev.read_only ? ", read-only" : "") + ")\n";
    // A floppy has no partition table: the whole device is mounted as one volume, and a failed
    // mount refuses the disk.
    if (!disk.hard_disk) {
        auto fat = fat_mount(dev, error);
        // The right-hand side is built from the old text of `error` before the assignment replaces
        // it; the comma then makes the result false.
        if (!fat) return error = image + ": " + error, false;
        out += volume_line(*fat);
        places.push_back({disk_prefix, fat});
        return true;
    }
    std::vector<Partition> parts;
    if (!partitions_read(disk, parts, error)) return error = image + ": " + error, false;
    if (parts.empty()) return error = image + ": the partition table holds no partition", false;
    // Counted before any mount is tried: of two FAT partitions with one unusable, the other still
    // gets its --partition option.
    unsigned fat_parts = 0;
    for (const Partition& p : parts) fat_parts += p.fat;
    // `places` may already hold volumes of earlier disks, so this disk is judged by what it adds,
    // not by whether the list is empty.
    const size_t before = places.size();
    for (const Partition& p : parts) {
        // Sectors in one cylinder: with 8 heads of 17 sectors that is 136, so a partition starting
        // at sector 272 is shown at cylinder 2.
        const uint64_t per_cyl = uint64_t(disk.heads) * disk.track_sectors;
        out += "partition " + std::to_string(p.number) + " \"" + image_name_text(p.name) +
               "\": mid " + hex2(p.mid) + ", sid " + hex2(p.sid) + " " + sid_name(p.sid) +
               ", start sector " + std::to_string(p.first) + " (cylinder " +
               std::to_string(p.first / per_cyl) + "), " + std::to_string(p.sectors) +
               " sectors, " + (p.bootable ? "bootable" : "not bootable") + ", " +
               (p.active ? "active" : "sleeping") + "\n";
        if (!p.fat) {
            out += "  not a FAT partition\n";
            continue;
        }
        // A separate string, so that one bad partition becomes a line of the report and the loop
        // goes on; `error` is kept for refusing the whole disk.
        std::string why;
        auto fat = fat_mount(device_slice(dev, p.first, p.sectors), why);
        if (!fat) {
            out += "  cannot be used: " + why + "\n";
            continue;
        }
        out += volume_line(*fat);
        places.push_back(
            {(fat_parts > 1 ? "--partition " + std::to_string(p.number) + " " : "") + disk_prefix,
             fat});
    }
    if (places.size() == before)
        return error = image + ": no FAT partition that can be used", false;
    return true;
}

}  // namespace

int info_print(const Options& o) {
    const std::string dir = o.dir.empty() ? "." : o.dir;
    struct stat st {};
    std::string image = dir, inner;
    const bool exists = ::stat(dir.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return folder_info(dir);
    // An existing regular file is taken whole as the image, even with "::" in its name; the split
    // is tried only when DIR as given is no such file.
    if (!(exists && S_ISREG(st.st_mode)) && !image_split_arg(dir, image, inner))
        return refuse("'" + dir + "' is not a directory or a disk image");
    DiskImage disk;
    std::string error;
    if (!disk_open(image, unsigned(o.disk), disk, error)) {
        // An empty kind means that no container was recognised, so the general line is used;
        // otherwise the reason from disk_open is passed on as it is.
        if (disk.kind.empty())
            return refuse("'" + image + "' is not a directory or a disk image known here");
        return refuse(error);
    }
    std::string out;
    std::vector<Found> places;
    if (o.disk == 0 && disk.disks > 1) {
        // Every disk of the file, each named by the --disk N that opens it.
        out +=
            image + ": " + disk.kind + " file holding " + std::to_string(disk.disks) + " disks\n";
        for (unsigned k = 1; k <= disk.disks; k++) {
            const std::string n = std::to_string(k);
            DiskImage each;
            // A disk that fails to open or to report leaves its line and the next one is tried;
            // the image is refused only when none gave a volume.
            if (!disk_open(image, k, each, error)) {
                out += "disk " + n + ": cannot be used: " + error + "\n";
                continue;
            }
            if (!disk_report(image, each, "--disk " + n + " ", "disk " + n, out, places, error))
                out += "  cannot be used: " + error + "\n";
        }
        if (places.empty()) return refuse(image + ": no disk of it can be used");
    } else {
        // The first disk opens without the option, so `--disk 1` adds no prefix here, unlike in
        // the listing of all disks above.
        const std::string disk_prefix = o.disk > 1 ? "--disk " + std::to_string(o.disk) + " " : "";
        if (!disk_report(image, disk, disk_prefix, image, out, places, error)) return refuse(error);
    }
    std::vector<std::string> lines;
    for (const Found& p : places)
        for (const std::string& d : fat_find_dirs_holding(*p.fat, is_save_file_name))
            lines.push_back(p.prefix + image + "::" + image_name_text(d));
    if (lines.empty()) {
        out += "no save files in the image: " + image + " alone starts in the root of " +
               (disk.hard_disk   ? "the first FAT partition"
                : disk.disks > 1 ? "disk 1"
                                 : "the volume") +
               "\n";
    } else {
        out += "save directories (" + std::to_string(lines.size()) +
               "), each as the command "
               "line opens it:\n";
        for (const std::string& l : lines) out += l + "\n";
    }
    // Printed only now that the whole report is built, so a refusal on the way leaves standard
    // output empty.
    std::fputs(out.c_str(), stdout);
    return EXIT_OK;
}
