// What a disk image holds: the container opened, its FAT volumes mounted and searched.
#include "machine/disk/image_survey.h"

bool image_survey(const std::string& path, unsigned disk,
                  const std::function<bool(const std::string&)>& wanted,
                  const std::function<SectorDevice(const SectorDevice&)>& wrap, ImageSurvey& out,
                  std::string& error) {
    // Results of an earlier survey are dropped first, so a failure at any step leaves only what
    // this call found.
    out = ImageSurvey{};
    if (!disk_open(path, disk, out.disk, error)) return false;
    // Wrapping comes before the table is read and the slices are cut, so both go through the
    // wrapped device.
    if (wrap) out.disk.device = wrap(out.disk.device);
    auto add = [&](unsigned number, const SectorDevice& dev) {
        ImageVolume v;
        v.partition = number;
        std::string why;
        v.fat = fat_mount(dev, why);
        // A volume that does not mount is still listed, with its reason, and does not fail the
        // survey: the remaining partitions are still tried.
        if (!v.fat)
            v.why = number ? "partition " + std::to_string(number) + ": " + why : why;
        else if (wanted)
            v.save_dirs = fat_find_dirs_holding(*v.fat, wanted);
        out.volumes.push_back(std::move(v));
    };
    if (!out.disk.hard_disk) {
        add(0, out.disk.device);
        return true;
    }
    if (!partitions_read(out.disk, out.partitions, error)) return false;
    for (const Partition& p : out.partitions)
        if (p.fat) add(p.number, device_slice(out.disk.device, p.first, p.sectors));
    return true;
}
