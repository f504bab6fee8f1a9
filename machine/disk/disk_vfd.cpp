// Virtual98 FDD floppies ("VFD1.00", "VFD1.01"): a 220-byte head, 160 x 26 ID records of 12
// bytes (C H R N D DDAM MF HD, u32 data offset), 32 bytes, then sector data in any order. A
// sector of one byte repeated is not stored: its offset is 0 or 0xFFFFFFFF and it reads as D.
#include <algorithm>
#include <array>
#include <cstring>

#include "machine/disk/sector_map.h"

namespace {

constexpr uint32_t HEAD = 220, TRACKS = 160, SECTORS = 26, ID = 12;
constexpr uint32_t DATA = HEAD + TRACKS * SECTORS * ID + 32;  // 0xC3FC
constexpr uint32_t PROTECT = 0x88;
constexpr uint8_t STORED = 0xFF;  // the D of a sector whose data is in the file

bool absent(uint32_t at) {
    return at == 0 || at == 0xFFFFFFFF;
}

// Sectors not yet in the file are appended at its end; only once their data is there and on
// the disk does each ID say where it lies, so a cut at any point leaves a file that reads as
// it did before (with unreferenced bytes at its end) or as it does after.
bool vfd_store(MappedDisk& d, uint64_t first, uint32_t count, const uint8_t* buf) {
    const uint64_t at = d.end;
    if (at + uint64_t(count) * d.size > 0xFFFFFFFE) return false;  // past what an ID can say
    if (!image_file_write(*d.file, at, buf, size_t(count) * d.size) || !image_file_sync(*d.file))
        return false;
    d.end = at + uint64_t(count) * d.size;
    for (uint32_t i = 0; i < count; i++) {
        std::array<uint8_t, ID> id{};
        const uint64_t rec = d.ids[first + i];
        if (!image_file_read(*d.file, rec, id.data(), ID)) return false;
        const uint32_t data = uint32_t(at + uint64_t(i) * d.size);
        id[4] = STORED;
        put_le32(&id[8], data);
        if (!image_file_write(*d.file, rec, id.data(), ID)) return false;
        d.sectors[first + i] = {MappedSector::Is::stored, 0, data};
    }
    return true;
}

}  // namespace

bool vfd_detect(const ImageHead& h) {
    return h.n >= 8 &&
           (std::memcmp(h.bytes, "VFD1.00", 8) == 0 || std::memcmp(h.bytes, "VFD1.01", 8) == 0);
}

bool vfd_open(const ImageHead& head, DiskImage& out, std::string& error) {
    const std::shared_ptr<ImageFile>& file = head.file;
    const uint64_t size = head.size;
    std::vector<uint8_t> h(DATA);
    if (size < DATA || !image_file_read(*file, 0, h.data(), h.size()))
        return error = "Virtual98 FDD header cut short", false;
    std::vector<std::vector<RecordedSector>> tracks(TRACKS);
    std::vector<std::vector<uint64_t>> ids(TRACKS);
    std::vector<std::pair<uint64_t, uint64_t>> stored;  // data ranges, to find overlaps
    for (uint32_t t = 0; t < TRACKS; t++) {
        for (uint32_t s = 0; s < SECTORS; s++) {
            const uint32_t rec = HEAD + (t * SECTORS + s) * ID;
            const uint8_t* id = &h[rec];
            if (id[0] == 0xFF) continue;  // no sector
            if (id[3] > 7) return error = "Virtual98 FDD sector size code past any floppy's", false;
            const uint32_t bytes = 128u << id[3];
            const uint32_t at = le32(id + 8);
            MappedSector m{MappedSector::Is::filled, id[4], 0};
            if (!absent(at)) {
                if (at < DATA)
                    return error = "Virtual98 FDD sector data offset inside the header", false;
                if (uint64_t(at) + bytes > size)
                    return error = "Virtual98 FDD sector data past the end of the file", false;
                m = {MappedSector::Is::stored, 0, at};
                stored.emplace_back(at, uint64_t(at) + bytes);
            }
            if (id[5] != 0) m.is = MappedSector::Is::error;  // deleted data
            tracks[t].push_back({id[2], id[3], m});
            ids[t].push_back(rec);
        }
    }
    // Two IDs pointing at the same bytes would make a write to one change the other.
    std::sort(stored.begin(), stored.end());
    for (size_t i = 1; i < stored.size(); i++)
        if (stored[i].first < stored[i - 1].second)
            return error = "Virtual98 FDD sectors share their data", false;
    auto d = std::make_shared<MappedDisk>();
    d->file = file;
    if (!map_tracks(tracks, "Virtual98 FDD", *d, out, error)) return false;
    // Each logical sector's ID record, for the writes that store one.
    d->ids.assign(d->sectors.size(), 0);
    for (uint32_t t = 0; t < TRACKS && size_t(t) * out.track_sectors < d->sectors.size(); t++)
        for (size_t k = 0; k < tracks[t].size(); k++)
            d->ids[t * out.track_sectors + (tracks[t][k].r - 1)] = ids[t][k];
    d->end = size;
    d->store = vfd_store;
    mapped_device(std::move(d), le16(&h[PROTECT]) != 0, out);
    out.kind = "Virtual98 FDD";
    return true;
}
