// Opening the FAT volume of a disk image and choosing where the editor starts in it.
#include "machine/disk/image_volume.h"

#include "machine/disk/disk.h"
#include "machine/disk/partition.h"
#include "machine/dos/hostfile.h"

namespace {

struct Found {
    unsigned partition;
    std::shared_ptr<FatVolume> fat;
    std::string dir;
};

std::string with_image(const std::string& image, const std::string& what) {
    return image + ": " + what;
}

}  // namespace

bool image_split_arg(const std::string& arg, std::string& image, std::string& dir) {
    for (size_t at = arg.find("::"); at != std::string::npos; at = arg.find("::", at + 1)) {
        HostStat st;
        const std::string left = arg.substr(0, at);
        if (host_stat(left, true, st) && st.kind == HostNodeKind::file) {
            image = left;
            dir = arg.substr(at + 2);
            return true;
        }
    }
    return false;
}

bool image_volume_open(const ImageRequest& req, ImageMounted& out, std::string& error,
                       std::vector<std::string>& several) {
    several.clear();
    out = ImageMounted{};
    DiskImage disk;
    if (!disk_open(req.image, req.disk, disk, error)) {
        out.no_image = disk.kind.empty();
        return false;
    }
    out.file = disk.file;
    out.write_protected = disk.write_protected;
    if (req.wrap_device) disk.device = req.wrap_device(disk.device);
    // The volumes to look at: the floppy's one, or the FAT partitions of a hard disk; and the
    // partitions that might have held the files but cannot be read.
    std::vector<Found> volumes;
    std::vector<std::string> passed_over;
    if (!disk.hard_disk) {
        if (req.partition != 0)
            return error = with_image(req.image, "--partition is for a hard-disk image"), false;
        auto fat = fat_mount(disk.device, error);
        if (!fat) return error = with_image(req.image, error), false;
        volumes.push_back({0, fat, ""});
    } else {
        std::vector<Partition> parts;
        if (!partitions_read(disk, parts, error))
            return error = with_image(req.image, error), false;
        for (const Partition& p : parts) {
            if (req.partition != 0 && p.number != req.partition) continue;
            if (!p.fat) {
                if (req.partition != 0)
                    return error = with_image(req.image, "partition " + std::to_string(p.number) +
                                                             " is not a FAT partition"),
                           false;
                continue;
            }
            std::string why;
            auto fat = fat_mount(device_slice(disk.device, p.first, p.sectors), why);
            // A damaged partition stops the run when it is the one asked for, or when no other
            // is left to look in.
            if (!fat) {
                why = "partition " + std::to_string(p.number) + ": " + why;
                if (req.partition != 0 || parts.size() == 1)
                    return error = with_image(req.image, why), false;
                passed_over.push_back(why);
                continue;
            }
            volumes.push_back({p.number, fat, ""});
        }
        if (volumes.empty()) {
            if (req.partition != 0)
                return error =
                           with_image(req.image, "no partition " + std::to_string(req.partition)),
                       false;
            return error = with_image(req.image,
                                      passed_over.empty() ? "no FAT partition" : passed_over[0]),
                   false;
        }
        error.clear();
    }
    if (req.dir_given) {
        std::string first_error;
        for (Found& v : volumes) {
            std::string why;
            if (fat_change_dir(*v.fat, req.dir, why)) {
                out.fat = v.fat;
                out.partition = v.partition;
                out.dir = req.dir;
                return true;
            }
            if (first_error.empty()) first_error = why;
        }
        return error = with_image(req.image, first_error), false;
    }
    std::vector<Found> hits;
    for (Found& v : volumes) {
        if (!req.wanted) break;
        for (const std::string& d : fat_find_dirs_holding(*v.fat, req.wanted))
            hits.push_back({v.partition, v.fat, d});
    }
    if (hits.size() > 1) {
        // Each place is listed exactly as IMAGE::PATH, the form that opens it; the one line
        // above names the partitions when there are several, since a path may be on more than one.
        std::string on;
        unsigned last = 0;
        for (const Found& h : hits) {
            several.push_back(req.image + "::" + h.dir);
            if (volumes.size() > 1 && h.partition != last)
                on += (on.empty() ? "" : ", ") + std::to_string(last = h.partition);
        }
        std::string line =
            "save files in " + std::to_string(hits.size()) + " directories; name one";
        if (on.find(',') != std::string::npos)
            line += " (listed by partition: " + on + "; --partition N picks the partition)";
        return error = with_image(req.image, line), false;
    }
    const Found& start = hits.empty() ? Found{volumes[0].partition, volumes[0].fat, "\\"} : hits[0];
    if (!fat_change_dir(*start.fat, start.dir, error))
        return error = with_image(req.image, error), false;
    out.fat = start.fat;
    out.partition = start.partition;
    out.dir = start.dir;
    out.found = !hits.empty();
    out.searched = unsigned(volumes.size());
    out.passed_over = std::move(passed_over);
    return true;
}
