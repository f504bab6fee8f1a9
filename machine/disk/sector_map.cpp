// The mapped-sector device shared by the floppy containers with a record per sector or track.
#include "machine/disk/sector_map.h"

#include <algorithm>
#include <cstring>

namespace {

// More sectors in a track than any PC-98 format holds means the record is not a sector count.
constexpr size_t TRACK_SECTORS_MAX = 64;

// Looks each sector up in the map and stops at the first failure, so `buf` may be partly filled on
// false. The lookup has no range check: `sector + count` must lie within `d->sectors`.
bool mapped_read(void* self, uint64_t sector, uint32_t count, uint8_t* buf) {
    auto* d = static_cast<MappedDisk*>(self);
    for (uint32_t i = 0; i < count; i++) {
        const MappedSector& s = d->sectors[sector + i];
        uint8_t* to = buf + size_t(i) * d->size;
        if (s.is == MappedSector::Is::error) return false;
        if (s.is == MappedSector::Is::filled)
            std::memset(to, s.fill, d->size);
        else if (!image_file_read(*d->file, s.at, to, d->size))
            return false;
    }
    return true;
}

// Stored sectors are written one by one in place; filled ones go through `store`. Sectors written
// before a failure stay written.
bool mapped_write(void* self, uint64_t sector, uint32_t count, const uint8_t* buf) {
    auto* d = static_cast<MappedDisk*>(self);
    for (uint32_t i = 0; i < count;) {
        const MappedSector& s = d->sectors[sector + i];
        const uint8_t* from = buf + size_t(i) * d->size;
        if (s.is == MappedSector::Is::error) return false;
        if (s.is == MappedSector::Is::stored) {
            if (!image_file_write(*d->file, s.at, from, d->size)) return false;
            i++;
            continue;
        }
        // A run of sectors not in the file goes in together.
        uint32_t run = 1;
        // With count 4 and the map reading filled, filled, filled, stored, `store` is called once
        // with run 3, and the fourth sector is then written in place.
        while (i + run < count && d->sectors[sector + i + run].is == MappedSector::Is::filled)
            run++;
        if (!d->store || !d->store(*d, sector + i, run, from)) return false;
        i += run;
    }
    return true;
}

// A sector recorded with an error, or one not in the file that this container cannot store.
bool mapped_faulty(void* self, uint64_t sector, uint32_t count) {
    const MappedDisk& d = *static_cast<MappedDisk*>(self);
    for (uint32_t i = 0; i < count; i++) {
        const MappedSector::Is is = d.sectors[sector + i].is;
        if (is == MappedSector::Is::error || (is == MappedSector::Is::filled && !d.store))
            return true;
    }
    return false;
}

constexpr SectorDeviceOps MAPPED_OPS =
    file_device_ops<MappedDisk>(mapped_read, mapped_write, mapped_faulty);

}  // namespace

// The first pass only checks the tracks and finds the common sector size and count, both set by
// the first track that is not empty; the second fills the map, so it can index without checks.
bool map_tracks(const std::vector<std::vector<RecordedSector>>& tracks, const std::string& kind,
                MappedDisk& d, DiskImage& out, std::string& error) {
    size_t spt = 0, last = 0;
    d.size = 0;
    for (size_t t = 0; t < tracks.size(); t++) {
        const auto& secs = tracks[t];
        if (secs.empty()) continue;
        const std::string where = " in track " + std::to_string(t);
        if (secs.size() > TRACK_SECTORS_MAX)
            return error = kind + ": " + std::to_string(secs.size()) + " sectors" + where, false;
        for (const RecordedSector& s : secs) {
            // This also bounds the shifts below: N=2 gives 512 bytes, N=3 gives 1024, N=7 gives
            // 16384.
            if (s.n > 7)
                return error = kind + ": sector size code N=" + std::to_string(s.n) + where +
                               " is past any floppy's",
                       false;
            // BASIC's disks: 128-byte sectors in track 0, 256-byte ones after it.
            if (s.n < 2) return error = floppy_basic_line(), false;
            if (d.size == 0) d.size = 128u << s.n;
            if ((128u << s.n) != d.size)
                return error = kind + ": sectors of different sizes", false;
            const uint8_t r = s.r;
            // With each R within 1..count and found once, a track's sectors fill its slots
            // exactly, in whatever order they were recorded.
            if (r == 0 || r > secs.size() ||
                std::count_if(secs.begin(), secs.end(),
                              [r](const RecordedSector& o) { return o.r == r; }) != 1)
                return error = kind + ": sector R=" + std::to_string(r) + where +
                               " is out of range or repeated",
                       false;
        }
        if (spt == 0) spt = secs.size();
        if (secs.size() != spt) return error = kind + ": tracks of different sizes", false;
        last = t + 1;
    }
    if (spt == 0) return error = kind + ": the disk holds no sectors", false;
    // Empty tracks at the end are dropped, but one in between keeps its slots as errors, so later
    // sectors keep their numbers. With 8 sectors a track and only track 1 of 0..2 empty, slots
    // 8..15 are errors and R=3 of track 2 lands in slot 18.
    d.sectors.assign(last * spt, MappedSector{});
    for (size_t t = 0; t < last; t++)
        for (const RecordedSector& s : tracks[t]) d.sectors[t * spt + (s.r - 1)] = s.where;
    out.heads = 2;
    out.track_sectors = uint32_t(spt);
    // Rounded up for a last cylinder with one side only: 3 tracks make 2 cylinders, though the map
    // holds just 3 tracks of sectors.
    out.cylinders = uint32_t((last + 1) / 2);
    return true;
}

void mapped_device(std::shared_ptr<MappedDisk> d, bool write_protected, DiskImage& out) {
    // Both values are taken before `d` is moved from, as it is null afterwards.
    const uint32_t size = d->size;
    const uint64_t sectors = d->sectors.size();
    out.device = file_device(std::move(d), &MAPPED_OPS, size, sectors, write_protected);
    out.write_protected = write_protected;
}
