// The host's choice of the volume and directory to start in, from what the machine found in a
// disk image, and every line said about it.
#include "host/place/image_volume.h"

#include <algorithm>

#include "machine/disk/image_survey.h"
#include "machine/dos/hostfile.h"
#include "machine/sjis.h"

namespace {

std::string with_image(const std::string& image, const std::string& what) {
    return image + ": " + what;
}

// A place the saves lie in.
struct Hit {
    unsigned disk;
    const ImageVolume* volume;
    std::string dir;  // as the volume spells it
};

// The options that open a place: the partition where the disk has more than one FAT volume,
// the disk where the file holds more than one.
std::string options_of(const Hit& h, size_t volumes, unsigned disks) {
    std::string o;
    if (volumes > 1) o += "--partition " + std::to_string(h.volume->partition) + " ";
    if (disks > 1) o += "--disk " + std::to_string(h.disk) + " ";
    return o;
}

// The disk's volumes to look in: the floppy's one, or the FAT partitions (the one asked for,
// else every usable one, those that cannot be used noted in `passed_over`). False with the
// line when there is none to be had.
bool volumes_of(const ImageRequest& req, const ImageSurvey& s,
                std::vector<const ImageVolume*>& vols, std::vector<std::string>& passed_over,
                std::string& error) {
    if (!s.disk.hard_disk) {
        if (req.partition != 0)
            return error = with_image(req.image, "--partition is for a hard-disk image"), false;
        if (!s.volumes[0].fat) return error = with_image(req.image, s.volumes[0].why), false;
        vols.push_back(&s.volumes[0]);
        return true;
    }
    for (const Partition& p : s.partitions) {
        if (req.partition != 0 && p.number != req.partition) continue;
        if (!p.fat) {
            if (req.partition != 0)
                return error = with_image(req.image, "partition " + std::to_string(p.number) +
                                                         " is not a FAT partition"),
                       false;
            continue;
        }
        const ImageVolume* v = nullptr;
        for (const ImageVolume& each : s.volumes)
            if (each.partition == p.number) v = &each;
        // A damaged partition stops the run when it is the one asked for, or when no other is
        // left to look in.
        if (!v->fat) {
            if (req.partition != 0 || s.partitions.size() == 1)
                return error = with_image(req.image, v->why), false;
            passed_over.push_back(v->why);
            continue;
        }
        vols.push_back(v);
    }
    if (!vols.empty()) return true;
    if (req.partition != 0)
        return error = with_image(req.image, "no partition " + std::to_string(req.partition)),
               false;
    return error = with_image(req.image, passed_over.empty() ? "no FAT partition" : passed_over[0]),
           false;
}

// The survey of disk `disk`, its failure said in the host's words.
bool survey(const ImageRequest& req, unsigned disk, bool search, bool wrapped, ImageSurvey& s,
            ImageMounted& out, std::string& error) {
    if (image_survey(req.image, disk, search ? req.wanted : nullptr,
                     wrapped ? req.wrap_device : nullptr, s, error))
        return true;
    // The container's own failures name the file already; its partition table's do not.
    if (s.disk.device.ops) return error = with_image(req.image, error), false;
    out.no_image = s.disk.kind.empty();
    if (disk > 1 && !out.no_image && s.disk.kind != "D88")
        error = with_image(req.image, "--disk is for a D88 file holding several disks");
    return false;
}

void mounted(const ImageSurvey& s, const ImageVolume& v, unsigned disk, ImageMounted& out) {
    out.file = s.disk.file;
    out.write_protected = s.disk.write_protected;
    out.fat = v.fat;
    out.partition = v.partition;
    out.disks = s.disk.disks;
    out.disk = s.disk.disks > 1 ? disk : 0;
}

}  // namespace

std::string image_name_text(const std::string& sjis) {
    return sjis_to_utf8(sjis);
}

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
    std::string dir;  // PATH as the volume spells it
    if (req.dir_given && !utf8_to_sjis(req.dir, dir))
        return error = with_image(req.image, "the path " + req.dir +
                                                 " holds a character that has no Shift-JIS "
                                                 "form, which every name inside the image has"),
               false;
    const bool search = !req.dir_given && req.wanted;
    unsigned disk = req.disk == 0 ? 1 : req.disk;
    ImageSurvey s;
    if (!survey(req, disk, search, true, s, out, error)) return false;
    std::vector<const ImageVolume*> vols;
    std::vector<std::string> passed_over;
    if (!volumes_of(req, s, vols, passed_over, error)) return false;
    error.clear();

    if (req.dir_given) {
        // The PATH in each volume: the first holding a wanted file, else the first having it.
        std::string first_error;
        std::vector<const ImageVolume*> having, holding;
        for (const ImageVolume* v : vols) {
            std::string why;
            if (!fat_change_dir(*v->fat, dir, why)) {
                if (first_error.empty()) first_error = why;
                continue;
            }
            having.push_back(v);
            if (req.wanted && fat_cwd_holds(*v->fat, req.wanted)) holding.push_back(v);
        }
        if (having.empty())
            return error = with_image(req.image, image_name_text(first_error)), false;
        if (holding.size() > 1) {
            for (const ImageVolume* v : holding) {
                several.push_back(req.image + "::" + req.dir);
                out.several_options.push_back("--partition " + std::to_string(v->partition) + " ");
            }
            return error = with_image(req.image, "save files in " + req.dir + " of " +
                                                     std::to_string(holding.size()) +
                                                     " partitions; --partition N picks one"),
                   false;
        }
        mounted(s, holding.empty() ? *having[0] : *holding[0], disk, out);
        out.dir = dir;
        return true;
    }

    // The saves on every disk of a file holding several, when none was named.
    std::vector<ImageSurvey> others;
    std::vector<Hit> hits;
    size_t volume_count = vols.size();
    for (const ImageVolume* v : vols)
        for (const std::string& d : v->save_dirs) hits.push_back({disk, v, d});
    const bool all_disks = req.other_disks && req.disk == 0 && s.disk.disks > 1 && search;
    if (all_disks) {
        others.resize(s.disk.disks - 1);
        for (unsigned k = 2; k <= s.disk.disks; k++) {
            std::string why;
            ImageSurvey& o = others[k - 2];
            if (!image_survey(req.image, k, req.wanted, nullptr, o, why)) continue;
            for (const ImageVolume& v : o.volumes)
                for (const std::string& d : v.save_dirs) hits.push_back({k, &v, d});
        }
    }
    // Several places, or saves only on disks other than the one opened (the first, unless
    // --disk names another): each listed as IMAGE::PATH, the form that opens it, after the
    // options it needs; the line above names the partitions or disks.
    const bool elsewhere =
        std::any_of(hits.begin(), hits.end(), [&](const Hit& h) { return h.disk != disk; });
    if (hits.size() > 1 || elsewhere) {
        std::string on;
        unsigned last = 0;
        for (const Hit& h : hits) {
            several.push_back(req.image + "::" + image_name_text(h.dir));
            out.several_options.push_back(options_of(h, volume_count, s.disk.disks));
            const unsigned where = elsewhere ? h.disk : h.volume->partition;
            if ((elsewhere || volume_count > 1) && where != last)
                on += (on.empty() ? "" : ", ") + std::to_string(last = where);
        }
        std::string line =
            "save files in " + std::to_string(hits.size()) + " directories; name one";
        if (hits.size() == 1)
            line = "save files only on disk " + on + " of its " + std::to_string(s.disk.disks) +
                   " disks; --disk N picks the disk";
        else if (on.find(',') != std::string::npos)
            line += elsewhere
                        ? " (listed by disk: " + on + "; --disk N picks the disk)"
                        : " (listed by partition: " + on + "; --partition N picks the partition)";
        return error = with_image(req.image, line), false;
    }
    const ImageVolume& start = hits.empty() ? *vols[0] : *hits[0].volume;
    const std::string start_dir = hits.empty() ? "\\" : hits[0].dir;
    std::string why;
    if (!fat_change_dir(*start.fat, start_dir, why))
        return error = with_image(req.image, image_name_text(why)), false;
    mounted(s, start, disk, out);
    out.dir = start_dir;
    out.found = !hits.empty();
    out.all_disks = all_disks;
    out.searched = unsigned(vols.size());
    out.passed_over = std::move(passed_over);
    return true;
}
